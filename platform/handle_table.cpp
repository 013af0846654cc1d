#include "platform/handle_table.h"

#include <stdexcept>

namespace kv {

HandleTable& HandleTable::instance() {
  // Never destroyed: objects that die during static destruction still find it.
  static HandleTable* table = new HandleTable;
  return *table;
}

void HandleObject::forgetNamed() {
  HandleTable::instance().forget(this);
}

void HandleTable::forget(const HandleObject* object) {
  if (deathHook_) deathHook_(const_cast<HandleObject*>(object));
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
  raw->named_ = true;
  return id;
}

HandleTable::Id HandleTable::addBorrowed(HandleObject* object) {
  if (!object) return 0;
  if (Id known = idOf(object)) return known;
  Id id = nextId();
  entries_.emplace(id, Entry{object, nullptr});
  ids_[object] = id;
  object->named_ = true;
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
  HandleObject* object = it->second.object;
  ids_.erase(object);
  entries_.erase(it);
  if (owned) {
    // Its adapters go with it; the destructor no longer finds an id to forget. A borrowed
    // object stays marked, so that its death still reaches the hook.
    if (deathHook_) deathHook_(object);
    object->named_ = false;
    owned.reset();
  }
  return true;
}

bool HandleTable::owns(const HandleObject* object) const {
  auto it = ids_.find(object);
  if (it == ids_.end()) return false;
  auto entry = entries_.find(it->second);
  return entry != entries_.end() && entry->second.owned != nullptr;
}

std::unique_ptr<HandleObject> HandleTable::takeOwnership(const HandleObject* object) {
  auto it = ids_.find(object);
  if (it == ids_.end()) return nullptr;
  auto entry = entries_.find(it->second);
  if (entry == entries_.end()) return nullptr;
  return std::move(entry->second.owned);
}

}  // namespace kv
