// Exp and Ln give the extended computation's result rounded to a double, bit for bit, over the
// arguments scripts pass most (steps of a thousandth, whole numbers), the hard places (next to 1
// for Ln, next to 0 for Exp, the ends of the range of normal results, subnormal arguments) and
// random ones of every size.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/stdlib/extended_math.h"

namespace kv::engine {
namespace {

// x and its neighbours, count ulps either side.
void around(std::vector<double>& xs, double x, int count) {
  double v = x;
  for (int i = 0; i < count; ++i) v = std::nextafter(v, -HUGE_VAL);
  for (int i = 0; i <= 2 * count; ++i, v = std::nextafter(v, HUGE_VAL)) xs.push_back(v);
}

std::vector<double> edges() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN(),
                            0x1p-1074,
                            -0x1p-1074,
                            0x1p-1022,
                            0x1.fffffffffffffp-1023,
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max()};
  // The ends of the normal results of Exp and of its quick range, overflow, the last nonzero
  // result; 1, 2 and 1/2 for Ln.
  for (const double x :
       {709.782712893384, -708.3964185322641, -745.1332191019411, 707.0, -707.0, 709.0, 0.5, 2.0})
    around(xs, x, 64);
  around(xs, 1.0, 4096);
  around(xs, 0.0, 4096);
  return xs;
}

std::vector<double> arguments() {
  std::vector<double> xs = edges();
  for (int i = -750000; i <= 750000; ++i) xs.push_back(i * 0.001);
  for (int i = 1; i <= 100000; ++i) xs.push_back(i);
  for (int i = -200000; i <= 200000; ++i) xs.push_back(1 + i * 1e-9);
  std::mt19937_64 random(45);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 300000; ++i) {
    xs.push_back(unit(random) * 720);
    xs.push_back(1 + std::ldexp(unit(random), -(i % 60)));
    xs.push_back(std::ldexp(std::fabs(unit(random)), (i % 2100) - 1075));
  }
  return xs;
}

std::uint64_t bits(double x) {
  return std::isnan(x) ? 0x7FF8000000000000 : std::bit_cast<std::uint64_t>(x);
}

TEST(ExtendedMath, RoundsAsTheExtendedRoutines) {
  int mismatches = 0;
  for (const double x : arguments()) {
    const double exp = static_cast<double>(std::exp(static_cast<long double>(x)));
    const double ln = static_cast<double>(std::log(static_cast<long double>(x)));
    if (bits(ExtendedExp(x)) != bits(exp) && ++mismatches < 10)
      ADD_FAILURE() << "Exp(" << std::hexfloat << x << ") = " << ExtendedExp(x) << ", not " << exp;
    if (bits(ExtendedLn(x)) != bits(ln) && ++mismatches < 10)
      ADD_FAILURE() << "Ln(" << std::hexfloat << x << ") = " << ExtendedLn(x) << ", not " << ln;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kv::engine
