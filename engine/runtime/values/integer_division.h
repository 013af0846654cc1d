// Integer "div" and "mod" of 32 or 64 bits, for the tree's operator nodes, the lowered
// records and the Variant rules alike.
#pragma once

#include <limits>

#include "engine/runtime/values/variant.h"

namespace kv::engine {

// Raises "Division by zero" or, with overflow, "Integer overflow"; out of line, off the common
// path.
[[noreturn]] void RaiseIntegerDivision(bool overflow);

// a div b or a mod b into out; false where the rule raises: a zero divisor ("Division by
// zero") and the lowest value div -1 ("Integer overflow"). Anything mod -1 is 0 (where C++
// leaves the lowest value % -1 undefined).
template <BinOp Op, class T>
[[gnu::always_inline]] inline bool TryIntegerDivision(T a, T b, T& out) {
  static_assert(Op == BinOp::IntDiv || Op == BinOp::Mod);
  if (b == 0) return false;
  if (b == -1) {
    if constexpr (Op == BinOp::Mod) {
      out = 0;
      return true;
    }
    if (a == std::numeric_limits<T>::min()) return false;
    out = -a;
    return true;
  }
  out = Op == BinOp::IntDiv ? a / b : a % b;
  return true;
}

// a div b or a mod b, raising where the rule does.
template <BinOp Op, class T>
inline T IntegerDivision(T a, T b) {
  T out;
  if (!TryIntegerDivision<Op>(a, b, out)) [[unlikely]]
    RaiseIntegerDivision(b != 0);
  return out;
}

// a div b or a mod b by the rules: two plain integers inline, anything else (and every case
// that raises) by binaryOp.
template <BinOp Op>
inline Variant IntegerDivisionOp(const Variant& a, const Variant& b) {
  std::int32_t out;
  if (a.type() == varInteger && b.type() == varInteger &&
      TryIntegerDivision<Op>(a.rawInt(), b.rawInt(), out))
    return Variant(out);
  return binaryOp(Op, a, b);
}

}  // namespace kv::engine
