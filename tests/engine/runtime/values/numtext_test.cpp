/*
 * Checks number-to-text and text-to-number conversions: floatToStr's general 15-digit form,
 * floatToStrF's formats, decimalDigits rounding against a reference drawn from the C library's
 * printf, currToStr of int64 currency, and the integer and float readers. Rejected texts give
 * std::nullopt in the try forms and a ScriptError quoting the text in the plain forms. Settings
 * passed as a last argument replace the current ones, as the comma-separator cases show.
 */
#include "engine/runtime/values/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
  // Values round to 15 significant digits, so 1/3 prints 15 threes and 2/3 ends in 7; the exponent
  // form starts once a value needs more than 15 integer digits or lies below 1E-4, and a rounding
  // that carries prints the next power of ten.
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
  // The value is cast to double in the diagnostic only so the stream shows it plainly.
  for (auto [v, want] : cases) EXPECT_EQ(floatToStr(v), want) << static_cast<double>(v);
  FormatSettings comma = FormatSettings::fixed();
  comma.decimalSeparator = ',';
  // The separator comes from the settings passed in, so -0.25 prints as -0,25.
  EXPECT_EQ(floatToStr(-0.25, comma), "-0,25");
}

TEST(FloatToStrF, FormatsPrecisionAndDigits) {
  struct Case {
    long double v;
    FloatFormat f;
    int precision, digits;
    const char* want;
  };
  // Fixed keeps precision significant digits, then pads or rounds to digits decimals (1.23456789
  // at precision 3 is 1.23, padded to 1.23000); Number adds thousand separators; Exponent pads the
  // exponent to digits places with its sign; Fixed moves to exponent form when the integer part
  // exceeds precision digits, as 1e20 at 15 does.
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

// The digits of |v| as the platform's conversion rounds them: the expansion to 45 significant
// digits, then half away from zero at the n-th.
DecimalDigits referenceDigits(long double v, int n) {
  // Holds the sign, the significant digits with trailing zeros removed, and an exponent such that
  // the value is 0.digits times ten to that exponent: 123.45 gives digits 12345 and exponent 3.
  DecimalDigits d;
  d.negative = std::signbit(v);
  // Zero keeps empty digits and the default exponent; the test does not compare exponents when the
  // digits are empty.
  if (v == 0) return d;
  char buf[128];
  // %.44Le gives one digit, a point, 44 digits, then e and the decimal exponent: 45 significant
  // digits in all.
  std::snprintf(buf, sizeof buf, "%.44Le", std::fabs(v));
  const char* const e = std::strchr(buf, 'e');
  // The leading digit and the 44 after it, skipping the point at buf[1].
  std::string digits(1, buf[0]);
  digits.append(buf + 2, static_cast<std::size_t>(e - (buf + 2)));
  // printf's d.ddd form is one place larger than the 0.ddd form, hence the added one.
  d.exponent = std::atoi(e + 1) + 1;
  // n of -1 asks for every digit, with no rounding.
  if (n < 0) return d;
  if (static_cast<std::size_t>(n) < digits.size()) {
    // The decision looks only at the first dropped digit on the magnitude, so a tie rounds away
    // from zero for either sign.
    const bool up = digits[static_cast<std::size_t>(n)] >= '5';
    digits.resize(static_cast<std::size_t>(n));
    int i = n - 1;
    // A carry turns trailing nines to zeros; if it runs past the first digit, as 0.996 to two
    // places does, the digits become 1 and the exponent grows by one.
    for (; up && i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
      digits[static_cast<std::size_t>(i)] = '0';
    if (up && i >= 0) ++digits[static_cast<std::size_t>(i)];
    if (up && i < 0) {
      digits = "1";
      ++d.exponent;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  d.digits = digits;
  return d;
}

// Every place of doubles of every size, of ties and of the neighbours of powers of ten and of
// halves rounds as the 45-digit expansion does.
TEST(DecimalDigits, EveryPlaceRoundsAsTheLongExpansion) {
  // Extremes: the smallest subnormal, the smallest normal double, the largest double, and two
  // values whose expansions never end.
  std::vector<long double> values = {5e-324, 2.2250738585072014e-308,
                                     std::numeric_limits<double>::max(), 1 / 3.0L, 0.1L};
  // For each power of ten from 1e-25 to 1e40 and some multiples near halves and ties, the value
  // and its three neighbours on each side are added, where rounding at a given place is most
  // likely to differ.
  for (int p = -25; p <= 40; ++p) {
    const double t = std::pow(10.0, p);
    for (double c : {t, 0.5 * t, 0.05 * t, 1.5 * t, 2.5 * t, 0.125 * t}) {
      double lo = c, hi = c;
      for (int k = 0; k < 3; ++k) {
        values.push_back(lo);
        values.push_back(hi);
        lo = std::nextafter(lo, 0.0);
        hi = std::nextafter(hi, 1e308);
      }
    }
  }
  // A fixed seed keeps the sample the same on every run.
  std::mt19937_64 rng(52);
  for (int i = 0; i < 6000; ++i) {
    const std::uint64_t r = rng();
    double d = 0;
    // Five kinds of sample: raw bit patterns (non-finite ones are dropped below), powers of ten
    // spread over 1e-18 to 1e22, sevenths, three-decimal values, and 53-bit integers scaled by two
    // to the power -100 through 39.
    switch (i % 5) {
      case 0:
        std::memcpy(&d, &r, sizeof d);
        break;
      case 1:
        d = std::pow(10.0, static_cast<double>(r % 40000) / 1000.0 - 18);
        break;
      case 2:
        d = static_cast<double>(r % 10000000) / 7.0;
        break;
      case 3:
        d = static_cast<double>(r % 100000000) / 1000.0;
        break;
      default:
        d = std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 140) - 100);
        break;
    }
    if (std::isfinite(d)) values.push_back(d);
  }
  for (const long double v : values) {
    for (const long double w : {v, -v}) {
      // Each value is checked with both signs at every place count from -1 (all digits) to 18.
      for (int n = -1; n <= 18; ++n) {
        const DecimalDigits want = referenceDigits(w, n);
        const DecimalDigits got = decimalDigits(w, n);
        ASSERT_EQ(got.digits, want.digits) << static_cast<double>(w) << " at " << n;
        ASSERT_EQ(got.negative, want.negative) << static_cast<double>(w) << " at " << n;
        // When nothing remains, for zero or for a value that rounds to nothing at n = 0, the
        // exponent is not compared.
        if (!want.digits.empty()) {
          ASSERT_EQ(got.exponent, want.exponent) << static_cast<double>(w) << " at " << n;
        }
      }
    }
  }
}

TEST(CurrToStr, UpToFourDecimals) {
  // Currency is an int64 in units of 1/10000, so 123400 is 12.34; trailing zeros go and a whole
  // value prints with no point.
  EXPECT_EQ(currToStr(123400), "12.34");
  EXPECT_EQ(currToStr(-5), "-0.0005");
  EXPECT_EQ(currToStr(70000), "7");
  // The smallest int64 prints its full magnitude.
  EXPECT_EQ(currToStr(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808");
}

TEST(StrToInt, AcceptsWhatThePlatformAccepts) {
  // Both $ and 0x start hexadecimal, and hex values of up to 32 bits wrap into the signed range
  // ($FFFFFFFF is -1); decimal texts beyond Int32 are refused, and so is a trailing space, though
  // leading spaces are accepted.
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
  // The 64-bit reader has the same rules with the Int64 range.
  EXPECT_EQ(tryStrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(tryStrToInt64("9223372036854775808"), std::nullopt);
  try {
    strToInt("1x");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "'1x' is not a valid integer value");
  }
}

// Texts of few digits and small exponents read exactly as the C library's full conversion
// reads them, to the last bit of extended precision.
TEST(StrToFloat, ShortTextsReadAsTheFullConversion) {
  // Builds 200000 random texts of 1 to 21 digits; bit 5 adds a minus sign, bit 6 a point (never
  // before the first digit), and bit 7 an exponent from -40 to 40.
  std::mt19937_64 rng(7);
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t r = rng();
    const int digits = 1 + static_cast<int>(r % 21);
    std::string text = r & (1u << 5) ? "-" : "";
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
    if (r & (1u << 6)) text.insert(text.size() - static_cast<std::size_t>(r >> 8) % digits, ".");
    if (r & (1u << 7)) text += "e" + std::to_string(static_cast<int>((r >> 16) % 81) - 40);
    const long double want = std::strtold(text.c_str(), nullptr);
    const std::optional<long double> got = tryStrToFloat(text);
    ASSERT_TRUE(got.has_value()) << text;
    // Only the first 10 bytes are compared, the 80-bit extended value, so any padding bytes of the
    // long double are ignored.
    ASSERT_EQ(std::memcmp(&*got, &want, 10), 0) << text;
  }
}

TEST(StrToFloat, ReadsTheLocaleDecimalSeparator) {
  // The point must be the settings' separator, so 1,5 is refused; a bare point, a dangling
  // exponent, INF and hex are refused; an exponent too large is refused while one too small reads
  // as zero.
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
  // With ',' as separator the roles swap: 1,5 reads and 1.5 is refused.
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
  // A separator with no digit before it is refused.
  EXPECT_EQ(readNumberText(",5"), std::nullopt);
}

}  // namespace
}  // namespace kv::engine
