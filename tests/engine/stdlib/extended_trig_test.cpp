// Sin and Cos give the extended computation's result rounded to a double, bit for bit, over
// the arguments scripts pass most (steps of a thousandth, whole numbers), arguments next to the
// multiples of pi/2 and pi/4 where the reduction and the rounding are hardest, and random ones
// of every size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/stdlib/extended_trig.h"

namespace kv::engine {
namespace {

std::vector<double> arguments() {
  std::vector<double> xs;
  for (int i = -300000; i <= 300000; ++i) xs.push_back(i * 0.001);
  for (int i = -100000; i <= 100000; ++i) xs.push_back(i);
  // Next to k * pi/4, a few ulps either side.
  for (int k = -4000; k <= 4000; ++k) {
    double x = k * 0.78539816339744830961566;
    for (int step = 0; step < 8; ++step) x = std::nextafter(x, -1e300);
    for (int step = 0; step < 16; ++step, x = std::nextafter(x, 1e300)) xs.push_back(x);
  }
  std::mt19937_64 random(45);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 400000; ++i) xs.push_back(std::ldexp(unit(random), -40 + (i % 64)));
  for (const double x : {0.0, -0.0, 0x1p-1074, 1e-300, 0x1p19, 0x1p19 + 1, 1e15, 1e300, -1e300,
                         1.7976931348623157e308})
    xs.push_back(x);
  return xs;
}

TEST(ExtendedTrig, RoundsAsTheExtendedRoutines) {
  int mismatches = 0;
  for (const double x : arguments()) {
    const double sin = static_cast<double>(std::sin(static_cast<long double>(x)));
    const double cos = static_cast<double>(std::cos(static_cast<long double>(x)));
    if (ExtendedSin(x) != sin && ++mismatches < 10)
      ADD_FAILURE() << "Sin(" << std::hexfloat << x << ") = " << ExtendedSin(x) << ", not " << sin;
    if (ExtendedCos(x) != cos && ++mismatches < 10)
      ADD_FAILURE() << "Cos(" << std::hexfloat << x << ") = " << ExtendedCos(x) << ", not " << cos;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kv::engine
