#include "engine/stdlib/format.h"

#include <gtest/gtest.h>

#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

std::string fmt(std::string_view f, std::vector<Variant> args) {
  return formatVariants(f, Variant::arrayOf(std::move(args)));
}

std::string errorOf(std::string_view f, std::vector<Variant> args) {
  try {
    fmt(f, std::move(args));
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "";
}

TEST(Format, Conversions) {
  struct Case {
    const char* format;
    std::vector<Variant> args;
    const char* want;
  };
  const Case cases[] = {
      {"%d %d", {5}, "5 0"},  // a missing argument reads as 0
      {"x=%d", {12}, "x=12"},
      {"%3d|%-3d|", {7, 7}, "  7|7  |"},
      {"%.3d", {-7}, "-007"},
      {"%u", {-1}, "4294967295"},
      {"%x %.4X", {255, 10}, "FF 000A"},
      {"%p", {255}, "000000FF"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.00012345}, "-1.23E-004"},
      {"%f|%.0f|%.3f", {2.5, 2.5, -0.0005}, "2.50|3|-0.001"},
      {"%g|%g|%.3g", {0.5, 1e20, 12345.0}, "0.5|1E20|1.23E4"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%m", {-1234.5}, "-$1,234.50"},
      {"%s-%s", {"a", Variant::fromOleStr("b")}, "a-b"},
      {"%.2s|%5s|%-5s|", {"abcdef", "ab", "ab"}, "ab|   ab|ab   |"},
      {"%2:s %1:s %0:s", {"1st", "2nd", "3rd"}, "3rd 2nd 1st"},
      {"%d %d %0:d %d", {10, 20}, "10 20 10 20"},
      {"%*d|%.*f", {4, 7, 1, 2.25}, "   7|2.3"},
      {"%D %S", {3, "t"}, "3 t"},
      {"100%%", {}, "100%"},
      {"%f", {Variant::fromCurrency(1.5)}, "1.50"},
      {"%f", {Variant::fromDate(2.0)}, "2.00"},
      {"%d", {Variant::null()}, "0"},  // null and empty elements read as 0
      {"%d", {Variant::fromInt64(std::int64_t{1} << 40)}, "1099511627776"},
      {"no args", {}, "no args"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt(c.format, c.args), c.want) << c.format;
  // Texts are not cut at 255 characters.
  EXPECT_EQ(fmt("%s", {std::string(300, 'q')}).size(), 300u);
  // A value that is no array is one argument; empty gives none.
  EXPECT_EQ(formatVariants("%d", Variant(4)), "4");
  EXPECT_EQ(formatVariants("%d", Variant()), "0");
}

TEST(Format, ErrorsNameTheFormat) {
  struct Case {
    const char* format;
    std::vector<Variant> args;
  };
  const Case cases[] = {
      {"%s", {1.5}}, {"%d", {1.5}},     {"%d", {"7"}},  {"%s", {}},
      {"%f", {1}},   {"%d", {true}},    {"%q", {1}},    {"%", {}},
      {"%5", {1}},   {"%*d", {"x", 1}}, {"%33:d", {1}}, {"%99999999d", {1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf(c.format, c.args),
              std::string("Format '") + c.format + "' invalid or incompatible with argument")
        << c.format;
  // Arguments past the table of 32 exist when the array holds them.
  std::vector<Variant> many(40, Variant(1));
  many[39] = Variant(9);
  EXPECT_EQ(fmt("%39:d", many), "9");
}

TEST(FormatFloat, Pictures) {
  struct Case {
    const char* format;
    double value;
    const char* want;
  };
  const Case cases[] = {
      {"0.00", 1234.567, "1234.57"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", 999, "999"},
      {"#,##0", 1000, "1,000"},
      {"0.##", 1, "1"},
      {"0.##", 1.5, "1.5"},
      {"#.##", 0.5, ".5"},
      {"#.##", 0, ""},
      {"000", 7, "007"},
      {"#", 12345, "12345"},
      {"00-00", 1234, "12-34"},
      {"0.0", 0.25, "0.3"},  // halves round away from zero
      {"0.0", -0.25, "-0.3"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00e-00", 1234.5, "1.23e03"},
      {"0.00E-00", 0.0012345, "1.23E-03"},
      {"00.0E+0", 1234.5, "12.3E+2"},
      {"0.0;(0.0)", -2.5, "(2.5)"},
      {"0.0;(0.0);'zero'", 0, "zero"},
      {"0.0;;'zero'", -2.5, "-2.5"},        // empty negative section: the first with a minus
      {"0.0;(0.0);'zero'", -0.01, "zero"},  // rounds to zero
      {"0.0", -0.01, "0.0"},
      {"'$'#,##0.00", 1234.5, "$1,234.50"},
      {"\"n=\"0", 5, "n=5"},
      {"0 %", 50, "50 %"},
      {"", 2.5, "2.5"},
      {"0.000", 1e20, "100000000000000000000.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFloat(c.format, c.value), c.want) << c.format;
  FormatSettings comma = FormatSettings::fixed();
  comma.decimalSeparator = ',';
  comma.thousandSeparator = ' ';
  EXPECT_EQ(formatFloat("#,##0.00", 1234.5, comma), "1 234,50");
}

TEST(FormatMaskText, Masks) {
  struct Case {
    const char* mask;
    const char* value;
    const char* want;
  };
  const Case cases[] = {
      {"000-0000;0;_", "5551234", "555-1234"},
      {"000-0000;1;_", "555-1234", "555-1234"},
      {"000-0000", "5551234", "555-1234"},  // literals saved by default; none in the value
      {"(999) 000-0000;0;_", "555", "(555)    -    "},
      {"!999;0;_", "5", "  5"},
      {">LL<ll;0", "abCD", "ABcd"},
      {">L<>l;0", "ab", "Ab"},
      {"\\A00;0", "12", "A12"},
      {"00:00;0", "1230", "12:30"},
      {"00/00/0000;0", "01022024", "01.02.2024"},
      {"", "abc", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(formatMaskText(c.mask, c.value), c.want) << c.mask;
}

}  // namespace
}  // namespace kv::engine
