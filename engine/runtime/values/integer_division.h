// Integer "div" and "mod" of 32 or 64 bits, for the tree's operator nodes, the lowered
// records and the Variant rules alike.
#pragma once

#include <limits>

#include "engine/runtime/values/variant.h"

namespace kv::engine {

// Raises "Division by zero" or, with overflow, "Integer overflow"; out of line, off the common
// path.
[[noreturn]] void RaiseIntegerDivision(bool overflow);

// a div b or a mod b: a zero divisor raises "Division by zero", the lowest value div -1 raises
// "Integer overflow", and anything mod -1 is 0 (where C++ leaves the lowest value % -1 undefined).
template <BinOp Op, class T>
inline T IntegerDivision(T a, T b) {
  static_assert(Op == BinOp::IntDiv || Op == BinOp::Mod);
  if (b == 0) RaiseIntegerDivision(false);
  if (b == -1) {
    if constexpr (Op == BinOp::Mod) return 0;
    if (a == std::numeric_limits<T>::min()) RaiseIntegerDivision(true);
    return -a;
  }
  return Op == BinOp::IntDiv ? a / b : a % b;
}

}  // namespace kv::engine
