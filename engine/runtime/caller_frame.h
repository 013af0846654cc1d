// The caller's frame of a recursive call, for every call path of the tree and of the lowered
// bodies. A routine that calls itself runs in the same private scope, so while the inner call
// runs, the caller's locals and parameters wait here, on the stack (up to eight in place), and
// are put back after it: by Restore, once the call's result and its by-reference values are
// read (so that a write-back to a local of the same routine is not undone), or by the
// destructor when the call raises. A call of a routine that is not running keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // The common frame, a few plain slots, is copied in place without the virtual accessors;
    // anything else is kept out of line.
    if (routine->LocalSlotsPlain() && locals.size() <= kInPlace) [[likely]] {
      Variant* const saved = inPlace();
      const std::size_t n = locals.size();
      for (std::size_t i = 0; i < n; ++i) new (saved + i) Variant(locals[i].item->Value);
      state_ = State::kPlain;
      return;
    }
    saveOther();
  }
  // Putting back values the slots gave raises nothing. Out of line: only a call that raised
  // leaves its frame pending.
  [[gnu::always_inline]] ~CallerFrame() {
    if (state_ != State::kDone) [[unlikely]]
      putBackAfterRaise();
  }
  CallerFrame(const CallerFrame&) = delete;
  CallerFrame& operator=(const CallerFrame&) = delete;

  // Puts the caller's values back, once.
  [[gnu::always_inline]] void Restore() {
    if (state_ == State::kPlain) [[likely]] {
      // Moved back: nothing is left to destroy.
      Variant* saved = inPlace();
      for (const TfsProcVariable::LocalSlot& slot : locals_) slot.item->Value = std::move(*saved++);
      state_ = State::kDone;
      return;
    }
    if (state_ == State::kOther) restoreOther();
  }

 private:
  enum class State : std::uint8_t {
    kDone,   // nothing pending, nothing to destroy
    kPlain,  // plain slots, in place, to move back
    kOther,  // slots of other kinds or many of them, in other_, to put back and destroy
  };

  Variant* inPlace() { return std::launder(reinterpret_cast<Variant*>(storage_)); }
  // Where the values of an other frame are: in place, or on the heap for a frame of many.
  Variant* otherData() { return heap_ ? heap_ : inPlace(); }

  [[gnu::noinline]] void saveOther() {
    count_ = 0;
    heap_ = locals_.size() > kInPlace
                ? static_cast<Variant*>(::operator new(locals_.size() * sizeof(Variant)))
                : nullptr;
    Variant* const saved = otherData();
    try {
      for (const TfsProcVariable::LocalSlot& slot : locals_) {
        new (saved + count_) Variant(TfsProcVariable::SavedValue(slot));
        ++count_;
      }
    } catch (...) {
      release();
      throw;
    }
    state_ = State::kOther;
  }
  [[gnu::noinline]] void restoreOther() {
    TfsProcVariable::RestoreSlots(locals_, otherData());
    release();
    state_ = State::kDone;
  }
  [[gnu::noinline, gnu::cold]] void putBackAfterRaise() {
    if (state_ == State::kPlain) {
      Variant* saved = inPlace();
      for (const TfsProcVariable::LocalSlot& slot : locals_) slot.item->Value = std::move(*saved++);
    } else {
      TfsProcVariable::RestoreSlots(locals_, otherData());
      release();
    }
    state_ = State::kDone;
  }
  void release() {
    std::destroy_n(otherData(), count_);
    ::operator delete(heap_);
  }

  Slots locals_;
  alignas(Variant) unsigned char storage_[kInPlace * sizeof(Variant)];
  // Set by saveOther only, so that a plain frame's hot path does not write them: read only in
  // the state kOther.
  Variant* heap_;
  std::size_t count_;  // values made, to destroy
  State state_ = State::kDone;
};

}  // namespace kv::engine
