/*
 * Loads user libraries into a fixed set of slots with dlopen and calls their exported functions
 * with a script value turned into the kv_value form of the C interface. Each call builds a
 * CallArena to own texts and arrays, converts the parameter with toC, runs the entry point,
 * converts what it left back with fromC into lastParams_, and then turns a caught exception or a
 * kv_raise message into a ScriptError. Every load, unload and call clears lastParams_ first, so
 * result reads only the latest call's parameter value. entryPoint hands out only symbols whose ELF
 * type is a function.
 */
#include "app/dispatch/dll_slots.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_set>

#include "app/dispatch/dll_abi/call_arena.h"
#include "engine/runtime/values/errors.h"
#include "platform/file_io.h"

namespace kv::app {
namespace {

using dll::CallArena;
using engine::Variant;

// Names travel in 256-character buffers on the original platform: 255 usable.
constexpr std::size_t kMaxNameLength = 255;
// Arrays inside arrays are followed this deep on the way back.
constexpr int kMaxNesting = 64;

// The first is formatted with the script function's name (SYS_CallProcDLL or SYS_CallFuncDLL), the
// second with the entry point's name.
constexpr std::string_view kNoCForm = "%s: value cannot be passed to a library";
constexpr std::string_view kExceptionIn = "exception in %s";

bool validSlot(int slot) {
  return slot >= 0 && slot < DllSlots::kCount;
}

// Whether a value has a C form: no dispatch interface anywhere, arrays of one dimension.
bool passable(const Variant& v, int depth = 0) {
  if (v.isDispatch()) return false;
  if (!v.isArray()) return true;
  // depth stops runaway nesting: a value nested kMaxNesting arrays deep is refused. Only arrays of
  // variant elements are scanned element by element; a typed array is decided by its element kind
  // alone.
  if (v.arrayDimCount() != 1 || depth >= kMaxNesting) return false;
  if (v.arrayElementType() == engine::varDispatch) return false;
  if (v.arrayElementType() != engine::varVariant) return true;
  for (const Variant& e : v.arrayElements())
    if (!passable(e, depth + 1)) return false;
  return true;
}

kv_value toC(const Variant& v, CallArena& arena) {
  kv_value c{};
  const engine::VarType t = v.type();
  if (v.isArray()) {
    const int low = v.arrayLowBound();
    const auto elements = v.arrayElements();
    // The copy keeps the low bound, count and element kind; the loop is skipped when arrayOf gives
    // no array, and c is returned as makeArray left it.
    arena.makeArray(c, low, static_cast<std::int32_t>(elements.size()), v.arrayElementType());
    CallArena::Array* array = arena.arrayOf(c);
    for (std::size_t i = 0; array && i < elements.size(); ++i)
      array->items[i] = toC(elements[i], arena);
    return c;
  }
  // The engine's type codes and the KV_ kinds share numbers, so the kind is stored as it stands.
  c.vt = t;
  switch (t) {
    case engine::varEmpty:
    case engine::varNull:
      break;
    case engine::varSmallint:
    case engine::varInteger:
    case engine::varShortInt:
    case engine::varError:
    case engine::varByte:
    case engine::varWord:
    case engine::varLongWord:
      // Unsigned kinds are written through i4; the header's u.u4 names the same 32 bits.
      c.u.i4 = v.rawInt();
      break;
    case engine::varSingle:
      c.u.r4 = static_cast<float>(v.toDouble());
      break;
    case engine::varDouble:
    case engine::varDate:
      c.u.r8 = v.rawDouble();
      break;
    case engine::varCurrency:
    case engine::varInt64:
      c.u.i8 = v.rawCurrencyScaled();
      break;
    case engine::varBoolean:
      c.u.boolean = v.rawBool() ? 1 : 0;
      break;
    case engine::varOleStr:
    case engine::varString:
      // makeText returns a whole value whose handle the arena owns, so it replaces c rather than
      // filling u.
      c = arena.makeText(v.str(), t);
      break;
    default:
      c = kv_value{};  // no other kind reaches a library
  }
  return c;
}

// What a library left, read defensively: an unknown kind, or a text or array handle that
// this call's arena did not give out, is unassigned.
Variant fromC(const kv_value& c, const CallArena& arena, std::unordered_set<const void*>& path) {
  if (c.vt & KV_ARRAY) {
    CallArena::Array* array = arena.arrayOf(c);
    // path holds the arrays on the current descent, so an array that contains itself, or nesting
    // past kMaxNesting, yields unassigned instead of endless recursion.
    if (!array || path.contains(array) || path.size() >= kMaxNesting) return Variant();
    path.insert(array);
    // The mask drops the KV_ARRAY bit and keeps the element kind, e.g. 0x2008 gives 8, a text
    // array; a kind not in the list below becomes a variant array.
    engine::VarType element = c.vt & 0xFFF;
    static constexpr engine::VarType kElementKinds[] = {
        engine::varVariant,  engine::varSmallint, engine::varInteger, engine::varSingle,
        engine::varDouble,   engine::varCurrency, engine::varDate,    engine::varOleStr,
        engine::varBoolean,  engine::varShortInt, engine::varByte,    engine::varWord,
        engine::varLongWord, engine::varInt64,    engine::varString};
    if (std::find(std::begin(kElementKinds), std::end(kElementKinds), element) ==
        std::end(kElementKinds))
      element = engine::varVariant;
    const int count = static_cast<int>(array->items.size());
    // A count of 0 gives bounds low..low-1, an empty array, as kv_array_bounds reports it.
    Variant v = Variant::createArray({{array->low, array->low + count - 1}}, element);
    for (int i = 0; i < count; ++i) {
      const Variant item = fromC(array->items[static_cast<std::size_t>(i)], arena, path);
      v.putElement(array->low + i, item);
    }
    // Leaving the path again lets one array reached through two sibling elements be copied both
    // times.
    path.erase(array);
    return v;
  }
  switch (c.vt) {
    case KV_EMPTY:
      return Variant();
    case KV_NULL:
      return Variant::null();
    case KV_I2:
      // Only the low 16 bits count: 40000 becomes -25536.
      return Variant::fromSmallint(static_cast<std::int16_t>(c.u.i4));
    case KV_I4:
      return Variant(c.u.i4);
    case KV_R4:
      return Variant::fromSingle(c.u.r4);
    case KV_R8:
      return Variant(c.u.r8);
    case KV_CURRENCY:
      return Variant::fromCurrencyScaled(c.u.currency);
    case KV_DATE:
      return Variant::fromDate(c.u.date);
    case KV_ERROR:
      return Variant::fromError(c.u.i4);
    case KV_BOOL:
      return Variant(c.u.boolean != 0);
    case KV_I1:
      return Variant::fromShortInt(static_cast<std::int8_t>(c.u.i4));
    case KV_UI1:
      return Variant::fromByte(static_cast<std::uint8_t>(c.u.u4));
    case KV_UI2:
      return Variant::fromWord(static_cast<std::uint16_t>(c.u.u4));
    case KV_UI4:
      return Variant::fromLongWord(c.u.u4);
    case KV_I8:
      return Variant::fromInt64(c.u.i8);
    case KV_OLESTR:
    case KV_STRING: {
      // Null for a handle this arena did not give out, which reads as unassigned.
      const std::string* text = arena.textOf(c);
      if (!text) return Variant();
      return c.vt == KV_OLESTR ? Variant::fromOleStr(*text) : Variant(*text);
    }
    default:
      return Variant();
  }
}

Variant fromC(const kv_value& c, const CallArena& arena) {
  std::unordered_set<const void*> path;
  return fromC(c, arena, path);
}

}  // namespace

DllSlots::~DllSlots() {
  // Unloading every slot closes each library still open.
  for (int i = 0; i < kCount; ++i) unload(i);
}

bool DllSlots::load(int slot, const std::string& fileName) {
  // Cleared before the checks, so even a refused load discards the last call's value.
  lastParams_ = Variant();
  if (!validSlot(slot) || fileName.empty() || fileName.size() > kMaxNameLength) return false;
  unload(slot);
  lastParams_ = Variant();
  // RTLD_NOW resolves all the library's references at load, so a missing one fails here;
  // RTLD_LOCAL keeps its symbols out of lookups for libraries loaded later.
  handles_[slot] = ::dlopen(kv::osPath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  return handles_[slot] != nullptr;
}

bool DllSlots::unload(int slot) {
  lastParams_ = Variant();
  if (!validSlot(slot)) return false;
  if (handles_[slot]) ::dlclose(handles_[slot]);
  handles_[slot] = nullptr;
  return true;
}

void* DllSlots::entryPoint(int slot, const std::string& name) const {
  if (!validSlot(slot) || !handles_[slot] || name.empty() || name.size() > kMaxNameLength)
    return nullptr;
  // A name with an embedded NUL is refused because c_str would cut it there and look up a shorter
  // name.
  if (name.find('\0') != std::string::npos) return nullptr;
  void* symbol = ::dlsym(handles_[slot], name.c_str());
  // Only code is called: a variable the library exports is "not found", never jumped into.
  Dl_info info{};
  void* extra = nullptr;
  // With RTLD_DL_SYMENT, dladdr1 puts the symbol's table entry in extra; without one the type
  // cannot be checked.
  if (!symbol || ::dladdr1(symbol, &info, &extra, RTLD_DL_SYMENT) == 0 || extra == nullptr)
    return nullptr;
  const auto* entry = static_cast<const ElfW(Sym)*>(extra);
  const unsigned type = ELF64_ST_TYPE(entry->st_info);
  // Plain and GNU indirect functions pass; data, thread-local and other symbol types read as not
  // found.
  return type == STT_FUNC || type == STT_GNU_IFUNC ? symbol : nullptr;
}

// One call of an entry point: the parameter value made in the call's arena, the call, the
// value the library left copied back, then the error the library raised, if any.
template <class Call>
void DllSlots::invoke(const char* function, const std::string& name, const Variant& params,
                      Call&& call) {
  if (!passable(params)) engine::raise(kNoCForm, function);
  // callFunc's lambda reaches this arena through CallArena::current, so the call must run while it
  // lives.
  CallArena arena;
  kv_value v = toC(params, arena);
  std::optional<std::string> thrown;
  try {
    // Exceptions are stored rather than rethrown at once, so the parameter value is still copied
    // back and result can read it after the script error.
    call(&v);
  } catch (const std::exception& e) {
    thrown = e.what();
  } catch (...) {
    thrown = engine::formatMessage(kExceptionIn, name);
  }
  lastParams_ = fromC(v, arena);
  // An exception takes precedence over a message given to kv_raise.
  if (!thrown && arena.raised()) thrown = *arena.raised();
  if (thrown) {
    if (thrown->empty()) thrown = engine::formatMessage(kExceptionIn, name);
    throw engine::ScriptError(*thrown);
  }
}

bool DllSlots::callProc(int slot, const std::string& name, const Variant& params) {
  void* p = entryPoint(slot, name);
  // Cleared after the lookup, so a missing entry point also discards the previous call's value.
  lastParams_ = Variant();
  // An entry point that is not found is never called.
  if (!p) return false;
  invoke("SYS_CallProcDLL", name, params, [p](kv_value* v) { reinterpret_cast<kv_proc>(p)(v); });
  return true;
}

Variant DllSlots::callFunc(int slot, const std::string& name, const Variant& params) {
  void* p = entryPoint(slot, name);
  lastParams_ = Variant();
  if (!p) return Variant();
  Variant result;
  invoke("SYS_CallFuncDLL", name, params, [p, &result](kv_value* v) {
    CallArena& arena = *CallArena::current();
    // Zero-filled, so a function that sets nothing returns KV_EMPTY, an unassigned value; the
    // result is converted inside the call, while its texts and arrays still exist.
    kv_value r{};
    reinterpret_cast<kv_func>(p)(v, &r);
    result = fromC(r, arena);
  });
  return result;
}

Variant DllSlots::result(int index) const {
  if (!lastParams_.isArray() || lastParams_.arrayDimCount() != 1) return Variant();
  // For an array 1..3, indexes 0 and 4 give unassigned.
  if (index < lastParams_.arrayLowBound() || index > lastParams_.arrayHighBound()) return Variant();
  return lastParams_.getElement(index);
}

}  // namespace kv::app
