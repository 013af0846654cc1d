/*
 * Calls members of OLE dispatch objects for scripts: CallMember resolves the value to its
 * Dispatch, keeps it alive, looks up the member's id, converts the arguments with ToOleValue,
 * invokes, then converts the result the same way. A failed status raises a ScriptError naming it
 * in eight hex digits together with the member.
 */
#include "engine/runtime/values/dispatch.h"

#include <string>

#include "engine/runtime/values/errors.h"

namespace kv::engine {

namespace {

// Zero-padded uppercase hex, most significant digit first: 0x1A2B gives "00001A2B".
std::string hex8(std::uint32_t code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, code >>= 4) out[static_cast<std::size_t>(i)] = kDigits[code & 15];
  return out;
}

}  // namespace

// A non-empty member follows the code after ": ", and a non-empty cause follows the whole message
// in parentheses.
std::string OleErrorText(OleStatus status, std::string_view member, std::string_view cause) {
  std::string code = hex8(status);
  if (!member.empty()) {
    code += ": ";
    code += member;
  }
  std::string text = formatMessage(msg::kOleError, code);
  if (!cause.empty()) {
    text += " (";
    text += cause;
    text += ')';
  }
  return text;
}

void RaiseOleError(OleStatus status, std::string_view member, std::string_view cause) {
  throw ScriptError(OleErrorText(status, member, cause));
}

Dispatch& DispatchOf(const Variant& value) {
  Dispatch* object = value.dispatch();
  if (!object) raise(msg::kInvalidVarCast);
  return *object;
}

void ToOleValue(Variant& value) {
  // Native strings, and recursively the native strings inside Variant-element arrays, are marked
  // as OLE strings in place.
  if (value.isNativeString()) {
    value.markOleStr();
    return;
  }
  if (!value.isArray() || value.arrayElementType() != varVariant) return;
  bool native = false;
  for (const Variant& e : value.arrayElements())
    native = native || e.isNativeString() || e.isArray();
  if (!native) return;  // a shared array stays shared when nothing changes
  for (Variant& e : value.mutableArrayElements()) ToOleValue(e);
}

bool IsSerialisable(const Variant& value) {
  // A typed array is judged by its element type alone; a Variant array needs every element,
  // recursively, to be serialisable.
  if (!value.isArray()) return varTypeTraits(value.type()).serialisable;
  if (value.arrayElementType() != varVariant)
    return varTypeTraits(value.arrayElementType()).serialisable;
  for (const Variant& e : value.arrayElements())
    if (!IsSerialisable(e)) return false;
  return true;
}

Variant CallMember(const Variant& object, std::string_view member, DispatchFlags flags,
                   std::span<Variant> args, ByRefMask byRef, bool wantResult) {
  // Too many arguments raise before the object is even resolved.
  if (args.size() > static_cast<std::size_t>(kMaxDispatchArgs)) raise(msg::kTooManyOleArgs);
  Dispatch& target = DispatchOf(object);
  // The object may go while it runs (a member that releases the last script reference).
  const DispatchPtr keep(&target);
  DispId id = 0;
  if (const OleStatus s = target.lookup(member, id); OleFailed(s)) RaiseOleError(s, member);
  // Converted only after a successful lookup, so a failed lookup leaves the arguments untouched.
  for (Variant& a : args) ToOleValue(a);
  Variant result;
  const bool put = (flags & kDispatchPropertyPut) != 0;
  // A property put never asks for a result, even when wantResult is set.
  const OleStatus s = target.invoke(id, flags, args, byRef, wantResult && !put ? &result : nullptr);
  if (OleFailed(s)) RaiseOleError(s, member, s == kOleException ? target.errorCause() : "");
  ToOleValue(result);
  return result;
}

}  // namespace kv::engine
