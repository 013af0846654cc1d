// The caller's frame of a recursive call, for every call path of the tree and of the lowered
// bodies. A routine that calls itself runs in the same private scope, so while the inner call
// runs, the caller's locals and parameters wait here, on the stack (up to eight in place), and
// are put back after it: by Restore, once the call's result and its by-reference values are
// read (so that a write-back to a local of the same routine is not undone), or by the
// destructor when the call raises. A call of a routine that is not running keeps nothing.
#pragma once

#include <span>

#include "engine/runtime/script.h"
#include "engine/runtime/values/arg_values.h"

namespace kv::engine {

class CallerFrame {
 public:
  using Slots = std::span<const TfsProcVariable::LocalSlot>;

  // The frame of a call of routine (nullptr: no routine, nothing to keep).
  [[gnu::always_inline]] explicit CallerFrame(TfsProcVariable* routine)
      : CallerFrame(routine && routine->IsExecuting ? routine->LocalSlots() : Slots(), routine) {}
  // The same with the running routine's slots looked up already (routine->LocalSlots()).
  [[gnu::always_inline]] CallerFrame(Slots locals, const TfsProcVariable* routine)
      : locals_(locals), saved_(locals.size()) {
    if (locals.empty()) return;
    // Plain slots (all of them, most often) are copied without the virtual accessors.
    plain_ = routine->LocalSlotsPlain();
    if (plain_) {
      for (const TfsProcVariable::LocalSlot& slot : locals)
        saved_.emplace([&slot]() -> const Variant& { return slot.item->Value; });
    } else {
      for (const TfsProcVariable::LocalSlot& slot : locals)
        saved_.emplace([&slot] { return TfsProcVariable::SavedValue(slot); });
    }
    pending_ = true;
  }
  // Putting back values the slots gave raises nothing.
  ~CallerFrame() { Restore(); }
  CallerFrame(const CallerFrame&) = delete;
  CallerFrame& operator=(const CallerFrame&) = delete;

  // Puts the caller's values back, once.
  [[gnu::always_inline]] void Restore() {
    if (!pending_) return;
    pending_ = false;
    if (plain_) {
      Variant* saved = saved_.data();
      for (const TfsProcVariable::LocalSlot& slot : locals_) slot.item->Value = std::move(*saved++);
      return;
    }
    TfsProcVariable::RestoreSlots(locals_, saved_.data());
  }

 private:
  Slots locals_;
  ArgValues saved_;
  bool plain_ = false;
  bool pending_ = false;
};

}  // namespace kv::engine
