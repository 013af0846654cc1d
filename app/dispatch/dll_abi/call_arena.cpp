/*
 * Keeps the texts and arrays of one library call and answers the C functions the library calls
 * back into. Each CallArena makes itself the thread's current arena when built and restores the
 * previous one when destroyed, so a nested call on one thread sees its own arena. Arenas must
 * therefore end in reverse order of creation. makeText and makeArray record every handle they give
 * out. textOf and arrayOf follow a handle only when its kind matches and it is in that record. The
 * extern "C" functions find the current arena and answer zero, null or a cleared value when there
 * is none or the input is refused.
 */
#include "app/dispatch/dll_abi/call_arena.h"

#include <cstring>

namespace kv::dll {
namespace {

// Entry points run on the thread that calls them; each thread has its own call in progress.
thread_local CallArena* currentArena = nullptr;

// The KV_ARRAY bit marks an array whatever its element kind.
bool isArrayKind(std::uint16_t vt) {
  return (vt & KV_ARRAY) != 0;
}

bool isTextKind(std::uint16_t vt) {
  return vt == KV_STRING || vt == KV_OLESTR;
}

}  // namespace

CallArena::CallArena() : previous_(currentArena) {
  currentArena = this;
}

CallArena::~CallArena() {
  currentArena = previous_;
}

CallArena* CallArena::current() {
  return currentArena;
}

// Each std::string has its own heap block, so its address, used as the handle, does not move as
// texts_ grows.
kv_value CallArena::makeText(std::string_view bytes, std::uint16_t vt) {
  auto& text = texts_.emplace_back(std::make_unique<std::string>(bytes));
  textHandles_.insert(text.get());
  kv_value v{};
  v.vt = vt;
  v.u.handle = text.get();
  return v;
}

bool CallArena::makeArray(kv_value& v, std::int32_t low, std::int32_t count, std::uint16_t vt) {
  if (count < 0 || count > kMaxArrayCount) return false;
  // The high bound low + count - 1 must fit in 32 bits.
  if (static_cast<std::int64_t>(low) + count - 1 > INT32_MAX) return false;
  auto array = std::make_unique<Array>();
  array->low = low;
  array->items.resize(static_cast<std::size_t>(count), kv_value{});
  arrayHandles_.insert(array.get());
  v = kv_value{};
  // The element kind is masked to its low 12 bits before the array bit is added.
  v.vt = static_cast<std::uint16_t>(KV_ARRAY | (vt & 0xFFF));
  v.u.handle = array.get();
  arrays_.push_back(std::move(array));
  return true;
}

const std::string* CallArena::textOf(const kv_value& v) const {
  // Both checks are needed. The kind alone would accept any pointer a library wrote, and a known
  // handle under another kind points to a different object type.
  if (!isTextKind(v.vt) || !textHandles_.contains(v.u.handle)) return nullptr;
  return static_cast<const std::string*>(v.u.handle);
}

CallArena::Array* CallArena::arrayOf(const kv_value& v) const {
  if (!isArrayKind(v.vt) || !arrayHandles_.contains(v.u.handle)) return nullptr;
  return static_cast<Array*>(v.u.handle);
}

void CallArena::raise(const char* message) {
  // Only the first kv_raise of a call is kept; later ones, null included, are ignored.
  if (raised_) return;
  if (message == nullptr) {
    raised_.emplace();
    return;
  }
  // strnlen stops at kMaxMessage, so a message with no terminator within 4096 bytes is cut there.
  raised_.emplace(message, ::strnlen(message, kMaxMessage));
}

}  // namespace kv::dll

// The published functions, over the arena of the call in progress.
using kv::dll::CallArena;

extern "C" {

int kv_abi_version(void) {
  return KV_ABI_VERSION;
}

void kv_clear(kv_value* v) {
  if (v) *v = kv_value{};
}

void kv_set_i4(kv_value* v, int32_t i) {
  if (!v) return;
  *v = kv_value{};
  v->vt = KV_I4;
  v->u.i4 = i;
}

void kv_set_r8(kv_value* v, double d) {
  if (!v) return;
  *v = kv_value{};
  v->vt = KV_R8;
  v->u.r8 = d;
}

void kv_set_bool(kv_value* v, int b) {
  if (!v) return;
  *v = kv_value{};
  v->vt = KV_BOOL;
  v->u.boolean = b != 0;
}

int kv_set_str(kv_value* v, const char* bytes, size_t len) {
  if (!v) return 0;
  CallArena* arena = CallArena::current();
  // With no call in progress, or with null bytes and a nonzero length, the value is cleared and 0
  // returned. Null bytes with length 0 make an empty text.
  if (!arena || (bytes == nullptr && len > 0)) {
    *v = kv_value{};
    return 0;
  }
  *v = arena->makeText(std::string_view(bytes ? bytes : "", len), KV_STRING);
  return 1;
}

const char* kv_str(const kv_value* v, size_t* len) {
  CallArena* arena = CallArena::current();
  const std::string* text = arena && v ? arena->textOf(*v) : nullptr;
  if (!text) {
    if (len) *len = 0;
    return nullptr;
  }
  if (len) *len = text->size();
  // The pointer stays valid until the arena is destroyed, since texts_ keeps every string of the
  // call.
  return text->c_str();
}

int kv_set_array(kv_value* v, int32_t low, int32_t count) {
  if (!v) return 0;
  CallArena* arena = CallArena::current();
  // Arrays the library makes hold KV_VARIANT elements. A refused count clears v and returns 0.
  if (!arena || !arena->makeArray(*v, low, count, KV_VARIANT)) {
    *v = kv_value{};
    return 0;
  }
  return 1;
}

int kv_array_bounds(const kv_value* v, int32_t* low, int32_t* high) {
  CallArena* arena = CallArena::current();
  CallArena::Array* array = arena && v ? arena->arrayOf(*v) : nullptr;
  if (!array) return 0;
  if (low) *low = array->low;
  // For example, low 1 with 3 items gives a high bound of 3.
  if (high) *high = array->low + static_cast<int32_t>(array->items.size()) - 1;
  return 1;
}

kv_value* kv_array_at(kv_value* v, int32_t i) {
  CallArena* arena = CallArena::current();
  CallArena::Array* array = arena && v ? arena->arrayOf(*v) : nullptr;
  if (!array) return nullptr;
  // Computed in 64 bits so i - low cannot overflow. For example, low 1 and i 0 give offset -1 and
  // a null result.
  const std::int64_t offset = static_cast<std::int64_t>(i) - array->low;
  if (offset < 0 || offset >= static_cast<std::int64_t>(array->items.size())) return nullptr;
  return &array->items[static_cast<std::size_t>(offset)];
}

void kv_raise(const char* message) {
  // Outside a call the message is dropped.
  if (CallArena* arena = CallArena::current()) arena->raise(message);
}

}  // extern "C"
