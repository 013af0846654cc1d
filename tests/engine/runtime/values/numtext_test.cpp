#include "engine/runtime/values/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
  const std::pair<long double, const char*> cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e15, "1E15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-10, "1.5E-10"},
      {9.9999999999999999, "10"},
      {0.99999999999999999L, "1"},
      {1e300, "1E300"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::nan(""), "NAN"},
  };
  for (auto [v, want] : cases) EXPECT_EQ(floatToStr(v), want) << static_cast<double>(v);
  FormatSettings comma = FormatSettings::fixed();
  comma.decimalSeparator = ',';
  EXPECT_EQ(floatToStr(-0.25, comma), "-0,25");
}

TEST(FloatToStrF, FormatsPrecisionAndDigits) {
  struct Case {
    long double v;
    FloatFormat f;
    int precision, digits;
    const char* want;
  };
  const Case cases[] = {
      {1234.5678, FloatFormat::Fixed, 15, 2, "1234.57"},
      {0.125, FloatFormat::Fixed, 15, 2, "0.13"},  // halves round away from zero
      {-0.125, FloatFormat::Fixed, 15, 2, "-0.13"},
      {-0.001, FloatFormat::Fixed, 15, 2, "0.00"},  // no minus sign for a zero result
      {1.23456789, FloatFormat::Fixed, 3, 5, "1.23000"},
      {0.0006, FloatFormat::Fixed, 15, 3, "0.001"},
      {0.0004, FloatFormat::Fixed, 15, 3, "0.000"},
      {999.9999, FloatFormat::Fixed, 15, 2, "1000.00"},
      {1234567.891, FloatFormat::Number, 15, 2, "1,234,567.89"},
      {-123.0, FloatFormat::Number, 15, 0, "-123"},
      {1234.5, FloatFormat::Exponent, 4, 2, "1.235E+03"},
      {-0.00012, FloatFormat::Exponent, 3, 0, "-1.20E-4"},
      {0, FloatFormat::Exponent, 3, 2, "0.00E+00"},
      {1e20, FloatFormat::Fixed, 15, 2, "1.00000000000000E+20"},
      {1234.5, FloatFormat::Currency, 15, 2, "$1,234.50"},
      {-1234.5, FloatFormat::Currency, 15, 2, "-$1,234.50"},
      {12345, FloatFormat::General, 3, 0, "1.23E4"},
      {12345, FloatFormat::General, 3, 2, "1.23E04"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(floatToStrF(c.v, c.f, c.precision, c.digits), c.want) << c.want;
}

TEST(CurrToStr, UpToFourDecimals) {
  EXPECT_EQ(currToStr(123400), "12.34");
  EXPECT_EQ(currToStr(-5), "-0.0005");
  EXPECT_EQ(currToStr(70000), "7");
  EXPECT_EQ(currToStr(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808");
}

TEST(StrToInt, AcceptsWhatThePlatformAccepts) {
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"12", 12},
      {"  -12", -12},
      {"+7", 7},
      {"$FF", 255},
      {"0x10", 16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"12 ", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x", std::nullopt},
      {"x10", std::nullopt},  // the function library's readers take a bare 'x', the script not
  };
  for (auto [text, want] : cases) EXPECT_EQ(tryStrToInt(text), want) << text;
  EXPECT_EQ(tryStrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(tryStrToInt64("9223372036854775808"), std::nullopt);
  try {
    strToInt("1x");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "'1x' is not a valid integer value");
  }
}

TEST(StrToFloat, ReadsTheLocaleDecimalSeparator) {
  const std::pair<const char*, std::optional<long double>> cases[] = {
      {"1.5", 1.5L},          {" -2.25 ", -2.25L},   {".5", 0.5L},
      {"5.", 5.0L},           {"1e3", 1000.0L},      {"1.5E-2", 0.015L},
      {"+3", 3.0L},           {"1,5", std::nullopt}, {"", std::nullopt},
      {".", std::nullopt},    {"1e", std::nullopt},  {"1e+", std::nullopt},
      {"e5", std::nullopt},   {"INF", std::nullopt}, {"1e99999", std::nullopt},
      {"0x10", std::nullopt}, {"1e-99999", 0.0L},    {"0.00001e-99999", 0.0L},
  };
  for (auto [text, want] : cases) EXPECT_EQ(tryStrToFloat(text), want) << text;
  FormatSettings comma = FormatSettings::fixed();
  comma.decimalSeparator = ',';
  EXPECT_EQ(tryStrToFloat("1,5", comma), 1.5L);
  EXPECT_EQ(tryStrToFloat("1.5", comma), std::nullopt);
  try {
    strToFloat("abc");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
  // The value coercion also takes thousand separators between digits.
  EXPECT_EQ(readNumberText("1,234.5"), 1234.5);
  EXPECT_EQ(readNumberText(",5"), std::nullopt);
}

}  // namespace
}  // namespace kv::engine
