// The late-binding channel, standing in for the platform's IDispatch: every outside object a
// script or a library bridge drives is reached through it. A member is looked up by name,
// giving a status and an id, then invoked with flags, the arguments and an optional result
// place, giving a status. Statuses are the platform's codes, so scripts see the same
// "OLE error 80020006: Foo" whatever serves the object.
//
//   Variant app = CreateOleObject("Excel.Application");
//   Variant args[] = {Variant(1), Variant(2)};
//   Variant cell = CallMember(app, "Cells", kDispatchMethod, args);   // Cells(1, 2)
//   Variant put[] = {Variant(true)};
//   CallMember(app, "Visible", kDispatchPropertyPut, put);            // Visible := True
//
// Objects served in another process are reached through a proxy that the application
// installs as the ProgID registry's resolver (ole_registry.h). The channel itself knows no
// transport and never pumps messages: an object that waits for another process pumps only
// through the application's one event hook.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/runtime/values/refcounted.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {

// ---- statuses: the platform's result codes; bit 31 set means failure.
using OleStatus = std::uint32_t;
inline constexpr OleStatus kOleOk = 0;
inline constexpr OleStatus kOleMemberNotFound = 0x80020003;  // no such member for these flags
inline constexpr OleStatus kOleTypeMismatch = 0x80020005;    // an argument of the wrong kind
inline constexpr OleStatus kOleUnknownName = 0x80020006;     // no member of that name
inline constexpr OleStatus kOleException = 0x80020009;       // the server raised an error
inline constexpr OleStatus kOleBadParamCount = 0x8002000E;   // wrong number of arguments
inline constexpr OleStatus kOleNotRunning = 0x800401E3;      // no active object of the class
inline constexpr OleStatus kOleInvalidClass = 0x800401F3;    // the ProgID names no class
inline constexpr bool OleFailed(OleStatus s) noexcept {
  return (s & 0x80000000u) != 0;
}

// ---- invoke flags, combined as the platform's: 3 is a method or property read.
using DispatchFlags = std::uint16_t;
inline constexpr DispatchFlags kDispatchMethod = 1;
inline constexpr DispatchFlags kDispatchPropertyGet = 2;
inline constexpr DispatchFlags kDispatchPropertyPut = 4;

using DispId = std::int32_t;

// At most this many arguments per call, a written value included.
inline constexpr int kMaxDispatchArgs = 64;
// By-reference marks, bit i for argument i (source order).
using ByRefMask = std::uint64_t;

// An object served through the channel. One thread calls it; it is shared by counting.
class Dispatch : public RefCounted {
 public:
  // The id of a member; a failure status (kOleUnknownName) when the object has none.
  virtual OleStatus lookup(std::string_view name, DispId& id) = 0;
  // Calls a member. args are in source order; for kDispatchPropertyPut the value to write is
  // the last one. An argument marked by reference may be changed in place. result is nullptr
  // when the caller wants none; else it is empty on entry and receives the result. Failures
  // are statuses (kOleException for an error the server raised); exceptions are for the
  // caller's own failures only (a stop of the run) and pass through the channel unchanged.
  virtual OleStatus invoke(DispId id, DispatchFlags flags, std::span<Variant> args, ByRefMask byRef,
                           Variant* result) = 0;
};

using DispatchPtr = IntrusivePtr<Dispatch>;

// The text of a failed call: "OLE error %08X: <member>" (the code in 8 upper-case hexadecimal
// digits); "OLE error %08X" alone when member is empty. A server's own description of its
// error never enters the text.
std::string OleErrorText(OleStatus status, std::string_view member);
// Raises the run-time error of OleErrorText(status, member).
[[noreturn]] void RaiseOleError(OleStatus status, std::string_view member);

// The interface of a dispatch value. Any other value, a nil interface included, raises
// "Invalid variant type conversion".
Dispatch& DispatchOf(const Variant& value);

// The value as it crosses to a server: a native text becomes an OLE text (sharing the text),
// the elements of a Variant array likewise; every other kind as it is.
void ToOleValue(Variant& value);
inline Variant OleValueOf(Variant value) {
  ToOleValue(value);
  return value;
}

// The kinds that may cross to a server in another process: empty, null, the integer and
// floating kinds, currency, date, both text kinds, boolean, error, dispatch (an object
// reference the proxy maps) and arrays whose elements are all of these. A proxy marshals
// exactly these and refuses the rest with kOleTypeMismatch.
bool IsSerialisable(const Variant& value);

// The one late-bound call of scripts and bridges: more than kMaxDispatchArgs arguments raise
// "Too many arguments for an automation call" before any lookup; a value that is no interface
// raises the conversion error; the member is looked up at every call, and a failed lookup
// raises its own status without an invoke; texts go as OLE texts; a failed invoke raises its
// status. With wantResult the result place is given and the result comes back (a text as an
// OLE text); without, the result is empty.
Variant CallMember(const Variant& object, std::string_view member, DispatchFlags flags,
                   std::span<Variant> args, ByRefMask byRef = 0, bool wantResult = true);

}  // namespace kv::engine
