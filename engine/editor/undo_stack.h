// The editor's undo history: a bounded stack of snapshots. Pushing beyond the depth drops the
// oldest; there is no redo. The stack owns its snapshots; what a snapshot shares with the
// live text (lines held by shared pointers) is the snapshot's own affair.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace kv::editor {

template <class Snapshot>
class UndoStack {
 public:
  explicit UndoStack(std::size_t depth) : depth_(depth) {}

  void Push(Snapshot snapshot) {
    snapshots_.push_back(std::move(snapshot));
    if (snapshots_.size() > depth_) snapshots_.pop_front();
  }
  // The latest snapshot, taken off the stack; nothing when the stack is empty.
  std::optional<Snapshot> Pop() {
    if (snapshots_.empty()) return std::nullopt;
    Snapshot latest = std::move(snapshots_.back());
    snapshots_.pop_back();
    return latest;
  }
  void Clear() { snapshots_.clear(); }
  bool Empty() const { return snapshots_.empty(); }
  std::size_t Count() const { return snapshots_.size(); }

 private:
  std::size_t depth_;
  std::deque<Snapshot> snapshots_;
};

}  // namespace kv::editor
