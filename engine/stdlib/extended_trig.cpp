#include "engine/stdlib/extended_trig.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/stdlib/double_pair.h"

// This file is built with floating contraction off: the exact sums and products below rely on
// every operation being rounded on its own.

namespace kv::engine {
namespace {

using namespace double_pair;

// pi/2 in three parts: the first two of 33 bits, so that their products with a quadrant
// count below 2^20 are exact.
constexpr double kPio2a = 0x1921fb544p-32;
constexpr double kPio2b = 0x85a308d3p-65;
constexpr double kPio2c = 0x2633145c06e0ep-118;
constexpr double kTwoOverPi = 0.6366197723675814;

// sin(r) and cos(r) of r = rh + rl, |r| <= pi/4 (a little beyond at a rounding of the
// quadrant), as pairs: the leading terms exact, the rest of the series in doubles, where its
// rounding stays far below 2^-60 of the result.
Pair sinOf(double rh, double rl) {
  const Pair z = twoProduct(rh, rh);
  Pair r3 = twoProduct(rh, z.hi);
  r3.lo += rh * z.lo;
  const Pair t3 = divide({-r3.hi, -r3.lo}, 6);
  Pair r5 = twoProduct(r3.hi, z.hi);
  r5.lo += r3.lo * z.hi + r3.hi * z.lo;
  const Pair t5 = divide(r5, 120);
  const double zz = z.hi;
  const double rest =
      r5.hi * zz *
      (-1.0 / 5040 +
       zz * (1.0 / 362880 +
             zz * (-1.0 / 39916800 +
                   zz * (1.0 / 6227020800 +
                         zz * (-1.0 / 1307674368000 +
                               zz * (1.0 / 355687428096000 + zz * (-1.0 / 121645100408832000)))))));
  // The low part's share: rl * cos(rh).
  const double low = rl * (1 - zz * (0.5 - zz * (1.0 / 24 - zz * (1.0 / 720))));
  const Pair a = fastTwoSum(rh, t3.hi);
  const Pair b = fastTwoSum(a.hi, t5.hi);
  const double lo = a.lo + b.lo + t3.lo + t5.lo + rest + low;
  return fastTwoSum(b.hi, lo);
}

Pair cosOf(double rh, double rl) {
  const Pair z = twoProduct(rh, rh);
  const Pair t2 = {-0.5 * z.hi, -0.5 * z.lo};
  Pair z2 = twoProduct(z.hi, z.hi);
  z2.lo += 2 * z.hi * z.lo;
  const Pair t4 = divide(z2, 24);
  Pair z3 = twoProduct(z2.hi, z.hi);
  z3.lo += z2.lo * z.hi + z2.hi * z.lo;
  const Pair t6 = divide({-z3.hi, -z3.lo}, 720);
  const double zz = z.hi;
  const double rest =
      z3.hi * zz *
      (1.0 / 40320 + zz * (-1.0 / 3628800 +
                           zz * (1.0 / 479001600 + zz * (-1.0 / 87178291200 +
                                                         zz * (1.0 / 20922789888000 +
                                                               zz * (-1.0 / 6402373705728000))))));
  // The low part's share: -rl * sin(rh).
  const double low = -rl * rh * (1 - zz * (1.0 / 6 - zz * (1.0 / 120 - zz * (1.0 / 5040))));
  const Pair a = fastTwoSum(1, t2.hi);
  const Pair b = fastTwoSum(a.hi, t4.hi);
  const Pair c = fastTwoSum(b.hi, t6.hi);
  const double lo = a.lo + b.lo + c.lo + t2.lo + t4.lo + t6.lo + rest + low;
  return fastTwoSum(c.hi, lo);
}

// sin(x) (cosine: quadrant 1 more) rounded to a double, when the value is far enough from a
// rounding boundary that the extended computation rounds to the same double; false otherwise.
bool quick(double x, int quadrantShift, double& out) {
  const double ax = std::fabs(x);
  // Tiny, huge and non-finite arguments take the extended routine.
  if (!(ax >= 0x1p-200 && ax <= 0x1p19)) return false;
  // The nearest quadrant count (round to nearest by the magic constant).
  const double n = (x * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
  // x - n * pi/2 as a pair: x - n * a is exact, n * b too.
  const double t = x - n * kPio2a;
  const Pair s = twoSum(t, -(n * kPio2b));
  const Pair r = fastTwoSum(s.hi, s.lo - n * kPio2c);
  // Near a multiple of pi/2 the difference has lost too many of its bits.
  if (n != 0 && std::fabs(r.hi) < 0x1p-18) return false;
  const auto q = static_cast<unsigned>(static_cast<std::int64_t>(n) + quadrantShift) & 3u;
  Pair v = (q & 1u) ? cosOf(r.hi, r.lo) : sinOf(r.hi, r.lo);
  if (q & 2u) v = {-v.hi, -v.lo};
  // The value is hi + lo within 2^-60 of it (this computation's error and the extended
  // routine's together); hi is the double when that interval holds no rounding boundary.
  const auto bits = std::bit_cast<std::uint64_t>(v.hi);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  if (exponent <= 60 || (bits & 0xFFFFFFFFFFFFF) == 0) return false;  // tiny, or a power of two
  const double half = std::bit_cast<double>((exponent - 53) << 52);
  if (std::fabs(v.lo) + std::fabs(v.hi) * 0x1p-60 >= half) return false;
  out = v.hi;
  return true;
}

}  // namespace

double ExtendedSin(double x) {
  double v;
  if (quick(x, 0, v)) [[likely]]
    return v;
  return static_cast<double>(std::sin(static_cast<long double>(x)));
}

double ExtendedCos(double x) {
  double v;
  if (quick(x, 1, v)) [[likely]]
    return v;
  return static_cast<double>(std::cos(static_cast<long double>(x)));
}

}  // namespace kv::engine
