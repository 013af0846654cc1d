// The three slots into which scripts load a user's dynamic library and call its entry points
// with a script value. An entry point receives a kv_value of the published header
// dll_abi/kvoran_dll.h made for the call from a copy of the script's Params; a function entry
// point also receives the result value, which it fills. Texts and arrays live in the call's
// arena and are copied back into script values when the entry point returns, so a library
// never holds the engine's own values. The value the entry point left is kept as the last
// call's parameter value until the next slot operation. An error the entry point raises
// (kv_raise, or a C++ exception leaving it) becomes a run-time error of the script; a crash
// inside a library is not caught.
#pragma once

#include <array>
#include <string>

#include "engine/runtime/values/variant.h"

namespace kv::app {

class DllSlots {
 public:
  static constexpr int kCount = 3;

  DllSlots() = default;
  DllSlots(const DllSlots&) = delete;
  DllSlots& operator=(const DllSlots&) = delete;
  // Frees every loaded library.
  ~DllSlots();

  // False for a slot outside 0..2, an empty or too long name, or a library that does not load
  // (the slot is then empty). Frees what the slot held before.
  bool load(int slot, const std::string& fileName);
  // False for a slot outside 0..2; otherwise frees the slot's library and empties it.
  bool unload(int slot);
  // Calls a procedure entry point with a copy of params. False, calling nothing, when the
  // entry point is not found. A value with no C form in params (a dispatch interface, an
  // array of more than one dimension) raises before the call.
  bool callProc(int slot, const std::string& name, const engine::Variant& params);
  // Calls a function entry point; unassigned, calling nothing, when it is not found.
  engine::Variant callFunc(int slot, const std::string& name, const engine::Variant& params);
  // Element index of the last call's parameter value when that is an array; else unassigned.
  engine::Variant result(int index) const;

  bool loaded(int slot) const { return slot >= 0 && slot < kCount && handles_[slot]; }

 private:
  void* entryPoint(int slot, const std::string& name) const;
  template <class Call>
  void invoke(const char* function, const std::string& name, const engine::Variant& params,
              Call&& call);

  std::array<void*, kCount> handles_{};
  engine::Variant lastParams_;
};

}  // namespace kv::app
