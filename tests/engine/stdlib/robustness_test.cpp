// Malformed pictures and texts give a result or the engine's error, never a crash: every
// picture language and reader over pseudo-random texts made of their own special characters.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <string>

#include "engine/runtime/values/datetext.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/numtext.h"
#include "engine/stdlib/format.h"

namespace kv::engine {
namespace {

class Texts {
 public:
  explicit Texts(std::string_view alphabet) : alphabet_(alphabet) {}
  std::string next() {
    std::string s;
    const std::size_t n = step() % 24;
    for (std::size_t i = 0; i < n; ++i) s += alphabet_[step() % alphabet_.size()];
    return s;
  }

 private:
  std::uint32_t step() { return seed_ = seed_ * 1103515245u + 12345u, seed_ >> 8; }
  std::string_view alphabet_;
  std::uint32_t seed_ = 7;
};

template <class F>
void survives(F f) {
  try {
    f();
  } catch (const ScriptError&) {
  }
}

TEST(Robustness, PictureLanguagesAndReaders) {
  const Variant args = Variant::arrayOf({Variant(1), Variant(2.5), Variant("s"), Variant(true)});
  Texts format("%%%:-.*0123456789dDuexfgnmpsS ");
  Texts picture("0#.,;Ee+-'\"x ");
  Texts dates("dmyhnsztacp/:'\" AMP.0123456789");
  Texts masks("!<>\\LlAaCc09#:/;_ x1");
  Texts numbers(" +-.,0123456789eE$xX:abc");
  for (int i = 0; i < 3000; ++i) {
    survives([&] { (void)formatVariants(format.next(), args); });
    survives([&] { (void)formatFloat(picture.next(), (i % 7 - 3) * 1234.5678); });
    survives([&] { (void)formatDateTime(dates.next(), i * 3.3 - 2000); });
    survives([&] { (void)formatMaskText(masks.next(), masks.next()); });
    const std::string n = numbers.next();
    survives([&] { (void)tryStrToInt(n); });
    survives([&] { (void)tryStrToFloat(n); });
    survives([&] { (void)readNumberText(n); });
    survives([&] { (void)tryStrToDateTime(n); });
  }
  // Extreme values in every picture.
  for (double v : {1e300, -1e300, 5e-324, 0.0, -0.0}) {
    EXPECT_FALSE(formatFloat("#,##0.00", v).empty());
    EXPECT_FALSE(formatFloat("0.00E+00", v).empty());
    // A day count outside the calendar is the date range error, not a text of zeros.
    if (std::fabs(v) > 1e7)
      EXPECT_THROW((void)formatDateTime("c", v), ScriptError);
    else
      EXPECT_FALSE(formatDateTime("c", v).empty());
  }
}

}  // namespace
}  // namespace kv::engine
