/*
 * Table-driven tests pin down the string conversion routines. The integer, cardinal and floating
 * readers fall back to the caller's default on any text they cannot take whole. The other routines
 * covered are the real writer in fixed and exponent form, number-text normalising, boolean words,
 * radix and Roman conversions, and name=value splitting. Each table pairs an input with its
 * expected output, and a failing check prints the input. Round-trip loops check that writers and
 * readers agree, and a seeded random loop compares the extended reader bit for bit with strtold.
 */
#include "library/strings/str_convert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "library/base/lib_error.h"

namespace kv::lib {
namespace {

TEST(StrConvertNumbers, IntegerReader) {
  struct Case {
    std::string text;
    int out;
  };
  // No successful case here reads -77, so every row expecting def proves the text was rejected
  // rather than read.
  const int def = -77;
  // Hex comes with a $, 0x or X prefix. Eight hex digits wrap into the signed range ($FFFFFFFF
  // gives -1), while a ninth digit or any decimal outside INT_MIN..INT_MAX falls to the default.
  // Spaces around the number are allowed, but a leading TAB or an inner space is not.
  const Case cases[] = {
      {"$1F", 31},
      {"12 ", 12},
      {" 12", 12},
      {"1.0", def},
      {"0x10", 16},
      {"X10", 16},
      {"0XfF", 255},
      {"-$1", -1},
      {"$FFFFFFFF", -1},
      {"$100000000", def},
      {"2147483647", INT_MAX},
      {"2147483648", def},
      {"-2147483648", INT_MIN},
      {"-2147483649", def},
      {"", def},
      {"+", def},
      {"$", def},
      {"0x", def},
      {"+7", 7},
      {"1 2", def},
      {"\t5", def},
      {"99999999999999999999999", def},
  };
  for (const auto& c : cases) EXPECT_EQ(kvStrToInt(c.text, def), c.out) << c.text;
}

TEST(StrConvertNumbers, CardinalReaderKeepsItsRange) {
  struct Case {
    std::string text;
    std::uint32_t out;
  };
  // No row reads a 9 on success, so each 9 marks a rejection: the whole 32-bit range is accepted,
  // while a minus sign or a 33rd bit is refused.
  const std::uint32_t def = 9;
  const Case cases[] = {
      {"4294967295", 4294967295u},
      {"4294967296", def},
      {"-1", def},
      {"$FFFFFFFF", 4294967295u},
      {"0", 0},
      {"x", def},
      {"", def},
      {"99999999999999999999", def},
  };
  for (const auto& c : cases) EXPECT_EQ(kvStrToCardinal(c.text, def), c.out) << c.text;
}

TEST(StrConvertNumbers, FloatingReaders) {
  struct Case {
    std::string text;
    double out;
  };
  const double def = 7;
  // Comma and point both serve as the decimal separator, and a lone point reads as 0. Underflow
  // (1e-400) reads as 0, while overflow (1e400), nan, inf and hex fall back to the default 7.
  const Case cases[] = {
      {" 1,5 ", 1.5}, {"1.5x", def}, {".", 0},      {"1e3", 1000},  {"1E+3", 1000}, {"-,5", -0.5},
      {"1e", def},    {"", def},     {"1 5", def},  {"e5", def},    {"nan", def},   {"inf", def},
      {"1.2.3", def}, {"+2.", 2},    {"1e-400", 0}, {"1e400", def}, {"--1", def},   {"0x10", def},
  };
  for (const auto& c : cases) EXPECT_EQ(kvStrToReal(c.text, def), c.out) << c.text;
  // The extended reader keeps what does not fit a double.
  EXPECT_GT(kvStrToExtended("1e400", 0), static_cast<long double>(DBL_MAX));
  EXPECT_EQ(kvStrToExtended("1e99999", 3), 3);
  EXPECT_EQ(kvStrToExtended("2,25", 0), 2.25L);
}

// Texts of every length of digits, with a point or a comma and an exponent, read to the last
// bit of extended precision as the C library's full conversion reads them.
TEST(StrConvertNumbers, FloatingReadersMatchTheFullConversion) {
  // The fixed seed makes the 100000 texts the same on every run, so a failure printed with its
  // text can be reproduced.
  std::mt19937_64 rng(11);
  for (int k = 0; k < 100000; ++k) {
    // One draw r settles the whole shape: the low bits give the digit count 1..22, bit 5 the sign,
    // bit 6 a decimal point, bit 7 an exponent and bit 9 a comma for the point. The bits from 8 up
    // give the point position and the bits from 16 up an exponent of -40..40.
    const std::uint64_t r = rng();
    const int digits = 1 + static_cast<int>(r % 22);
    std::string text = r & (1u << 5) ? "-" : "";
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
    // The point lands 0..digits-1 places before the end, e.g. text "-123" with (r >> 8) % 3 == 2
    // puts it at index 2, giving "-1.23".
    const std::size_t point = text.size() - static_cast<std::size_t>(r >> 8) % digits;
    if (r & (1u << 6)) text.insert(point, ".");
    if (r & (1u << 7)) text += "e" + std::to_string(static_cast<int>((r >> 16) % 81) - 40);
    // The expected value is taken before the point may become a comma, since strtold reads only
    // the locale's decimal point.
    const long double want = std::strtold(text.c_str(), nullptr);
    if (r & (1u << 6) && r & (1u << 9)) text[point] = ',';
    const long double got = kvStrToExtended(text, -1);
    // Only the first 10 bytes are compared, which the test takes as the whole extended value; any
    // bytes after them are left out of the check.
    ASSERT_EQ(std::memcmp(&got, &want, 10), 0) << text;
  }
}

TEST(StrConvertNumbers, RealWriter) {
  struct Case {
    double value;
    int precis;
    std::string out;
  };
  // Rounding is half away from zero on the stored binary value: 2.5 gives 3 and -1.5 gives -2, but
  // 9.995, stored slightly below, gives 9.99. -0.001 at two places loses its sign, and precision
  // 40 stops after 18 fraction digits.
  const Case cases[] = {
      {3.14159, 2, "3.14"}, {-2, 0, "-2"},       {2.5, 0, "3"},
      {0.125, 2, "0.13"},   {-0.001, 2, "0.00"}, {0, 3, "0.000"},
      {99.5, 0, "100"},     {9.995, 2, "9.99"},  {1e20, 0, "100000000000000000000"},
      {0.5, 0, "1"},        {-1.5, 0, "-2"},     {1.0 / 3, 40, "0.333333333333333315"},
  };
  for (const auto& c : cases) EXPECT_EQ(kvRealToStr(c.value, c.precis), c.out) << c.value;
}

TEST(StrConvertNumbers, RealWriterExponentFormReadsBack) {
  // A negative precision switches to exponent form with 17 fraction digits and a signed four-digit
  // exponent; -1 and -5 give the same layout.
  EXPECT_EQ(kvRealToStr(3.5, -1), "3.50000000000000000E+0000");
  EXPECT_EQ(kvRealToStr(-0.25, -5), "-2.50000000000000000E-0001");
  EXPECT_EQ(kvRealToStr(1e300, -1), "1.00000000000000005E+0300");
  for (double v : {3.14159, -0.00025, 1e300, 123456.0, 0.0}) {
    SCOPED_TRACE(v);
    // EXPECT_DOUBLE_EQ tolerates up to 4 ulps, so this checks that the text reads back to the
    // value, not to its exact bits.
    EXPECT_DOUBLE_EQ(kvStrToReal(kvRealToStr(v, -1), 99), v);
  }
}

TEST(StrConvertNumbers, IsNumberTakesCommaOrPoint) {
  // A number may have one separator of either kind, an optional complete exponent and surrounding
  // spaces. A TAB, a second comma or a hex prefix makes it fail, and the empty text fails although
  // a lone point passes.
  const std::pair<const char*, bool> cases[] = {
      {"", false},    {".", true},     {"1e3", true},    {"-1,5", true}, {"1 5", false},
      {" 12 ", true}, {"abc", false},  {"1,5,3", false}, {"1e", false},  {"+.5", true},
      {"\t1", false}, {"0x10", false}, {"1.5E-3", true},
  };
  for (const auto& [text, isNumber] : cases)
    EXPECT_EQ(IsNumber(text), isNumber) << "'" << text << "'";
}

TEST(StrConvertNumbers, NumberTexts) {
  // Blank text normalises to "0", and a comma becomes a point.
  EXPECT_EQ(NormalNumberString("  "), "0");
  EXPECT_EQ(NormalNumberString(" 1,5 "), "1.5");
  struct Case {
    std::string text;
    int prec;
    std::string out;
  };
  // The value is rounded to prec places, then trailing zeros and a bare point are dropped: "-1.50"
  // at 3 gives "-1.5", and "-0.001" at 2 gives "0" without a sign. Unreadable text counts as 0.
  const Case cases[] = {
      {"2.5", 2, "2.5"},    {"3", 2, "3"},      {"0.001", 2, "0"},  {"100", 0, "100"},
      {"1,250", 2, "1.25"}, {"abc", 2, "0"},    {"-0.001", 2, "0"}, {"-1.50", 3, "-1.5"},
      {"10", 2, "10"},      {"1e3", 1, "1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Round_NumberString(c.text, c.prec), c.out) << c.text;
  // The exponent form keeps its exponent digits.
  EXPECT_EQ(Round_NumberString("1", -1), "1.00000000000000000E+0000");
}

TEST(StrConvertBooleans, ReaderAndWriter) {
  struct Case {
    std::string text;
    bool def, out;
  };
  // Empty or blank text returns def. Otherwise a nonzero positive number, hex included, means
  // true, while zero or a negative number means false. Words are matched case-blind after
  // trimming, prefixes of yes included, and unknown words such as "maybe" give false, not def.
  const Case cases[] = {
      {"", true, true},      {"  ", false, false},   {"\xE4\xE0", false, true},  // "да"
      {"\xC4", false, true},                                                     // "Д"
      {"abc", true, false},  {"yes", false, true},   {" Ye ", false, true},
      {"TRUE", false, true}, {"no", true, false},    {"false", true, false},
      {"0", true, false},    {"-3", true, false},    {"2", false, true},
      {"$10", false, true},  {"maybe", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(kvStrToBoolean(c.text, c.def), c.out) << c.text;
  // A nonzero byte default reads as true and zero as false.
  EXPECT_TRUE(kvStrToBooleanByteDef("", 5));
  EXPECT_FALSE(kvStrToBooleanByteDef("", 0));
  EXPECT_TRUE(kvStrToBooleanByteDef("y", 0));

  struct Word {
    int nr;
    std::string f, t;
  };
  // Numbers 0..3 pick fixed word pairs, and both 4 and 255 take the last pair.
  const Word words[] = {{0, "0", "1"},
                        {1, "FALSE", "TRUE"},
                        {2, "NOT", "YES"},
                        {3, "NO", "YES"},
                        {4, "\xCD\xC5\xD2", "\xC4\xC0"},  // НЕТ / ДА
                        {255, "\xCD\xC5\xD2", "\xC4\xC0"}};
  for (const auto& w : words) {
    EXPECT_EQ(kvBooleanToStr(false, static_cast<std::uint8_t>(w.nr)), w.f) << w.nr;
    EXPECT_EQ(kvBooleanToStr(true, static_cast<std::uint8_t>(w.nr)), w.t) << w.nr;
  }
}

TEST(StrConvertRadix, ToAnotherBase) {
  struct Case {
    std::uint32_t v;
    int base;
    std::string out;
  };
  // Bases 2..36 write digits then capital letters, a base outside that range gives the empty text,
  // and 0 writes as "0".
  const Case cases[] = {
      {255, 16, "FF"},
      {0, 2, "0"},
      {5, 2, "101"},
      {35, 36, "Z"},
      {7, 37, ""},
      {7, 1, ""},
      {0xFFFFFFFFu, 16, "FFFFFFFF"},
      {0xFFFFFFFFu, 2, std::string(32, '1')},
      {10, 10, "10"},
  };
  for (const auto& c : cases) EXPECT_EQ(Int10_to_Another(c.v, c.base), c.out) << c.v;
}

TEST(StrConvertRadix, FromAnotherBaseRejectsBadDigitsAndOverflow) {
  struct Case {
    std::string text;
    int base;
    std::uint32_t out;
  };
  // Blanks including TAB, CR and LF are trimmed from both ends, and letters read case-blind. A bad
  // digit, a sign, an inner space, a bad base, empty text or a value past 32 bits all give 0, just
  // like a genuine 0.
  const Case cases[] = {
      {" ff ", 16, 255},
      {"Z", 36, 35},
      {"z", 36, 35},
      {"\tff\r\n", 16, 255},
      {"19", 2, 0},
      {"G", 16, 0},
      {"FFFFFFFF", 16, 0xFFFFFFFFu},
      {"100000000", 16, 0},
      {"-1", 10, 0},
      {"", 10, 0},
      {"12", 1, 0},
      {"12", 37, 0},
      {"1 0", 2, 0},
      {"777", 8, 511},
      {"\xE0", 36, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IntAnother_to_10(c.text, c.base), c.out) << c.text;
  // Writing then reading back must return the original for edge values in several bases, the full
  // 32-bit maximum included.
  for (std::uint32_t v : {0u, 1u, 12345u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    for (int base : {2, 7, 16, 36}) EXPECT_EQ(IntAnother_to_10(Int10_to_Another(v, base), base), v);
}

TEST(StrConvertRoman, ReadsAndWrites) {
  struct Case {
    std::string text;
    std::uint32_t out;
  };
  // A letter counts negative when the letter just to its right is larger, else positive: "IIX" is
  // 1 - 1 + 10 = 10 and "IVXLCDM" is 1000 - 666 = 334. Case is ignored and no repeat limit
  // applies.
  const Case cases[] = {{"xiv", 14},    {"MCMXCIV", 1994}, {"IIX", 10},     {"", 0},
                        {"MMMM", 4000}, {"iM", 999},       {"IVXLCDM", 334}};
  for (const auto& c : cases) EXPECT_EQ(RomanToDec(c.text), c.out) << c.text;
  EXPECT_EQ(DecToRoman(0), "");
  EXPECT_EQ(DecToRoman(1994), "MCMXCIV");
  EXPECT_EQ(DecToRoman(4000), "MMMM");
  EXPECT_EQ(DecToRoman(3999), "MMMCMXCIX");
  // Every number 1..4999 must survive a write-then-read round trip; from 4000 up the writer
  // repeats M.
  for (std::uint32_t n = 1; n < 5000; ++n) ASSERT_EQ(RomanToDec(DecToRoman(n)), n);
}

TEST(StrConvertRoman, InvalidCharacterNamesTheCharacter) {
  struct Case {
    std::string text, message;
  };
  // Read from the right: the last bad character is the one named.
  const Case cases[] = {{"X1", "Invalid character: 1"},
                        {"Y1X", "Invalid character: 1"},
                        {" X", "Invalid character:  "},
                        {"\xD5", "Invalid character: \xD5"}};  // Cyrillic "Х"
  for (const auto& c : cases) {
    // Only LibraryError is caught, so any other exception fails the test, and returning without a
    // throw reaches ADD_FAILURE.
    try {
      RomanToDec(c.text);
      ADD_FAILURE() << c.text;
    } catch (const LibraryError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(StrConvertParams, NameAndValue) {
  struct Case {
    std::string in, sep, name, value;
  };
  // The split is at the first occurrence of the separator, with "=" used when the separator is
  // empty. Nothing is trimmed, and text without the separator gives both an empty name and an
  // empty value.
  const Case cases[] = {
      {"a=b=c", "", "a", "b=c"},     {"abc", "", "", ""},  {"k: v", ":", "k", " v"},
      {"a=>b", "=>", "a", "b"},      {"=x", "=", "", "x"}, {"x=", "", "x", ""},
      {" a = b ", "", " a ", " b "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Get_ParamName_from_String(c.in, c.sep), c.name);
    EXPECT_EQ(Get_ParamValue_from_String(c.in, c.sep), c.value);
  }
}

}  // namespace
}  // namespace kv::lib
