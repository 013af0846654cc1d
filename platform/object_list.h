// A list of objects (the platform's TList), kept as handle ids rather than pointers: an
// element whose object was freed reads back as its dead id, and any use of it raises the
// invalid-object error where it is used. Indexes outside the list raise ListError.
#pragma once

#include <vector>

#include "platform/handle_table.h"
#include "platform/persistent.h"

namespace kv {

class ObjectList : public HandleObject {
 public:
  using Id = HandleTable::Id;

  int count() const { return static_cast<int>(items_.size()); }
  int add(Id item);
  void clear() { items_.clear(); }
  void remove(int index);
  int indexOf(Id item) const;
  // Index 0..count().
  void insert(int index, Id item);
  // Removes the first occurrence; the index it had, or -1.
  int removeItem(Id item);
  Id at(int index) const;
  void set(int index, Id item);

 private:
  void checkIndex(int index) const;
  std::vector<Id> items_;
};

}  // namespace kv
