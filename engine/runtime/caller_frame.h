// The caller's frame of a recursive call, for every call path of the tree and of the lowered
// bodies. A routine that calls itself runs in the same private scope, so while the inner call
// runs, the caller's locals and parameters wait here, on the stack (up to eight in place), and
// are put back after it: by Restore, once the call's result and its by-reference values are
// read (so that a write-back to a local of the same routine is not undone), or by the
// destructor when the call raises. A call of a routine that is not running keeps nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>

#include "engine/runtime/script.h"

namespace kv::engine {

class CallerFrame {
 public:
  static constexpr std::size_t kInPlace = 8;
  using Slots = std::span<const TfsProcVariable::LocalSlot>;

  // The frame of a call of routine (nullptr: no routine, nothing to keep).
  [[gnu::always_inline]] explicit CallerFrame(TfsProcVariable* routine)
      : CallerFrame(routine && routine->IsExecuting ? routine->LocalSlots() : Slots(), routine) {}
  // The same with the running routine's slots looked up already (routine->LocalSlots()).
  [[gnu::always_inline]] CallerFrame(Slots locals, const TfsProcVariable* routine)
      : locals_(locals) {
    if (locals.empty()) return;
    if (locals.size() > kInPlace) [[unlikely]]
      heap_ = static_cast<Variant*>(::operator new(locals.size() * sizeof(Variant)));
    Variant* const saved = data();
    // Plain slots (all of them, most often) are copied without the virtual accessors.
    plain_ = routine->LocalSlotsPlain();
    if (plain_) {
      const std::size_t n = locals.size();
      for (std::size_t i = 0; i < n; ++i) new (saved + i) Variant(locals[i].item->Value);
      count_ = n;
    } else {
      try {
        for (const TfsProcVariable::LocalSlot& slot : locals) {
          new (saved + count_) Variant(TfsProcVariable::SavedValue(slot));
          ++count_;
        }
      } catch (...) {
        release(data(), count_, heap_);
        throw;
      }
    }
    pending_ = true;
  }
  // Putting back values the slots gave raises nothing. Out of line: only a call that raised
  // leaves its frame pending, and only a frame of other slots or of many keeps values after.
  [[gnu::always_inline]] ~CallerFrame() {
    if (pending_) [[unlikely]]
      putBackAfterRaise(locals_, data(), plain_);
    if (count_ != 0 || heap_) [[unlikely]]
      release(data(), count_, heap_);
  }
  CallerFrame(const CallerFrame&) = delete;
  CallerFrame& operator=(const CallerFrame&) = delete;

  // Puts the caller's values back, once.
  [[gnu::always_inline]] void Restore() {
    if (!pending_) return;
    pending_ = false;
    if (plain_) {
      // Moved back: nothing is left to destroy.
      Variant* saved = data();
      for (const TfsProcVariable::LocalSlot& slot : locals_) slot.item->Value = std::move(*saved++);
      count_ = 0;
      return;
    }
    TfsProcVariable::RestoreSlots(locals_, data());
  }

 private:
  // Where the values are: in place, or on the heap for a frame of many.
  Variant* data() { return heap_ ? heap_ : std::launder(reinterpret_cast<Variant*>(storage_)); }

  [[gnu::noinline, gnu::cold]] static void putBackAfterRaise(Slots locals, Variant* saved,
                                                             bool plain) {
    if (plain) {
      for (const TfsProcVariable::LocalSlot& slot : locals) slot.item->Value = std::move(*saved++);
      return;
    }
    TfsProcVariable::RestoreSlots(locals, saved);
  }
  [[gnu::noinline]] static void release(Variant* saved, std::size_t count, Variant* heap) {
    std::destroy_n(saved, count);
    ::operator delete(heap);
  }

  Slots locals_;
  alignas(Variant) unsigned char storage_[kInPlace * sizeof(Variant)];
  Variant* heap_ = nullptr;
  std::size_t count_ = 0;  // values made, to destroy
  bool plain_ = false;
  bool pending_ = false;
};

}  // namespace kv::engine
