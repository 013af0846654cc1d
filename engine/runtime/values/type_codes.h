// The static type codes of items and expressions. They sit in the engine's bottom layer with
// the script value, so that the library's bindings can name them without the engine above.
#pragma once

#include <cstdint>

namespace kv::engine {

enum TfsTypeCode : std::uint8_t {
  tcInteger = 0,
  tcBoolean = 1,
  tcFloat = 2,
  tcChar = 3,
  tcString = 4,
  tcClass = 5,
  tcArray = 6,
  tcVariant = 7,
  tcEnum = 8,
  tcConstructor = 9,
};

}  // namespace kv::engine
