/*
 * Checks the text that formatVariants, formatFloat and formatMaskText produce against fixed
 * expected strings, each test a table of format, arguments and wanted text. fmt packs an argument
 * list into one array Variant. errorOf and outcome catch ScriptError, so error cases can sit in
 * the same tables as texts. The conversion cases run under formatSettings(), and their expected
 * texts show '.' for decimals, ',' for thousands and '$' for currency. The locale tests start from
 * FormatSettings::fixed() and change single fields.
 */
#include "engine/stdlib/format.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

// The ends of the 64-bit and double ranges, with infinity and NaN, for the cases where a
// conversion changes its form at a limit.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDoubleMax = std::numeric_limits<double>::max();

// Wraps the list into one array Variant, so each element is one argument in order and index 0 is
// the first.
std::string fmt(std::string_view f, std::vector<Variant> args) {
  return formatVariants(f, Variant::arrayOf(std::move(args)));
}

// Returns an empty string when nothing is raised, which never equals the wanted message, so such a
// case fails.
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
  // '%u' with -1 reads the value as 32 bits unsigned, 2^32 - 1 = 4294967295. '%.3e' counts
  // significant digits, so three. '%*d|%.*f' takes width 4 for 7 and precision 1 for 2.25, which
  // rounds away from zero to 2.3. After '%0:d' the next plain '%d' reads index 1 again.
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
  // An empty Variant is no argument at all, so '%d' reads the missing argument as 0.
  EXPECT_EQ(formatVariants("%d", Variant()), "0");
}

TEST(Format, ErrorsNameTheFormat) {
  struct Case {
    const char* format;
    std::vector<Variant> args;
  };
  // Each case fails the whole call. The causes are a wrong kind for the conversion ('%d' with a
  // text or a Boolean), a cut-off picture ('%', '%5'), an unknown letter, an index past 31 with no
  // such element, or a width too large.
  const Case cases[] = {
      {"%s", {1.5}}, {"%d", {1.5}},     {"%d", {"7"}},  {"%s", {}},
      {"%f", {1}},   {"%d", {true}},    {"%q", {1}},    {"%", {}},
      {"%5", {1}},   {"%*d", {"x", 1}}, {"%33:d", {1}}, {"%99999999d", {1}},
  };
  // The message quotes the whole format given, not only the failing specifier, as the
  // multi-specifier cases in the next test also show.
  for (const Case& c : cases)
    EXPECT_EQ(errorOf(c.format, c.args),
              std::string("Format '") + c.format + "' invalid or incompatible with argument")
        << c.format;
  // Arguments past the table of 32 exist when the array holds them.
  std::vector<Variant> many(40, Variant(1));
  // '%33:d' fails with one element, yet '%39:d' works here: an index past 31 fails only when the
  // array has no element there.
  many[39] = Variant(9);
  EXPECT_EQ(fmt("%39:d", many), "9");
}

// Format's text, or "error: " and the message it raises.
std::string outcome(std::string_view f, std::vector<Variant> args,
                    const FormatSettings& fs = formatSettings()) {
  // The settings default to formatSettings(). An error becomes 'error: ' and its message, so
  // errors and texts compare in one table.
  try {
    return formatVariants(f, Variant::arrayOf(std::move(args)), fs);
  } catch (const ScriptError& e) {
    return std::string("error: ") + e.what();
  }
}

struct OutcomeCase {
  const char* format;
  std::vector<Variant> args;
  std::string want;
};

// Every conversion with widths, precisions, '*', index specifiers and the errors, each as
// Format has always written it.
TEST(Format, EveryConversionKeepsItsText) {
  // '%.5d' with -42 pads only the digits, giving -00042. '%u' with -2^40 uses 64 bits: 2^64 - 2^40
  // = 18446742974197923840. Precisions past 15 for '%e' and '%g' and past 18 for '%f' are capped.
  // '%.2f' of 1.005 gives 1.00 because the stored double lies just below the half. Values of 1e15
  // and up switch '%f', '%n' and '%m' to exponent form, while 999999999999999.9 stays fixed and
  // rounds to 16 digits. '%d %31:d %d' fails because its last '%d' reads index 32.
  const OutcomeCase cases[] = {
      // %d: zero and signs, the 32- and 64-bit ends, every integer kind of element.
      {"%d|%d|%d", {0, -1, 1}, "0|-1|1"},
      {"%d %d",
       {2147483647, Variant(std::numeric_limits<std::int32_t>::min())},
       "2147483647 -2147483648"},
      {"%d|%d",
       {Variant::fromInt64(kMin64), Variant::fromInt64(kMax64)},
       "-9223372036854775808|9223372036854775807"},
      {"%d", {Variant::fromInt64(-(std::int64_t{1} << 40))}, "-1099511627776"},
      {"%d|%d|%d|%d|%d",
       {Variant::fromSmallint(-5), Variant::fromByte(200), Variant::fromWord(65535),
        Variant::fromLongWord(4294967295u), Variant::fromShortInt(-8)},
       "-5|200|65535|4294967295|-8"},
      {"%d|%d|%d", {Variant(), Variant::null(), Variant::fromError(5)}, "0|0|0"},
      {"%5d|%-5d|%1d|%05d|", {42, 42, 42, 42}, "   42|42   |42|   42|"},
      {"%.0d|%.1d|%.5d|%.5d|%8.5d|%-8.5d|%3.1d",
       {0, 0, 42, -42, -42, -42, 12345},
       "0|0|00042|-00042|  -00042|-00042  |12345"},
      // %u, %x, %p: 32 bits for a value within them, 64 otherwise.
      {"%u|%u|%u|%u",
       {0, -1, Variant(std::numeric_limits<std::int32_t>::min()),
        Variant::fromInt64(-(std::int64_t{1} << 40))},
       "0|4294967295|2147483648|18446742974197923840"},
      {"%u|%.12u|%12u|%-4u|",
       {Variant::fromInt64(std::int64_t{1} << 40), 7, 7, 7},
       "1099511627776|000000000007|           7|7   |"},
      {"%x|%X|%x|%x|%x",
       {0, 255, -1, Variant::fromInt64(-(std::int64_t{1} << 40)), Variant::fromInt64(kMin64)},
       "0|FF|FFFFFFFF|FFFFFF0000000000|8000000000000000"},
      {"%.10x|%-6x|%6x|", {48879, 48879, 48879}, "000000BEEF|BEEF  |  BEEF|"},
      {"%p|%p|%p|%10p|%.2p|%-10p|",
       {0, -1, Variant::fromInt64(std::int64_t{1} << 40), 255, 255, 255},
       "00000000|FFFFFFFF|10000000000|  000000FF|000000FF|000000FF  |"},
      // %e.
      {"%e|%e|%e",
       {0.0, -0.0, 1.0},
       "0.00000000000000E+000|0.00000000000000E+000|1.00000000000000E+000"},
      {"%e|%e|%E",
       {1234.5, -1234.5, 1e-5},
       "1.23450000000000E+003|-1.23450000000000E+003|1.00000000000000E-005"},
      {"%.0e|%.1e|%.2e|%.15e|%.16e|%.20e",
       {2.5, 2.5, 0.125, 1 / 3.0, 1 / 3.0, 1 / 3.0},
       "3E+000|3E+000|1.3E-001|3.33333333333333E-001|3.33333333333333E-001|3.33333333333333E-001"},
      {"%.3e|%.3e|%.3e", {9.9995, 99950.0, -0.00099995}, "1.00E+001|1.00E+005|-1.00E-003"},
      {"%e|%e|%e|%e",
       {1e300, 1e-300, 5e-324, kDoubleMax},
       "1.00000000000000E+300|1.00000000000000E-300|4.94065645841247E-324|1.79769313486232E+308"},
      {"%e|%e|%e", {kInf, -kInf, kNaN}, "INF|-INF|NAN"},
      {"%12.3e|%-12.3e|%3.3e", {1.5, 1.5, 1.5}, "   1.50E+000|1.50E+000   |1.50E+000"},
      {"%e|%e|%e",
       {Variant::fromCurrency(1.5), Variant::fromDate(45000.5), Variant::fromSingle(0.1f)},
       "1.50000000000000E+000|4.50005000000000E+004|1.00000001490116E-001"},
      // %f: halves away from zero, negative zero and values that round to zero, the 15 digits.
      {"%f|%f|%f|%F", {0.0, -0.0, 1.0, 2.0}, "0.00|0.00|1.00|2.00"},
      {"%.0f|%.0f|%.0f|%.0f|%.0f|%.0f",
       {0.5, 1.5, 2.5, -2.5, -0.5, 0.49999999999999994},
       "1|2|3|-3|-1|0"},
      {"%.2f|%.2f|%.2f|%.2f|%.2f",
       {0.125, 1.005, 2.675, -0.125, 999.995},
       "0.13|1.00|2.67|-0.13|1000.00"},
      {"%.3f|%.3f|%.3f|%.3f|%.3f",
       {-0.0005, -0.0004, 0.0005, 1e-10, -1e-10},
       "-0.001|0.000|0.001|0.000|0.000"},
      {"%.3f|%.3f|%.3f|%.3f",
       {1 / 7.0, 100000 / 7.0, -100000 / 7.0, 0.9999},
       "0.143|14285.714|-14285.714|1.000"},
      {"%.3f|%.3f|%.3f|%.3f", {9.9995, 9.9994999, 0.0015, 1.0005}, "9.999|9.999|0.002|1.000"},
      {"%.3f|%.3f|%.3f",
       {123456789012.3456, 1234567890123.4567, 123456789012345.678},
       "123456789012.346|1234567890123.460|123456789012346.000"},
      {"%f|%f|%f|%f|%f",
       {1e15, 999999999999999.0, 999999999999999.9, 1e16, 1e20},
       "1.00000000000000E+15|999999999999999.00|1000000000000000.00|1.00000000000000E+16|1."
       "00000000000000E+20"},
      {"%f|%f|%.0f",
       {1e300, -1e300, 123456789012345680000.0},
       "1.00000000000000E+300|-1.00000000000000E+300|1.23456789012346E+20"},
      {"%f|%f|%f|%.3f", {kInf, -kInf, kNaN, -kInf}, "INF|-INF|NAN|-INF"},
      {"%.18f|%.19f|%.30f|%.18f|%.18f",
       {0.1, 0.1, 0.1, 1e-5, 123.456},
       "0.100000000000000000|0.100000000000000000|0.100000000000000000|0.000010000000000000|123."
       "456000000000000000"},
      {"%f|%.15f|%.15f|%.18f",
       {5e-324, 5e-324, 1e-300, 2.2250738585072014e-308},
       "0.00|0.000000000000000|0.000000000000000|0.000000000000000000"},
      {"%10.3f|%-10.3f|%3.3f|%1.0f|",
       {-3.14159, -3.14159, -3.14159, 7.0},
       "    -3.142|-3.142    |-3.142|7|"},
      {"%.1f|%.7f", {Variant::fromSingle(0.1f), Variant::fromSingle(0.1f)}, "0.1|0.1000000"},
      {"%f|%.4f|%f",
       {Variant::fromCurrencyScaled(kMin64), Variant::fromCurrencyScaled(-5),
        Variant::fromDate(45000.75)},
       "-922337203685478.00|-0.0005|45000.75"},
      {"%.0f|%.0f|%.0f|%.1f",
       {4503599627370495.5, 4503599627370497.0, 9007199254740993.0, 0.05},
       "4.50359962737050E+15|4.50359962737050E+15|9.00719925474099E+15|0.1"},
      {"%.2f|%.2f|%.2f|%.5f",
       {1e-2, 5e-3, 4.999999999999999e-3, 1.234565},
       "0.01|0.01|0.00|1.23456"},
      // %g: the shorter of fixed and exponent form, 15 digits.
      {"%g|%g|%g|%g|%G", {0.0, -0.0, 0.5, 1e20, -2.5}, "0|0|0.5|1E20|-2.5"},
      {"%g|%g|%g|%g",
       {1e15, 1e14, 123456789012345678.0, 123456789012345.0},
       "1E15|100000000000000|1.23456789012346E17|123456789012345"},
      {"%g|%g|%g|%g|%g",
       {0.0001, 0.00001, 1 / 3.0, 2 / 3.0, 0.1 + 0.2},
       "0.0001|1E-5|0.333333333333333|0.666666666666667|0.3"},
      {"%.0g|%.1g|%.3g|%.20g|%.15g|%.16g",
       {12345.0, 12345.0, 12345.0, 1 / 3.0, 1 / 3.0, 1 / 3.0},
       "1E4|1E4|1.23E4|0.333333333333333|0.333333333333333|0.333333333333333"},
      {"%g|%g|%g", {kInf, -kInf, kNaN}, "INF|-INF|NAN"},
      {"%g|%g|%g",
       {5e-324, kDoubleMax, -1.5e-7},
       "4.94065645841247E-324|1.79769313486232E308|-1.5E-7"},
      {"%10g|%-10g|%.3g", {2.5, 2.5, 9.9995}, "       2.5|2.5       |10"},
      {"%g|%g|%g",
       {999999999999999.4, 999999999999999.5, 0.00009999999999999999},
       "999999999999999|1E15|0.0001"},
      // %n and %m: thousands, the currency layout.
      {"%n|%n|%n|%n|%N",
       {1234567.891, -1234567.891, 0.0, -0.0, 1.0},
       "1,234,567.89|-1,234,567.89|0.00|0.00|1.00"},
      {"%.0n|%.3n|%n|%n", {999.5, 999.9995, 999.995, -0.004}, "1,000|1,000.000|1,000.00|0.00"},
      {"%n|%n|%n",
       {1e15, 123456789012345.0, 123.0},
       "1.00000000000000E+15|123,456,789,012,345.00|123.00"},
      {"%n|%n|%n", {1e20, kInf, kNaN}, "1.00000000000000E+20|INF|NAN"},
      {"%15.1n|%-15.1n|", {-1234.56, -1234.56}, "       -1,234.6|-1,234.6       |"},
      {"%m|%m|%m|%m|%M",
       {-1234.5, 1234.5, 0.0, -0.0, 1.0},
       "-$1,234.50|$1,234.50|$0.00|$0.00|$1.00"},
      {"%.0m|%.3m|%m|%m",
       {1234.5, 1234.5, 1e16, -0.001},
       "$1,235|$1,234.500|1.00000000000000E+16|$0.00"},
      {"%m|%m|%15m|%-15m|", {kInf, kNaN, -7.25, -7.25}, "INF|NAN|         -$7.25|-$7.25         |"},
      // %s: texts whole, code page 1251 bytes as they are.
      {"%s|%s|%s|%S", {"", "abc", Variant::fromOleStr("ole"), "up"}, "|abc|ole|up"},
      {"%.0s|%.2s|%.10s|%5s|%-5s|%2s|",
       {"abc", "abc", "abc", "abc", "abc", "abc"},
       "|ab|abc|  abc|abc  |abc|"},
      {"%s|%3s|%.2s",
       {"\xC0\xE1\xE2\xFF", "\xE0", "\xC0\xE1\xE2"},
       "\xC0\xE1\xE2\xFF|  \xE0|\xC0\xE1"},
      {"[%s]", {std::string("a\0b", 3)}, std::string("[a\0b]", 5)},
      // Index specifiers and '*'.
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%0:d %0:d %d %d", {1, 2}, "1 1 2 0"},
      {"%2:d|%31:d|%5:d", {1}, "0|0|0"},
      {"%*:d|%1:*d|%-*d|%*d|", {1, 5, 6, 4, 3, -5, 3}, "5|    6|3   |3|"},
      {"%*.*f|%.*s|%.*f|%*.*d",
       {8, 2, 3.14159, 2, "abcdef", -1, 2.5, 6, 4, 7},
       "    3.14|ab|3|  0007"},
      {"%1:-5d|%0:5s|", {"x", 9}, "9    |    x|"},
      // Plain text and '%%'.
      {"%%|%%%d|a%%b|100%%", {7}, "%|%7|a%b|100%"},
      {"", {}, ""},
      {"no arguments", {}, "no arguments"},
      {"%d: %.3f %s", {100000, 100000 / 7.0, "x"}, "100000: 14285.714 x"},
      {"%s%s%s%s%s%s%s%s%s%s",
       {"0123456789", "0123456789", "0123456789", "0123456789", "0123456789", "0123456789",
        "0123456789", "0123456789", "0123456789", "0123456789"},
       "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "123456789"},
      // Bad pictures and wrong kinds of argument.
      {"%", {}, "error: Format '%' invalid or incompatible with argument"},
      {"%5", {1}, "error: Format '%5' invalid or incompatible with argument"},
      {"%-", {1}, "error: Format '%-' invalid or incompatible with argument"},
      {"%.", {1}, "error: Format '%.' invalid or incompatible with argument"},
      {"%1:", {1}, "error: Format '%1:' invalid or incompatible with argument"},
      {"%1:-", {1}, "error: Format '%1:-' invalid or incompatible with argument"},
      {"abc%", {}, "error: Format 'abc%' invalid or incompatible with argument"},
      {"%q", {1}, "error: Format '%q' invalid or incompatible with argument"},
      {"%5%", {}, "error: Format '%5%' invalid or incompatible with argument"},
      {"%-%", {}, "error: Format '%-%' invalid or incompatible with argument"},
      {"%s", {1.5}, "error: Format '%s' invalid or incompatible with argument"},
      {"%s", {1}, "error: Format '%s' invalid or incompatible with argument"},
      {"%s", {true}, "error: Format '%s' invalid or incompatible with argument"},
      {"%d", {1.5}, "error: Format '%d' invalid or incompatible with argument"},
      {"%d", {"7"}, "error: Format '%d' invalid or incompatible with argument"},
      {"%d", {true}, "error: Format '%d' invalid or incompatible with argument"},
      {"%f", {1}, "error: Format '%f' invalid or incompatible with argument"},
      {"%e", {"x"}, "error: Format '%e' invalid or incompatible with argument"},
      {"%g", {true}, "error: Format '%g' invalid or incompatible with argument"},
      {"%n", {1}, "error: Format '%n' invalid or incompatible with argument"},
      {"%m", {"1"}, "error: Format '%m' invalid or incompatible with argument"},
      {"%x", {2.0}, "error: Format '%x' invalid or incompatible with argument"},
      {"%p", {"a"}, "error: Format '%p' invalid or incompatible with argument"},
      {"%u",
       {Variant::fromCurrency(1)},
       "error: Format '%u' invalid or incompatible with argument"},
      {"%d", {Variant::fromDate(1)}, "error: Format '%d' invalid or incompatible with argument"},
      {"%*d", {"x", 1}, "error: Format '%*d' invalid or incompatible with argument"},
      {"%.*f", {1.5, 2.0}, "error: Format '%.*f' invalid or incompatible with argument"},
      {"%*:d", {true, 1}, "error: Format '%*:d' invalid or incompatible with argument"},
      {"%32:d", {}, "error: Format '%32:d' invalid or incompatible with argument"},
      {"%33:d", {1}, "error: Format '%33:d' invalid or incompatible with argument"},
      {"%d %31:d %d", {1}, "error: Format '%d %31:d %d' invalid or incompatible with argument"},
      {"%99999999d", {1}, "error: Format '%99999999d' invalid or incompatible with argument"},
      {"%.99999999f", {1.0}, "error: Format '%.99999999f' invalid or incompatible with argument"},
      {"%*d", {2000000, 1}, "error: Format '%*d' invalid or incompatible with argument"},
      {"%.*f", {2000000, 1.0}, "error: Format '%.*f' invalid or incompatible with argument"},
      {"%2147483648d", {1}, "error: Format '%2147483648d' invalid or incompatible with argument"},
      {"ok %d then %s",
       {1, 2},
       "error: Format 'ok %d then %s' invalid or incompatible with argument"},
  };
  // In '%*:d|%1:*d|%-*d|%*d|' each star reads the next argument. The first star reads 1 as the
  // index, so '5' is written. '%1:' makes 5 the width for 6. Then 4 left-justifies 3, and width -5
  // writes 3 unpadded. In '%.*f' a precision of -1 acts like 0, so 2.5 becomes 3.
  for (const OutcomeCase& c : cases) {
    const std::string got = outcome(c.format, c.args);
    EXPECT_EQ(got, c.want) << c.format;
  }
}

// The locale's decimal and thousand separators and its currency layouts.
TEST(Format, LocaleSeparatorsAndCurrencyLayouts) {
  // Settings with comma decimals, space thousands, a two-byte currency text, positive layout 3,
  // negative layout 8 and three currency decimals. Under them, '%m' of -1234.5 becomes '-1
  // 234,500', a space and the currency text.
  FormatSettings comma = FormatSettings::fixed();
  comma.decimalSeparator = ',';
  comma.thousandSeparator = ' ';
  comma.currencyString = "\xF0.";
  comma.currencyFormat = 3;
  comma.negCurrFormat = 8;
  comma.currencyDecimals = 3;
  // '%g' of 1e20 stays '1E20' with no separator inside, and '%.0m' of -7.5 rounds away from zero
  // to -8.
  const OutcomeCase cases[] = {
      {"%f|%.3f|%e|%g|%g|%n|%m",
       {-1234.5, 0.0005, 1234.5, 0.25, 1e20, -1234567.891, -1234.5},
       "-1234,50|0,001|1,23450000000000E+003|0,25|1E20|-1 234 567,89|-1 234,500 \xF0."},
      {"%.0n|%n|%.1n|%m|%.0m",
       {999.5, 0.0, 1e20, 0.0, -7.5},
       "1 000|0,00|1,00000000000000E+20|0,000 \xF0.|-8 \xF0."},
  };
  for (const OutcomeCase& c : cases) {
    const std::string got = outcome(c.format, c.args, comma);
    EXPECT_EQ(got, c.want) << c.format;
  }
  // The left half of each pair comes from currencyFormat k % 4 (0 '$1', 1 '1$', 2 '$ 1', 3 '1 $').
  // The right half is negCurrFormat k applied to the same 1,234.50.
  const char* const layouts[16] = {
      "$1,234.50|($1,234.50)",  "1,234.50$|-$1,234.50",   "$ 1,234.50|$-1,234.50",
      "1,234.50 $|$1,234.50-",  "$1,234.50|(1,234.50$)",  "1,234.50$|-1,234.50$",
      "$ 1,234.50|1,234.50-$",  "1,234.50 $|1,234.50$-",  "$1,234.50|-1,234.50 $",
      "1,234.50$|-$ 1,234.50",  "$ 1,234.50|1,234.50 $-", "1,234.50 $|$ 1,234.50-",
      "$1,234.50|$ -1,234.50",  "1,234.50$|1,234.50- $",  "$ 1,234.50|($ 1,234.50)",
      "1,234.50 $|(1,234.50 $)"};
  for (int k = 0; k < 16; ++k) {
    FormatSettings fs = FormatSettings::fixed();
    fs.currencyFormat = k % 4;
    fs.negCurrFormat = k;
    // Formats both signs of one amount, so each run checks one positive and one negative layout.
    const std::string got = outcome("%m|%m", {1234.5, -1234.5}, fs);
    EXPECT_EQ(got, layouts[k]) << k;
  }
}

// formatFloat takes a picture of up to three sections, positive;negative;zero, with quoted
// literals, thousand marks and exponent marks.
TEST(FormatFloat, Pictures) {
  struct Case {
    const char* format;
    double value;
    const char* want;
  };
  // '#' writes no digit for a zero, so '#.##' of 0 is empty and of 0.5 is '.5'. 'E-' writes a sign
  // only for negative exponents, while 'E+' writes both signs. A value that rounds to zero takes
  // the third section and loses its minus sign. An empty picture writes the plain short form.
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
  // Only the separators change: the picture's ',' and '.' stand for them, so 1234.5 comes out with
  // a space and a comma.
  EXPECT_EQ(formatFloat("#,##0.00", 1234.5, comma), "1 234,50");
}

TEST(FormatMaskText, Masks) {
  struct Case {
    const char* mask;
    const char* value;
    const char* want;
  };
  // Masks are picture;literals;blank. With 0 the value holds only the characters to place, and
  // with 1 it already holds the literals. The unfilled places of '(999) 000-0000' come out as
  // spaces, not '_'. '!' right-aligns a short value. '>' and '<' switch case, and '<>' ends the
  // switch. A backslash makes the next character literal. '/' comes out as '.' here. An empty mask
  // gives an empty text.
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
