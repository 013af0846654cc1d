// Arithmetic on pairs of doubles for the extended routines: exact sums and products, which
// rely on every operation being rounded on its own (a file that includes this is built with
// floating contraction off).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kv::engine::double_pair {

// A value as the unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct Pair {
  double hi;
  double lo;
};

inline Pair twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same for |a| >= |b|.
inline Pair fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

inline void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// a * b exactly.
inline Pair twoProduct(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// (hi + lo) / d, for a small integer d.
inline Pair divide(Pair v, double d) {
  const double q = v.hi / d;
  const Pair p = twoProduct(q, d);
  return {q, (((v.hi - p.hi) - p.lo) + v.lo) / d};
}

// hi when every value within hi + lo +- |hi| * 2^-60 rounds to it: the pair's error and the
// extended routine's together stay under that bound, so the extended result rounded to a double
// is hi too. False for a tiny or subnormal hi, and where a rounding boundary falls in the
// interval.
inline bool roundsSafely(Pair v, double& out) {
  const auto bits = std::bit_cast<std::uint64_t>(v.hi);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  if (exponent <= 60 || exponent == 0x7FF) return false;
  double half = std::bit_cast<double>((exponent - 53) << 52);
  // Below a power of two (towards zero) the doubles lie twice as close.
  if ((bits & 0xFFFFFFFFFFFFF) == 0 && (v.lo < 0) != (v.hi < 0)) half *= 0.5;
  if (std::fabs(v.lo) + std::fabs(v.hi) * 0x1p-60 >= half) return false;
  out = v.hi;
  return true;
}

}  // namespace kv::engine::double_pair
