// Objects that can take the contents of another object of a compatible class (the platform's
// Assign): string lists from string lists; every other pair refuses.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/handle_table.h"

namespace kv {

class Persistent : public HandleObject {
 public:
  // Copies source into this object; false when this class cannot take that one (the caller
  // reports "Cannot assign a %s to a %s").
  virtual bool assignFrom(const HandleObject& source) {
    (void)source;
    return false;
  }
};

// The platform's list error: an index outside a list, a duplicate refused, an insert into a
// sorted list.
class ListError : public std::runtime_error {
 public:
  explicit ListError(const std::string& message) : std::runtime_error(message) {}
};

// "List index out of bounds (<index>)".
[[noreturn]] void throwListIndexError(long long index);

}  // namespace kv
