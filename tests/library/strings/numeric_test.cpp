/*
 * Exercises the numeric helpers: line interpolation, comparison and decimal rounding of long
 * doubles, the general float writer, least-squares line and parabola fits read from line lists,
 * convolution over line lists, and the random-number draws. Every list lives in the shared
 * HandleTable; the fixture's make registers a list for release in TearDown, which also clears the
 * message pump. Rounding and the writer are checked against reference paths (the fixed-notation
 * text round trip and the engine's floatToStr) over fixed and random inputs. The random draws are
 * checked by sample moments under fixed seeds, and script errors are compared by their message
 * text through errorOf.
 */
#include "library/strings/numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"
#include "engine/runtime/values/numtext.h"
#include "library/base/message_pump.h"
#include "library/strings/str_convert.h"
#include "platform/line_list.h"
#include "platform/random.h"

namespace kv::lib {
namespace {

using Lines = std::vector<std::string>;

class Numeric : public ::testing::Test {
 protected:
  ListId make(Lines lines) {
    ListId id = HandleTable::instance().add(std::make_unique<LineList>(std::move(lines)));
    ids_.push_back(id);
    return id;
  }
  Lines lines(ListId id) { return listOf(id)->lines(); }
  // The pump is cleared so that a lambda which captured this test's locals by reference does not
  // stay installed after them.
  void TearDown() override {
    setMessagePump({});
    for (ListId id : ids_) HandleTable::instance().release(id);
  }
  // These are the lists created by make. Lists added straight to HandleTable are not in it.
  std::vector<ListId> ids_;
};

// Runs f and returns the message of any ScriptError, or "(no error)" if f returns normally. Other
// exception types propagate.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const engine::ScriptError& e) {
    return e.what();
  }
  return "(no error)";
}

// ---- the Part's edge cases, rounding and comparison ---------------------------------------------

TEST_F(Numeric, InterpolationRoundingAndComparison) {
  EXPECT_EQ(Interpol_Line(1, 5, 1.0000005L, 9, 3), 5);
  EXPECT_EQ(Interpol_Line(0, 0, 2, 4, 1), 2);
  EXPECT_EQ(Interpol_Line(0, 0, -2, 4, 1), -2);

  struct Compare {
    long double x1, x2;
    int prec;
    int want;
  };
  // With prec 3 both values round to 1.234 and compare equal, while a negative prec of 4 keeps
  // 1.2340 against 1.2341 and gives -1. At prec 0, 2.5 and 2.4 become 3 and 2, and -1.5 and -2.4
  // both become -2.
  for (const Compare& c :
       {Compare{1.234L, 1.2341L, 3, 0}, Compare{1.234L, 1.2341L, -4, -1}, Compare{2.5L, 2.4L, 0, 1},
        Compare{-1.5L, -2.4L, 0, 0}, Compare{0.1L, 0.1000000001L, 18, -1}})
    EXPECT_EQ(kvCompareTwoExtended(c.x1, c.x2, c.prec), c.want) << c.x1 << " " << c.x2;
  // Within a tolerance of 0.1, the difference of 0.05 counts as equal. With 0.01 the sign of the
  // difference decides, and the cases show the same result for a negative tolerance.
  EXPECT_EQ(kvCompareTwoExtended_Ext(1, 1.05L, 0.1L), 0);
  EXPECT_EQ(kvCompareTwoExtended_Ext(1, 1.05L, -0.01L), -1);
  EXPECT_EQ(kvCompareTwoExtended_Ext(1.05L, 1, 0.01L), 1);
  EXPECT_EQ(kvCompareTwoExtended_Ext(1, 1, -0.0L), 0);

  // Halves leave zero, as the fixed-notation text rounds them; the sign of a negative stays.
  struct Round {
    long double x;
    int prec;
    long double want;
  };
  // A negative precision acts through its magnitude, so 1.25 at -1 gives 1.3.
  for (const Round& r :
       {Round{1.2345L, 2, 1.23L}, Round{2.5L, 0, 3}, Round{-2.5L, 0, -3}, Round{1.25L, -1, 1.3L},
        Round{123456.789L, 1, 123456.8L}, Round{0.0004L, 3, 0}, Round{1e20L, 2, 1e20L}})
    EXPECT_EQ(static_cast<double>(kvRoundExtended(r.x, r.prec)), static_cast<double>(r.want))
        << r.x << " " << r.prec;
  // INT_MIN is handled separately because its magnitude has no int value. Read as 18 decimals, it
  // leaves 1.5 unchanged.
  EXPECT_EQ(static_cast<double>(kvRoundExtended(1.5L, std::numeric_limits<int>::min())), 1.5);
}

// kvRoundExtended's result is the value its fixed-notation text reads back as; the routine
// computes most of them without the text. The text round trip itself is the reference here:
// every result the same bit for bit (sign of zero included), every error the same.
struct RoundOutcome {
  // Equality needs the same error text, equal values and the same sign bit, because -0 == 0 is
  // true in floating point.
  long double value = 0;
  std::string error;
  bool operator==(const RoundOutcome& o) const {
    return error == o.error && value == o.value && std::signbit(value) == std::signbit(o.value);
  }
};

RoundOutcome roundedByText(long double x, int prec) {
  // Mirrors the special case above: INT_MIN becomes 18 decimals, and any other prec becomes its
  // absolute value.
  const int decimals = prec == std::numeric_limits<int>::min() ? 18 : std::abs(prec);
  // The value passes through double before it is written, so long doubles beyond the double's
  // range turn into infinity or zero here.
  const std::string text = Trim(kvRealToStr(static_cast<double>(x), decimals));
  const std::optional<long double> value = parseFloat(text);
  if (value) return {*value, {}};
  // Text that does not parse, such as "INF", raises the engine's invalid-float error with that
  // text. The reference error message therefore has the same wording as the one from
  // kvRoundExtended.
  try {
    engine::raise(engine::msg::kInvalidFloat, text);
  } catch (const engine::ScriptError& e) {
    return {0, e.what()};
  }
}

RoundOutcome rounded(long double x, int prec) {
  try {
    return {kvRoundExtended(x, prec), {}};
  } catch (const engine::ScriptError& e) {
    return {0, e.what()};
  }
}

std::string describe(long double x, int prec) {
  char buf[64];
  // %a prints the double's exact binary value, which tells apart inputs whose decimal forms look
  // the same.
  std::snprintf(buf, sizeof buf, "%.21Lg (%a) prec %d", x, static_cast<double>(x), prec);
  return buf;
}

TEST_F(Numeric, RoundingMatchesTheTextRoundTrip) {
  const double dmax = std::numeric_limits<double>::max();
  const double dmin = std::numeric_limits<double>::denorm_min();
  const long double cases[] = {
      // halves at several places, as decimals and as exact binary halves
      0.5L, 1.5L, 2.5L, 0.125L, 0.375L, 0.005L, 1.005L, 2.675L, 1.0005L, 9.995L, 0.95L, 99.5L,
      4503599627370495.5L, 562949953421311.9375L, 562949953421311.8125L, 70368744177663.90625L,
      // ties and carries of the 18-digit rounding, powers of ten and their neighbours
      0.0999999999999999999L, 9.99999999999999999L, 99999999999999999.0L, 1e17L, 1e-5L,
      0.00001000000000000001L, 1e-6L, 9e-6L, 1e16L, 123456789012345678.0L, 0.1L, 0.01L, 1, 10, 100,
      0.3L, 1.0 / 3, 2.0 / 3, 123456.789L, 0.0004L, 0.0005L, 0.00049999999L, 0.0015L,
      // huge, tiny and the edges of the double
      1e20L, 1e300L, dmax, 1e-300L, 2.2250738585072014e-308L, dmin, 1e-20L, 0.0L, -0.0L,
      // outside the double: its conversion gives infinity or zero
      1e4000L, 1e-4000L,
      // non-finite values raise
      std::numeric_limits<long double>::infinity(), std::numeric_limits<long double>::quiet_NaN()};
  // There are 45 precisions: four extremes and every value from -20 to 20.
  std::vector<int> precs = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1000,
                            1000};
  for (int p = -20; p <= 20; ++p) precs.push_back(p);
  // Each case is tried as itself, negated, and at its long-double neighbours toward zero and away.
  // Each of those is tried again as a double and at that double's two neighbours. Both the long
  // double and the double form are rounded at every precision, which makes 1080 comparisons per
  // case.
  for (long double c : cases)
    for (long double x : {c, -c, std::nextafter(c, 0.0L), std::nextafter(c, 2 * c + 1)})
      for (double d : {static_cast<double>(x), std::nextafter(static_cast<double>(x), 0.0),
                       std::nextafter(static_cast<double>(x), dmax)})
        for (int prec : precs)
          for (long double y : {x, static_cast<long double>(d)})
            ASSERT_EQ(rounded(y, prec), roundedByText(y, prec)) << describe(y, prec);
  EXPECT_EQ(rounded(std::numeric_limits<long double>::infinity(), 2).error,
            "'INF' is not a valid floating point value");

  // Random doubles of every magnitude, and values next to a decimal half at each place.
  std::mt19937_64 gen(20261218);
  std::uniform_int_distribution<int> anyPrec(-20, 20);
  std::uniform_int_distribution<int> place(0, 18);
  std::uniform_int_distribution<int> nudge(-3, 3);
  std::uniform_real_distribution<double> logMagnitude(-8, 19);
  // Every iteration builds three inputs. The first is raw random bits, so NaNs, infinities and
  // subnormals occur. The second has a random magnitude between 1e-8 and 1e19 and a random sign.
  // The third is whole+0.5 divided by 10^j, a decimal half at place j, moved by up to three ulps.
  for (int i = 0; i < 600000; ++i) {
    const auto bits = std::bit_cast<double>(gen());
    const double wide = std::pow(10.0, logMagnitude(gen)) * (gen() & 1 ? -1 : 1);
    const int j = place(gen);
    const double whole = std::floor(std::pow(10.0, logMagnitude(gen)));
    double half = (whole + 0.5) / std::pow(10.0, j);
    // k counts toward zero, so k = -2 moves the half two ulps toward zero and k = 3 moves it three
    // ulps up.
    for (int k = nudge(gen); k != 0; k += k > 0 ? -1 : 1)
      half = std::nextafter(half, k > 0 ? dmax : 0.0);
    for (double x : {bits, wide, half}) {
      // Every third input is rounded at exactly the place where its half sits.
      const int prec = i % 3 == 0 ? j : anyPrec(gen);
      ASSERT_EQ(rounded(x, prec), roundedByText(x, prec)) << describe(x, prec);
    }
  }
}

// Neither the engine's separator nor the C library's locale reaches the library's numbers.
TEST_F(Numeric, NumbersIgnoreTheLocale) {
  const engine::FormatSettings saved = engine::formatSettings();
  engine::FormatSettings comma = saved;
  comma.decimalSeparator = ',';
  engine::setFormatSettings(comma);
  // The name is copied because a later setlocale call may overwrite the string it returns.
  const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
  // The loop stops at the first of these locales the system has. If it has none, the C locale
  // stays, and only the comma separator is tested.
  for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name)) break;

  EXPECT_EQ(static_cast<double>(kvRoundExtended(3.14159L, 2)), 3.14);
  const ListId out = make({});
  // "1,5" reads as 1.5 even under a comma locale, and the output is written with a point.
  EXPECT_EQ(Treat_Signal_with_Convolution(make({"1,5", "2.25"}), make({"1"}), out), 2);
  EXPECT_EQ(lines(out), (Lines{"1.5", "2.25"}));

  std::setlocale(LC_ALL, savedLocale.c_str());
  engine::setFormatSettings(saved);
}

// The general writer gives the engine's FloatToStr with a point.
TEST_F(Numeric, GeneralWriterMatchesTheEngine) {
  engine::FormatSettings point = engine::FormatSettings();
  point.decimalSeparator = '.';
  std::vector<long double> values = {0,
                                     1,
                                     -1,
                                     0.1L,
                                     1.0L / 3,
                                     2.5L,
                                     1e14L,
                                     1e15L,
                                     1e16L,
                                     123456789012345678.0L,
                                     0.0001L,
                                     0.00001L,
                                     1.5e-20L,
                                     1.5e300L,
                                     -7.25e-5L,
                                     999999999999999.5L,
                                     99999999999999.95L,
                                     100000000000000.5L,
                                     0.12345678901234567L};
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-30, 30);
  // Each round adds a product of two doubles and a third of a double. The third usually has no
  // exact double form, just as extended sums of products do not.
  for (int i = 0; i < 2000; ++i) {
    values.push_back(static_cast<long double>(mantissa(gen) * std::pow(10.0, exponent(gen))));
    // Extended values between doubles, as sums of products are.
    values.push_back(static_cast<long double>(mantissa(gen)) / 3 * std::pow(10.0L, exponent(gen)));
  }
  // Ties at the 15th digit that the values hold exactly.
  for (long double v : {1000000000000002.5L, 100000000000000.5L, 1.25L, 0.5L, 12345678901234.5L})
    values.push_back(v);
  // Each value is compared with the engine's own formatting under a point separator.
  for (long double v : values) EXPECT_EQ(kvFloatToStr(v), engine::floatToStr(v, point)) << v;
  EXPECT_EQ(kvFloatToStr(std::numeric_limits<long double>::infinity()), "INF");
}

// ---- fits ------------------------------------------------------------------------------------

TEST_F(Numeric, RegressLineReadsEveryLineForm) {
  struct Case {
    const char* what;
    Lines lines;
    bool ok;
    double a, b;
  };
  // The fit is y = a*x + b. Comment lines starting with '*', '/', ';' or '{', and blank lines, are
  // skipped and not counted, and at least three point lines are needed. With unreadable words as
  // 0, the points (0,1), (1,0), (2,3) have Sxy = 2 and Sxx = 2, so a = 1 and b = 4/3 - 1 = 1/3.
  const Case cases[] = {
      {"the Part's points", {"1 2", "2 4", "3 6"}, true, 2, 0},
      {"with a comment", {"* x y", "1 2", "2 4", "3 6"}, true, 2, 0},
      {"every separator", {"1\t3", "2;5", "3=7", "4|9", "  5 11  "}, true, 2, 1},
      {"separators at the ends and in runs", {"==1;;3", "| 2 ||| 5 |", "=3=7="}, true, 2, 1},
      {"decimal commas and points", {"0,5 1", "1.5 3", "2,5 5"}, true, 2, 0},
      {"comment kinds and empty lines",
       {"/ c", "; c", "{ c }", "", "   ", "1 1", "2 2", "3 3"},
       true,
       1,
       0},
      {"unreadable words count 0", {"x 1", "1 y", "2 3"}, true, 1, 1.0 / 3},
      {"three identical x", {"1 2", "1 3", "1 4"}, false, 0, 0},
      {"two lines", {"1 2", "2 4"}, false, 0, 0},
      {"two points among comments", {"1 2", "* c", "2 4"}, false, 0, 0},
      {"a single x and its comment", {"5 1", "5 2", "* 6 3", "5 4"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that a failed fit writes 0 to both outputs.
    double a = -1, b = -1;
    EXPECT_EQ(Regress_Line(make(c.lines), a, b), c.ok) << c.what;
    EXPECT_NEAR(a, c.a, 1e-12) << c.what;
    EXPECT_NEAR(b, c.b, 1e-12) << c.what;
  }
  double a = -1, b = -1;
  // List id 0 fails and also zeroes both outputs.
  EXPECT_FALSE(Regress_Line(0, a, b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST_F(Numeric, RegressSquareFitsParabolas) {
  struct Case {
    const char* what;
    Lines lines;
    bool ok;
    double a, b, c;
  };
  // The fit is y = a*x^2 + b*x + c, needs four point lines and more than one distinct x, and
  // zeroes all three outputs when it fails.
  const Case cases[] = {
      {"y = x^2", {"0 0", "1 1", "2 4", "3 9"}, true, 1, 0, 0},
      {"y = 2x^2 - 3x + 1 with commas", {"-1 6", "0,5 0", "1 0", "2 3", "3 10"}, true, 2, -3, 1},
      {"least squares through noise",
       {"-2 4.1", "-1 0.9", "0 0.1", "1 1.1", "2 3.9"},
       true,
       0.9857142857142857,
       -0.02,
       0.04857142857142857},
      {"three lines", {"0 0", "1 1", "2 4"}, false, 0, 0, 0},
      {"three points among comments", {"0 0", "* c", "1 1", "2 4"}, false, 0, 0, 0},
      {"one x only", {"2 1", "2 2", "2 3", "2 4"}, false, 0, 0, 0},
  };
  for (const Case& k : cases) {
    double a = -1, b = -1, c = -1;
    EXPECT_EQ(Regress_Square(make(k.lines), a, b, c), k.ok) << k.what;
    EXPECT_NEAR(a, k.a, 1e-9) << k.what;
    EXPECT_NEAR(b, k.b, 1e-9) << k.what;
    EXPECT_NEAR(c, k.c, 1e-9) << k.what;
  }
}

TEST_F(Numeric, HugeValuesOverflow) {
  double a = 0, b = 0, c = 0;
  const std::string overflow(engine::msg::kOverflow);
  // 1e400 reads only as an extended value, and 1e200 overflows once it is squared. In the parabola
  // test, 1e100 to the fourth power overflows.
  EXPECT_EQ(errorOf([&] { Regress_Line(make({"1e400 1", "1 2", "2 3"}), a, b); }), overflow);
  EXPECT_EQ(errorOf([&] { Regress_Line(make({"1e200 1", "1 2", "2 3"}), a, b); }), overflow);
  EXPECT_EQ(errorOf([&] {
              Regress_Square(make({"1e100 1", "1 2", "2 3", "3 4"}), a, b, c);
            }),
            overflow);
  // Beyond even the extended range a number is unreadable and counts 0.
  EXPECT_TRUE(Regress_Line(make({"1e99999 0", "1 1", "2 2"}), a, b));
  long double res = 0;
  // The product 1e4000 * 1e4000 overflows even in extended precision.
  EXPECT_EQ(
      errorOf([&] { Get_Value_with_Convolution(0, res, make({"1e4000"}), make({"1e4000"})); }),
      overflow);
}

// ---- convolution ------------------------------------------------------------------------------

TEST_F(Numeric, ConvolutionWindows) {
  const ListId kernel = make({"1", "2", "3"});
  const ListId signal = make({"10", "20", "30"});
  long double res = 0;
  // The kernel is applied reversed. At point 1 with h = 1: k2*s0 + k1*s1 + k0*s2 = 3*10 + 2*20 +
  // 1*30 = 100.
  EXPECT_TRUE(Get_Value_with_Convolution(1, res, signal, kernel, 7));
  EXPECT_EQ(res, 100);  // 3*10 + 2*20 + 1*30
  // A point outside h..size-1-h, or a missing list, returns false and writes the last argument to
  // res.
  for (int point : {0, 2, -1, 3, std::numeric_limits<int>::min()}) {
    res = 0;
    EXPECT_FALSE(Get_Value_with_Convolution(point, res, signal, kernel, 7)) << point;
    EXPECT_EQ(res, 7) << point;
  }
  EXPECT_FALSE(Get_Value_with_Convolution(1, res, 0, kernel, 8));
  EXPECT_EQ(res, 8);
  EXPECT_FALSE(Get_Value_with_Convolution(1, res, signal, 0, 9));
  EXPECT_EQ(res, 9);

  // An even kernel: h = 2 and the window runs from NumPoint - 2 to NumPoint + 1.
  const ListId even = make({"1", "10", "100", "1000"});
  const ListId ramp = make({"1", "2", "3", "4", "5"});
  EXPECT_FALSE(Get_Value_with_Convolution(1, res, ramp, even));
  // With size 5 and h = 2, the only point accepted is 2.
  EXPECT_TRUE(Get_Value_with_Convolution(2, res, ramp, even));
  EXPECT_EQ(res, 1000 * 1 + 100 * 2 + 10 * 3 + 1 * 4);
  EXPECT_FALSE(Get_Value_with_Convolution(3, res, ramp, even));  // 3 > 5 - 1 - 2
  EXPECT_TRUE(Get_Value_with_Convolution(1, res, ramp, make({"1", "-1"})));
  EXPECT_EQ(res, -1 + 2);  // kernel(1) * s(0) + kernel(0) * s(1)
  // Decimal commas and unreadable lines.
  EXPECT_TRUE(Get_Value_with_Convolution(1, res, make({"0,5", "x", "2.5"}), make({"2", "2", "2"})));
  EXPECT_EQ(res, 6);
}

// The list readers give exactly what kvStrToExtended reads, for every form of line.
TEST_F(Numeric, ListValuesReadAsTheLibraryReadsThem) {
  Lines lines = {"0.1",
                 "-0,25",
                 " 7 ",
                 "+3.",
                 ".5",
                 "-.",
                 "1e3",
                 "1,5,",
                 "x",
                 "",
                 "-",
                 "00012",
                 "0.000000000000000000000000000001",
                 "12345678901234567890",
                 "9999999999999999999",
                 "1.5 2",
                 "\t1"};
  // Each random line has an optional minus and up to 12 digits. Three times in four, a point or a
  // comma is inserted at a random position.
  std::mt19937_64 gen(3);
  for (int i = 0; i < 3000; ++i) {
    std::string t = gen() % 3 == 0 ? "-" : "";
    t += std::to_string(gen() % 1000000000000ULL);
    const std::size_t at = gen() % (t.size() + 1);
    if (gen() % 4 != 0) t.insert(at, gen() % 2 ? "." : ",");
    lines.push_back(t);
  }
  const ListId signal = make(lines);
  const ListId kernel = make({"1"});
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    long double res = -1;
    // A one-element kernel has h = 0, so every index is a valid point and res is just that line's
    // value.
    ASSERT_TRUE(Get_Value_with_Convolution(i, res, signal, kernel));
    EXPECT_EQ(res, kvStrToExtended(lines[static_cast<std::size_t>(i)], 0)) << lines[i];
  }
}

TEST_F(Numeric, TreatSignal) {
  const ListId out = make({"old"});
  // Every signal point gives one output line: its convolution, or the default for points at the
  // edges. The result is the number of lines written, and the old contents of the output are
  // dropped.
  EXPECT_EQ(Treat_Signal_with_Convolution(make({"1", "2,5", "-3"}), make({"1"}), out), 3);
  EXPECT_EQ(lines(out), (Lines{"1", "2.5", "-3"}));

  EXPECT_EQ(
      Treat_Signal_with_Convolution(make({"1", "2", "3", "4"}), make({"1", "1", "1"}), out, -1.5L),
      4);
  // With kernel {1,1,1}, points 1 and 2 give 1+2+3 = 6 and 2+3+4 = 9, and the two edges take -1.5.
  EXPECT_EQ(lines(out), (Lines{"-1.5", "6", "9", "-1.5"}));
  EXPECT_EQ(Treat_Signal_with_Convolution(make({"1", "2", "3"}), make({"1", "1"}), out), 3);
  // With no default given, the edges print as 0.
  EXPECT_EQ(lines(out), (Lines{"0", "3", "0"}));
  EXPECT_EQ(Treat_Signal_with_Convolution(make({"0.1"}), make({"3"}), out), 1);
  EXPECT_EQ(lines(out), (Lines{"0.3"}));

  // The output is cleared first, even when nothing is computed.
  EXPECT_EQ(Treat_Signal_with_Convolution(make({}), make({"1"}), out), 0);
  EXPECT_TRUE(lines(out).empty());
  listOf(out)->add("x");
  EXPECT_EQ(Treat_Signal_with_Convolution(0, make({"1"}), out), 0);
  EXPECT_TRUE(lines(out).empty());
  // A missing output list writes nothing and returns 0.
  EXPECT_EQ(Treat_Signal_with_Convolution(make({"1"}), make({"1"}), 0), 0);
  // One list as input and output: cleared before it is read, so nothing is computed.
  const ListId same = make({"1", "2"});
  EXPECT_EQ(Treat_Signal_with_Convolution(same, make({"1"}), same), 0);
}

TEST_F(Numeric, TreatSignalPumpsAndSurvivesItsOutputBeingFreed) {
  const ListId signal = make({"1", "2", "3", "4", "5"});
  const ListId kernel = make({"1"});
  const ListId out = HandleTable::instance().add(std::make_unique<LineList>());
  int pumps = 0;
  // The pump runs inside the routine. Once the second call frees the output, the routine returns 2
  // and calls the pump no more.
  setMessagePump([&] {
    if (++pumps == 2) HandleTable::instance().release(out);
  });
  EXPECT_EQ(Treat_Signal_with_Convolution(signal, kernel, out), 2);
  EXPECT_EQ(pumps, 2);

  // An event that frees an input changes nothing: the inputs were read.
  const ListId in2 = HandleTable::instance().add(std::make_unique<LineList>(Lines{"1", "2"}));
  const ListId out2 = make({});
  setMessagePump([&] { HandleTable::instance().release(in2); });
  EXPECT_EQ(Treat_Signal_with_Convolution(in2, kernel, out2), 2);
  EXPECT_EQ(lines(out2), (Lines{"1", "2"}));
}

// ---- random numbers ---------------------------------------------------------------------------

struct Moments {
  double mean = 0;
  double variance = 0;
  double fourth = 0;  // the fourth central moment
};

Moments momentsOf(const std::function<long double()>& draw, int n) {
  std::vector<double> xs(static_cast<std::size_t>(n));
  double sum = 0;
  // Every draw is kept so that the central moments can be taken around the finished mean.
  for (double& x : xs) sum += x = static_cast<double>(draw());
  Moments m;
  m.mean = sum / n;
  for (double x : xs) {
    const double d = x - m.mean;
    m.variance += d * d;
    m.fourth += d * d * d * d;
  }
  // The variance divides by n-1, the fourth moment by n.
  m.variance /= n - 1;
  m.fourth /= n;
  return m;
}

// The variance of the fixed-tn draws: the draws' chances form a martingale, so the mean is
// ns * p, and with c = 1 / (tn - 1) the second moment of the chance follows
// E[p'^2] = (1 - c^2) E[p^2] + c^2 p0 and every later draw covaries with draw i by
// (1 + c) E[p_i^2] - c p0 - p0^2.
double gipgeoVariance(double tn, int ns, double p0) {
  // The chance starts at p0, so its second moment starts at p0^2. The loop adds twice the
  // covariance of draw i with each of its ns-1-i later draws, then moves the second moment one
  // draw on. For tn = 50, c = 1/49.
  const double c = 1 / (tn - 1);
  double second = p0 * p0;
  double var = ns * p0 * (1 - p0);
  for (int i = 0; i < ns; ++i) {
    var += 2.0 * (ns - 1 - i) * ((1 + c) * second - c * p0 - p0 * p0);
    second = (1 - c * c) * second + c * c * p0;
  }
  return var;
}

TEST_F(Numeric, DrawsFollowTheirDistributions) {
  constexpr int kDraws = 100000;
  const double ln2 = std::log(2.0);
  struct Case {
    const char* what;
    std::function<long double()> draw;
    double mean;
    double variance;
  };
  const Case cases[] = {
      {"Gauss(3, 2)", [] { return RandomGauss(3, 2); }, 3, 4},
      {"Exponent(2)", [] { return RandomExponent(2); }, 2, 4},
      {"Gamma(3, 2)", [] { return RandomGamma(3, 2); }, 1.5, 0.75},
      {"Gamma(2.6, 1): Round(k) = 3", [] { return RandomGamma(2.6L, 1); }, 3, 3},
      {"Pascal(4, 0.5)", [] { return RandomPascal(4, 0.5L); }, 4 / ln2, 4 / (ln2 * ln2)},
      {"Binom(10, 0.3)", [] { return RandomBinom(10, 0.3L); }, 3, 2.1},
      {"Gipgeo(50, 20, 0.4)", [] { return RandomGipgeo(50, 20, 0.4L); }, 8,
       gipgeoVariance(50, 20, 0.4)},
  };
  // RandSeed() gives the shared seed by reference. Setting it makes every draw below repeat
  // exactly.
  RandSeed() = 20261216;
  for (const Case& c : cases) {
    const Moments m = momentsOf(c.draw, kDraws);
    const double seMean = std::sqrt(c.variance / kDraws);
    // This is the standard error of a sample variance, taken from the measured fourth moment. A
    // band of five standard errors is wide enough for a fixed sample.
    const double seVariance = std::sqrt((m.fourth - m.variance * m.variance) / kDraws);
    EXPECT_NEAR(m.mean, c.mean, 5 * seMean) << c.what;
    EXPECT_NEAR(m.variance, c.variance, 5 * seVariance) << c.what;
  }
}

TEST_F(Numeric, OutcomesNoDrawChanges) {
  RandSeed() = 12345;
  struct Case {
    const char* what;
    std::function<long double()> draw;
    long double want;
  };
  // These inputs fix the outcome whatever is drawn. A count is rounded half to even, so 2.5 gives
  // 2 and 3.5 gives 4. A chance above 1 gives every trial and a negative chance gives none, and
  // shapes that round to 0 give 0.
  const Case cases[] = {
      {"Binom(0, 0.5)", [] { return RandomBinom(0, 0.5L); }, 0},
      {"Gamma(0.4, 1)", [] { return RandomGamma(0.4L, 1); }, 0},
      {"Gamma(-3, 1)", [] { return RandomGamma(-3, 1); }, 0},
      {"Pascal(0.5, 0.5): Round(0.5) = 0", [] { return RandomPascal(0.5L, 0.5L); }, 0},
      {"Binom(2.5, 1): Round(2.5) = 2", [] { return RandomBinom(2.5L, 1); }, 2},
      {"Binom(3.5, 1): Round(3.5) = 4", [] { return RandomBinom(3.5L, 1); }, 4},
      {"Binom(7, 1.5)", [] { return RandomBinom(7, 1.5L); }, 7},
      {"Binom(7, -0.1)", [] { return RandomBinom(7, -0.1L); }, 0},
      {"Binom(-4, 1)", [] { return RandomBinom(-4, 1); }, 0},
      {"Gipgeo(10, 0, 0.5)", [] { return RandomGipgeo(10, 0, 0.5L); }, 0},
      {"Gipgeo(10, -2, 0.5)", [] { return RandomGipgeo(10, -2, 0.5L); }, 0},
      {"Gipgeo(10, 5, 1): p stays 1", [] { return RandomGipgeo(10, 5, 1); }, 5},
      {"Gipgeo(10, 5, -0.1): p falls", [] { return RandomGipgeo(10, 5, -0.1L); }, 0},
      {"Gipgeo(10, 4, 1.5): p leaves 0..1", [] { return RandomGipgeo(10, 4, 1.5L); }, 4},
      {"Gipgeo(1, 1, 0.5): no second draw", [] { return RandomGipgeo(1, 1, 1); }, 1},
      {"Exponent(0)", [] { return RandomExponent(0); }, 0},
      {"Gauss(5, 0)", [] { return RandomGauss(5, 0); }, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.draw(), c.want) << c.what;
  // The zero from a zero shape is +0, not -0.
  EXPECT_FALSE(std::signbit(RandomGamma(0, 1)));
}

TEST_F(Numeric, DrawFaults) {
  const std::string zero(engine::msg::kZeroDivide);
  const std::string invalid(engine::msg::kInvalidOp);
  struct Case {
    const char* what;
    std::function<void()> call;
    const std::string& error;
  };
  // The cases separate a zero divisor (a scale of 0, or a chance of 1 or 0 reaching a logarithm)
  // from an invalid operation (both values 0, a negative chance, or a count too large).
  const Case cases[] = {
      {"Gamma(3, 0)", [] { RandomGamma(3, 0); }, zero},
      {"Gamma(0, 0)", [] { RandomGamma(0, 0); }, invalid},
      {"Pascal(3, 1)", [] { RandomPascal(3, 1); }, zero},
      {"Pascal(0, 1)", [] { RandomPascal(0, 1); }, invalid},
      {"Pascal(3, 0): ln 0", [] { RandomPascal(3, 0); }, zero},
      {"Pascal(3, -2)", [] { RandomPascal(3, -2); }, invalid},
      {"Gipgeo(1, 2, 0.5)", [] { RandomGipgeo(1, 2, 0.5L); }, zero},
      {"Binom(1e30, 0.5)", [] { RandomBinom(1e30L, 0.5L); }, invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.error) << c.what;
  EXPECT_EQ(errorOf([] { Interpol_Line(0, 0, 1, 1e4000L, 1e4000L); }),
            std::string(engine::msg::kOverflow));
}

// Long products no longer underflow, and a draw of exactly 0 is drawn again before a logarithm.
TEST_F(Numeric, LogarithmsOfDraws) {
  RandSeed() = 99;
  const long double g = RandomGamma(2000, 1);
  // Gamma(2000, 1) has standard deviation of about 44.7, so 1700..2300 is more than six deviations
  // wide.
  EXPECT_GT(g, 1700);
  EXPECT_LT(g, 2300);
  // The mean of Pascal(2000, 0.5) is 2000/ln 2, about 2885.
  EXPECT_GT(RandomPascal(2000, 0.5L), 2000);

  // The seed whose next draw is exactly 0: s * 134775813 + 1 = 0 (mod 2^32).
  std::uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2 - 134775813u * inverse;  // Newton on 2-adic digits
  ASSERT_EQ(inverse * 134775813u, 1u);
  // Since inverse * multiplier = 1, the seed -inverse gives -1 + 1 = 0 modulo 2^32.
  const std::uint32_t zeroSeed = 0u - inverse;
  RandSeed() = zeroSeed;
  EXPECT_EQ(NextRandom(), 0.0);
  for (const auto& draw : std::vector<std::function<long double()>>{
           [] { return RandomExponent(1); }, [] { return RandomGamma(1, 1); },
           [] { return RandomPascal(1, 0.5L); }}) {
    // The seed is reset before each draw so that each one meets the zero first. A finite positive
    // result shows the zero was drawn again rather than passed to a logarithm.
    RandSeed() = zeroSeed;
    const long double v = draw();
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 0);
  }
}

}  // namespace
}  // namespace kv::lib
