#include "platform/cp1251.h"

#include "platform/cp1251_text.h"

#include <gtest/gtest.h>

using namespace kv::cp1251;

TEST(Cp1251, EveryByteSurvivesUtf8AndUtf16RoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(fromUtf8(toUtf8(all)), all);
  EXPECT_EQ(fromUtf16(toUtf16(all)), all);
}

TEST(Cp1251, KnownCharacters) {
  struct Case {
    unsigned char byte;
    char32_t cp;
  } cases[] = {{0xC0, 0x0410}, {0xFF, 0x044F}, {0xA8, 0x0401}, {0xB8, 0x0451},
               {0x88, 0x20AC}, {0xB9, 0x2116}, {0x98, 0x0098}, {'A', 'A'}};
  for (auto c : cases) {
    EXPECT_EQ(toUnicode(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(fromUnicode(c.cp), c.byte) << int(c.byte);
  }
  EXPECT_EQ(fromUnicode(0x4E2D), '?');
}

TEST(Cp1251, Utf8Edges) {
  EXPECT_EQ(toUtf8("\xCF\xF0\xE8"), "При");
  EXPECT_EQ(fromUtf8("Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(fromUtf8("a\xFF"
                     "b"),
            "a?b");                    // invalid lead byte
  EXPECT_EQ(fromUtf8("a\xD0"), "a?");  // cut short
  EXPECT_EQ(fromUtf8("\xF0\x9F\x98\x80"), "?");
  // Two-byte Cyrillic sequences: letters of the code page, one outside it, a broken one.
  EXPECT_EQ(fromUtf8("\xD0\x81\xD1\x91\xD0\x90\xD1\x8F"), "\xA8\xB8\xC0\xFF");
  EXPECT_EQ(fromUtf8("\xD0\x80x"), "?x");
  EXPECT_EQ(fromUtf8("\xD0"
                     "A\xD1"),
            "?A?");
}

// Forms that are no UTF-8 are one character the code page lacks, never the character they
// would spell: an overlong line end, quote or slash would end a comment or a text.
TEST(Cp1251, FormsThatAreNoUtf8ReadAsOneMissingCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\xC0\x8A"
       "b",
       "a?b"},                             // overlong line end
      {"'\xC0\xA7'", "'?'"},               // overlong quote
      {"/\xC0\xAF", "/?"},                 // overlong slash
      {"\xC1\xBF", "?"},                   // overlong DEL
      {"\xE0\x80\x8A", "?"},               // three-byte overlong line end
      {"\xE0\x9F\xBF", "?"},               // below U+0800
      {"\xF0\x80\x80\xAF", "?"},           // four-byte overlong slash
      {"\xF0\x8F\xBF\xBF", "?"},           // below U+10000
      {"\xED\xA0\x80\xED\xB0\x80", "??"},  // a surrogate pair spelled out
      {"\xF4\x90\x80\x80", "?"},           // above U+10FFFF
      {"\xF7\xBF\xBF\xBF", "?"},
      {"\xF8\x88\x80\x80\x80", "?????"},  // five-byte forms have no lead byte
      // Forms that are UTF-8 still read.
      {"\xC2\x98\xE2\x80\x93\xE2\x82\xAC\xF4\x8F\xBF\xBF", "\x98\x96\x88?"},
  };
  for (const auto& [utf8, bytes] : cases) EXPECT_EQ(fromUtf8(utf8), bytes) << utf8;
}

TEST(Cp1251, TextsAreEncodedWhileCompiling) {
  using namespace kv::cp1251::literals;
  constexpr std::string_view run = "Выполнить"_cp1251;
  static_assert(run.size() == 9);
  EXPECT_EQ(run, "\xC2\xFB\xEF\xEE\xEB\xED\xE8\xF2\xFC");
  // The upper half but the unassigned 0x98, in byte order; ASCII passes unchanged.
  std::string upper;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (b != 0x98) upper += static_cast<char>(b);
  EXPECT_EQ(
      "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"_cp1251,
      upper);
  EXPECT_EQ("a|*.pas \"x\""_cp1251, "a|*.pas \"x\"");
}

// The tables pair each letter with its other case and leave every other byte alone.
static_assert(kUpper[0xE0] == 0xC0 && kUpper[0xB8] == 0xA8 && kUpper[0xBE] == 0xBD);
static_assert(kLower['Q'] == 'q' && kLower[0x81] == 0x83 && kLower[0xDF] == 0xFF);
static_assert(kUpper['1'] == '1' && kUpper[0xC0] == 0xC0 && kLower[0xB9] == 0xB9);

TEST(Cp1251, CaseTablesAreInversePairs) {
  int letters = 0;
  for (int b = 0; b < 256; ++b) {
    const unsigned char up = kUpper[b], low = kLower[b];
    EXPECT_TRUE(up == b || low == b) << b;  // no byte has both another upper and lower case
    if (up != b) {
      ++letters;
      EXPECT_EQ(kLower[up], b) << b;
      EXPECT_EQ(kUpper[up], up) << b;
    }
    if (low != b) {
      EXPECT_EQ(kUpper[low], b) << b;
    }
  }
  EXPECT_EQ(letters, 26 + 32 + 15);
}

TEST(Cp1251, CaseFolding) {
  EXPECT_EQ(upper("abc\xE0\xFF\xB8z"), "ABC\xC0\xDF\xA8Z");
  EXPECT_EQ(lower("ABC\xC0\xDF\xA8Z"), "abc\xE0\xFF\xB8z");
  EXPECT_EQ(upperAscii("ab\xE0"), "AB\xE0");
  EXPECT_TRUE(sameText("\xCF\xF0\xE8", "\xEF\xD0\xC8"));
  EXPECT_FALSE(sameTextAscii("\xCF", "\xEF"));
  EXPECT_TRUE(sameTextAscii("Begin", "BEGIN"));
  EXPECT_LT(compareText("abc", "ABD"), 0);
  EXPECT_LT(compareText("ab", "ABC"), 0);
}
