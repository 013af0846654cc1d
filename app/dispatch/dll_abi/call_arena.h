// The program's side of kvoran_dll.h: the texts and arrays handed to a library during one
// call. A CallArena lives for one call of an entry point: it owns every text and array made
// for the call or by the library through the header's functions, knows every handle it gave
// out (a handle it did not give is never followed), and keeps the message of kv_raise. The
// header's functions act on the arena of the call in progress; outside a call they make
// nothing.
//
//   dll::CallArena arena;                 // the call begins
//   kv_value v = arena.makeText("abc", KV_STRING);
//   entry(&v);                            // the library reads and changes v
//   const std::string* s = arena.textOf(v);   // nullptr unless a text of this call
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/dispatch/dll_abi/kvoran_dll.h"

namespace kv::dll {

class CallArena {
 public:
  struct Array {
    std::int32_t low = 0;
    std::vector<kv_value> items;  // never resized after creation: element addresses stay
  };

  // The largest array a library may make: 2^24 elements of 16 bytes.
  static constexpr std::int32_t kMaxArrayCount = 1 << 24;
  // A kv_raise message is kept to this many bytes.
  static constexpr std::size_t kMaxMessage = 4096;

  // Becomes the arena of the call in progress until destroyed.
  CallArena();
  ~CallArena();
  CallArena(const CallArena&) = delete;
  CallArena& operator=(const CallArena&) = delete;

  // The arena of the call in progress, nullptr outside a call.
  static CallArena* current();

  // A text value of kind vt (KV_STRING or KV_OLESTR).
  kv_value makeText(std::string_view bytes, std::uint16_t vt);
  // An array value of count elements, all unassigned; false (value untouched) when count is
  // out of range.
  bool makeArray(kv_value& v, std::int32_t low, std::int32_t count, std::uint16_t vt);

  // The text or array a value holds when it is a text or array of this arena, else nullptr.
  const std::string* textOf(const kv_value& v) const;
  Array* arrayOf(const kv_value& v) const;

  // kv_raise: the first message of the call wins; nullptr gives an empty message.
  void raise(const char* message);
  // The message of kv_raise, when it was called.
  const std::optional<std::string>& raised() const { return raised_; }

 private:
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<std::unique_ptr<Array>> arrays_;
  std::unordered_set<const void*> textHandles_;
  std::unordered_set<const void*> arrayHandles_;
  std::optional<std::string> raised_;
  CallArena* previous_;
};

}  // namespace kv::dll
