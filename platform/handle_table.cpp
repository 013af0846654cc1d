#include "platform/handle_table.h"

#include <stdexcept>

namespace kv {

HandleTable& HandleTable::instance() {
  // Never destroyed: objects that die during static destruction still find it.
  static HandleTable* table = new HandleTable;
  return *table;
}

HandleObject::~HandleObject() { HandleTable::instance().forget(this); }

void HandleTable::forget(const HandleObject* object) {
  if (ids_.empty()) return;
  auto it = ids_.find(object);
  if (it == ids_.end()) return;
  auto entry = entries_.find(it->second);
  if (entry != entries_.end()) {
    (void)entry->second.owned.release();  // already being destroyed by whoever deleted it
    entries_.erase(entry);
  }
  ids_.erase(it);
}

HandleTable::Id HandleTable::nextId() {
  if (last_ == INT32_MAX) throw std::runtime_error("Too many objects");
  return ++last_;
}

HandleTable::Id HandleTable::add(std::unique_ptr<HandleObject> object) {
  if (!object) return 0;
  Id id = nextId();
  HandleObject* raw = object.get();
  entries_.emplace(id, Entry{raw, std::move(object)});
  ids_[raw] = id;
  return id;
}

HandleTable::Id HandleTable::addBorrowed(HandleObject* object) {
  if (!object) return 0;
  if (Id known = idOf(object)) return known;
  Id id = nextId();
  entries_.emplace(id, Entry{object, nullptr});
  ids_[object] = id;
  return id;
}

HandleObject* HandleTable::find(Id id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.object;
}

HandleTable::Id HandleTable::idOf(const HandleObject* object) const {
  auto it = ids_.find(object);
  return it == ids_.end() ? 0 : it->second;
}

bool HandleTable::release(Id id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  // Destroy after the entry is gone, so that a destructor releasing other ids sees a
  // consistent table.
  std::unique_ptr<HandleObject> owned = std::move(it->second.owned);
  ids_.erase(it->second.object);
  entries_.erase(it);
  owned.reset();
  return true;
}

}  // namespace kv
