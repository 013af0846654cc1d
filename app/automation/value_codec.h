// Script values as they travel on the bus: a (q type code, v payload) pair. The tree here is
// free of Qt, so the rules are tested and fuzzed without a bus; the bus layer only moves the
// tree in and out of messages.
//
//   type code     payload
//   0, 1          s ""                      (empty, null)
//   2, 3          n, i                      (16- and 32-bit integers)
//   4, 5, 7       d                         (single, double, date as a day count)
//   6             x                         (currency times 10000)
//   8             s                         (text, UTF-8; code 256 is read as 8)
//   9             o                         ("/" for nil, else an object path)
//   11            b
//   16..20        n, y, q, u, x             (shortint, byte, word, longword, int64)
//   0x2000 | t    (a(ii) a(qv))             (low and high bound per dimension, then the
//                                            elements, the first index varying fastest)
//
// Texts are CP1251 inside and UTF-8 on the bus ('?' for a character CP1251 lacks).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/variant.h"

namespace kv::app::automation {

struct WireValue {
  std::uint16_t type = 0;
  // The D-Bus letter of the payload: s n i d x b y q u o, or 'a' for an array payload; '?'
  // for a payload of any other kind (refused when read).
  char payload = 's';
  std::int64_t integer = 0;                                   // n i x y q u b
  double real = 0;                                            // d
  std::string text;                                           // s (UTF-8), o (the path)
  std::vector<std::pair<std::int32_t, std::int32_t>> bounds;  // 'a': low, high per dimension
  std::vector<WireValue> elements;                            // 'a'
};

// Where objects meet the bus: an object in a value is exported under a path that its
// receiver owns; a path in a value must be one the server exported.
class ObjectPaths {
 public:
  virtual ~ObjectPaths() = default;
  virtual std::string exportObject(const engine::DispatchPtr& object) = 0;
  // nullptr for a path this side never exported.
  virtual engine::DispatchPtr importObject(const std::string& path) = 0;
};

inline constexpr int kMaxWireDimensions = 64;
// Arrays in arrays: deeper trees are refused, so a crafted value cannot exhaust the stack.
inline constexpr int kMaxWireDepth = 32;

// The wire form of a value. An object without objects (nil) gives "/". Raises
// AutomationError TypeMismatch for a kind the bus does not carry (error codes, unknown).
WireValue ToWire(const engine::Variant& value, ObjectPaths* objects);

// The value of a wire form. Raises AutomationError TypeMismatch for an unknown type code, a
// payload unlike its code, a number outside its code's range, bounds unlike the elements,
// more than 64 dimensions, too deep a tree or a path not exported here.
engine::Variant FromWire(const WireValue& wire, ObjectPaths* objects);

}  // namespace kv::app::automation
