// The three slots into which scripts load a user's dynamic library and call its entry points
// with a script value. An entry point receives the address of the engine's 16-byte script
// value (a copy of the script's Params); a function entry point also receives the address of
// the result value, which it fills. The value the entry point left is kept as the last call's
// parameter value until the next slot operation.
#pragma once

#include <array>
#include <string>

#include "engine/runtime/variant.h"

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
  // entry point is not found.
  bool callProc(int slot, const std::string& name, const engine::Variant& params);
  // Calls a function entry point; unassigned, calling nothing, when it is not found.
  engine::Variant callFunc(int slot, const std::string& name, const engine::Variant& params);
  // Element index of the last call's parameter value when that is an array; else unassigned.
  engine::Variant result(int index) const;

  bool loaded(int slot) const { return slot >= 0 && slot < kCount && handles_[slot]; }

 private:
  void* entryPoint(int slot, const std::string& name) const;

  std::array<void*, kCount> handles_{};
  engine::Variant lastParams_;
};

}  // namespace kv::app
