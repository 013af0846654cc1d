/*
 * Wraps a vector of handle ids with index-checked access; every checked operation raises through
 * throwListIndexError when the index falls outside the list.
 */
#include "platform/object_list.h"

#include <algorithm>

namespace kv {

void ObjectList::checkIndex(int index) const {
  if (index < 0 || index >= count()) throwListIndexError(index);
}

int ObjectList::add(Id item) {
  items_.push_back(item);
  return count() - 1;
}

void ObjectList::remove(int index) {
  checkIndex(index);
  items_.erase(items_.begin() + index);
}

int ObjectList::indexOf(Id item) const {
  // A linear search from the front, so the first of several equal ids wins.
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void ObjectList::insert(int index, Id item) {
  // count() itself is allowed and appends at the end.
  if (index < 0 || index > count()) throwListIndexError(index);
  items_.insert(items_.begin() + index, item);
}

int ObjectList::removeItem(Id item) {
  const int index = indexOf(item);
  if (index >= 0) items_.erase(items_.begin() + index);
  return index;
}

HandleTable::Id ObjectList::at(int index) const {
  checkIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void ObjectList::set(int index, Id item) {
  checkIndex(index);
  items_[static_cast<std::size_t>(index)] = item;
}

}  // namespace kv
