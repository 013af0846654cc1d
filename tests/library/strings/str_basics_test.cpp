/*
 * Checks the basic string helpers: trimming by blanks, by control codes and by character sets,
 * case folding limited to Latin and one Cyrillic byte range, clipped substring copies, case-blind
 * search and replace, padding and alignment with a length cap, zero-padded integers, splitting
 * into words by separator sets, and turning text into char and byte sets. Every string is
 * single-byte, and the char sets built by chars() feed the trim, delete, search and word helpers.
 * Out-of-range counts, positions and word numbers give empty, unchanged or zero results instead of
 * errors.
 */
#include "library/strings/str_basics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/base/message_pump.h"

namespace kv::lib {
namespace {

TSetOfChars chars(std::string_view s) {
  return Convert_String_to_CharSet(s);
}

// Lists the numbers 0..255 that the set holds, in ascending order.
std::vector<int> members(const TSetOfBytes& set) {
  std::vector<int> out;
  for (int n = 0; n < 256; ++n)
    if (set.containsNumber(n)) out.push_back(n);
  return out;
}

TEST(StrBasicsTrim, BlankTrimsLeaveControlCharacters) {
  struct Case {
    std::string in, all, left, right;
  };
  // These trims remove only the blank ' ', so tabs at the ends stay.
  const Case cases[] = {
      {"\tx\t", "\tx\t", "\tx\t", "\tx\t"},
      {"  x  ", "x", "x  ", "  x"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {" a b ", "a b", "a b ", " a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(AllTrim(c.in), c.all);
    EXPECT_EQ(LTrim(c.in), c.left);
    EXPECT_EQ(RTrim(c.in), c.right);
    std::string v = c.in;
    AllTrimVar(v);
    EXPECT_EQ(v, c.all);
  }
}

TEST(StrBasicsTrim, PlatformTrimDropsEveryCodeUpTo32) {
  // Trim drops every code up to 32 at the ends, including tab, CR, LF, 0x01 and 0x1F.
  EXPECT_EQ(Trim("\t\r\n x \x01\x1F"), "x");
  EXPECT_EQ(TrimLeft("\t x\t"), "x\t");
  EXPECT_EQ(TrimRight("\t x\t"), "\t x");
  // Code 160 (no-break space in CP1251) is text, not white space.
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");
}

TEST(StrBasicsTrim, SetTrimsAndDeletion) {
  const auto sep = chars(",; ");
  // The set trims remove runs of members only at the ends, so inner separators stay. An empty set
  // removes nothing.
  EXPECT_EQ(AllTrimSep(sep, ";, a,b ;"), "a,b");
  EXPECT_EQ(LTrimSep(sep, ";, a,b ;"), "a,b ;");
  EXPECT_EQ(RTrimSep(sep, ";, a,b ;"), ";, a,b");
  EXPECT_EQ(AllTrimSep(chars(""), " a "), " a ");
  EXPECT_EQ(AllTrimSep(sep, ",,,"), "");
  // Deletion removes every member of the set, wherever it stands.
  EXPECT_EQ(Delete_Chars_From_String(sep, "a, b;c"), "abc");
  EXPECT_EQ(Delete_Chars_From_String(chars(""), "a, b"), "a, b");
}

TEST(StrBasicsCase, FoldsLatinAndCyrillicOnly) {
  // "ёлка Zz" / "ЁЛКА ZZ"
  EXPECT_EQ(UpCaseCyrLatStr("\xB8\xEB\xEA\xE0 Zz"), "\xA8\xCB\xCA\xC0 ZZ");
  EXPECT_EQ(LowCaseCyrLatStr("\xA8\xCB\xCA\xC0"), "\xB8\xEB\xEA\xE0");
  // я <-> Я at the ends of the ranges; а <-> А.
  EXPECT_EQ(UpCaseCyrLatStr("\xFF\xE0"), "\xDF\xC0");
  EXPECT_EQ(LowCaseCyrLatStr("\xDF\xC0"), "\xFF\xE0");
  // Other letters of the code page (ў, є, ї, і) and signs stay as they are.
  EXPECT_EQ(UpCaseCyrLatStr("\xA2\xBA\xBF\xB3@[`{"), "\xA2\xBA\xBF\xB3@[`{");
  EXPECT_EQ(LowCaseCyrLatStr("\xA1\xAA\xAF\xB2@[`{"), "\xA1\xAA\xAF\xB2@[`{");
  // For each of the 256 bytes, folding up the lower form must equal folding up the byte itself.
  // Both foldings therefore agree on every case pair, and a byte that neither folding changes
  // stays as it is.
  for (int code = 0; code < 256; ++code) {
    char c = static_cast<char>(code);
    char up = c;
    UpCaseCyrLatChar(up);
    char low = c;
    LowCaseCyrLatChar(low);
    // Folding up and back down lands on the small letter of every letter.
    char lowUp = low;
    UpCaseCyrLatChar(lowUp);
    EXPECT_EQ(lowUp, up) << code;
  }
}

TEST(StrBasicsCopy, CopiesClipToTheText) {
  struct Case {
    std::string s;
    int n;
    std::string left, right;
  };
  // A count beyond the length clips to the whole text, and a count of zero or less gives an empty
  // string.
  const Case cases[] = {
      {"abc", 2, "ab", "bc"}, {"abc", 5, "abc", "abc"}, {"abc", 0, "", ""},
      {"abc", -1, "", ""},    {"", 3, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s + "/" + std::to_string(c.n));
    EXPECT_EQ(Copy_Left_Chars(c.s, c.n), c.left);
    EXPECT_EQ(Copy_Right_Chars(c.s, c.n), c.right);
  }
  struct Range {
    int from, to;
    std::string out;
  };
  // Positions are 1-based and inclusive: 2..4 of "abcdef" is "bcd". An end past the text clips,
  // and a start of 0, a start after the end, or a start beyond the text gives empty.
  const Range ranges[] = {{2, 4, "bcd"}, {5, 99, "ef"}, {1, 1, "a"}, {0, 2, ""},
                          {4, 3, ""},    {7, 9, ""},    {6, 6, "f"}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::to_string(r.from) + ".." + std::to_string(r.to));
    EXPECT_EQ(Copy_Chars_from_String("abcdef", r.from, r.to), r.out);
  }
  EXPECT_EQ(Copy_Chars_from_String("", 1, 3), "");
  EXPECT_EQ(ReverseString("abc"), "cba");
  EXPECT_EQ(ReverseString(""), "");
}

TEST(StrBasicsCopy, PositionOfSetMember) {
  // The result is the 1-based position of the first member, or 0 if there is none. The flag makes
  // the match case-blind.
  EXPECT_EQ(Get_PosCharOfSet_in_String(chars(",;"), "ab;c,", false), 3);
  EXPECT_EQ(Get_PosCharOfSet_in_String(chars("A"), "xa", false), 0);
  EXPECT_EQ(Get_PosCharOfSet_in_String(chars("A"), "xa", true), 2);
  // Cyrillic is folded too: "б" found by "Б".
  EXPECT_EQ(Get_PosCharOfSet_in_String(chars("\xC1"), "x\xE1", true), 2);
  EXPECT_EQ(Get_PosCharOfSet_in_String(chars("a"), "", true), 0);
  EXPECT_EQ(Replace_Char_in_String(',', '.', "1,5,6"), "1.5.6");
}

TEST(StrBasicsReplace, EveryOccurrenceCaseBlindInOnePass) {
  struct Case {
    std::string s, find, repl, out;
  };
  // The scan goes left to right and resumes after the inserted text. Matches therefore never
  // overlap ("aaa" gives "ba"), and an empty find leaves the text as it is.
  const Case cases[] = {
      {"x_in*X_IN", "X_in", "5", "5*5"},
      // An occurrence right after the previous replacement is replaced too.
      {"X_inX_in", "X_in", "5", "55"},
      {"aaa", "aa", "b", "ba"},
      // The inserted text is never searched again, so this ends.
      {"aXa", "a", "aa", "aaXaa"},
      {"abc", "", "z", "abc"},
      {"", "a", "z", ""},
      // Find and replacement equal without regard to case: nothing changes.
      {"abc", "B", "b", "abc"},
      {"abc", "x", "y", "abc"},
      // "Привет мир", "МИР" -> "свет"
      {"\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0", "\xCC\xC8\xD0", "\xF1\xE2\xE5\xF2",
       "\xCF\xF0\xE8\xE2\xE5\xF2 \xF1\xE2\xE5\xF2"},
      {"a.b.c", ".", "", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s + " / " + c.find);
    EXPECT_EQ(Replace_Text_in_String(c.s, c.find, c.repl), c.out);
  }
}

TEST(StrBasicsReplace, PumpsTheMessageQueue) {
  int pumped = 0;
  // The pump is reset before the check, so a failure cannot leave this lambda installed.
  setMessagePump([&] { ++pumped; });
  Replace_Text_in_String("abab", "a", "c");
  setMessagePump({});
  EXPECT_GE(pumped, 1);
}

TEST(StrBasicsPad, PaddingAndAlignment) {
  struct Append {
    int code;
    std::string s;
    int count, nrMode;
    std::string out;
  };
  // Padding with zeros: nrMode 0 or below pads on the left and 1 or above pads on the right. A
  // count under the length leaves the text unchanged.
  const Append appends[] = {
      {48, "7", 3, 0, "007"},  {48, "7", 3, 1, "700"}, {48, "7", 1, 0, "7"},
      {48, "7", 3, -4, "007"}, {48, "7", 3, 9, "700"}, {32, "abc", -5, 0, "abc"},
  };
  for (const auto& a : appends) {
    SCOPED_TRACE(a.s + "/" + std::to_string(a.count) + "/" + std::to_string(a.nrMode));
    EXPECT_EQ(Append_Char_to_String(static_cast<std::uint8_t>(a.code), a.s, a.count,
                                    AppendCharModeOfNrMode(a.nrMode)),
              a.out);
  }
  struct Move {
    std::string s;
    int count, nrMode;
    std::string out;
  };
  // nrMode 0 centres the text, a negative value aligns left and a positive one aligns right. With
  // 7 and "ab", the five spare blanks split 2 on the left and 3 on the right.
  const Move moves[] = {
      {"ab", 7, 0, "  ab   "}, {"ab", 7, -1, "ab     "}, {"ab", 7, 5, "     ab"},
      {"abc", 2, 0, "abc"},    {"ab", 3, 0, "ab "},      {"", 2, 0, "  "},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.s + "/" + std::to_string(m.count) + "/" + std::to_string(m.nrMode));
    EXPECT_EQ(Move_Text_in_String(m.s, m.count, MoveTextModeOfNrMode(m.nrMode)), m.out);
  }
  // The routine's own mode byte: 0 left, 1 centre, 2 and above right.
  EXPECT_EQ(Move_Text_in_String("ab", 4, 0), "ab  ");
  EXPECT_EQ(Move_Text_in_String("ab", 4, 1), " ab ");
  EXPECT_EQ(Move_Text_in_String("ab", 4, 200), "  ab");

  std::string s = "ab";
  // true appends and false prepends. A string already at least the length is left alone.
  Pad_String_with_Char(s, '*', 4, true);
  EXPECT_EQ(s, "ab**");
  Pad_String_with_Char(s, '-', 6, false);
  EXPECT_EQ(s, "--ab**");
  Pad_String_with_Char(s, '-', 3, false);
  EXPECT_EQ(s, "--ab**");

  EXPECT_EQ(Make_String_of_Char('x', 3), "xxx");
  EXPECT_EQ(Make_String_of_Char('x', 0), "");
  EXPECT_EQ(Make_String_of_Char('x', -7), "");
}

TEST(StrBasicsPad, HugeCountsAreCapped) {
  // A count near INT_MAX is capped at kMaxPadLength instead of being honoured.
  EXPECT_EQ(Make_String_of_Char('x', 2147483647).size(), std::size_t(kMaxPadLength));
  EXPECT_EQ(Append_Char_to_String(48, "7", 2147483647, 0).size(), std::size_t(kMaxPadLength));
  EXPECT_EQ(Move_Text_in_String("ab", 2147483647, 1).size(), std::size_t(kMaxPadLength));
}

TEST(StrBasicsPad, ZeroPaddedNumbers) {
  struct Case {
    int value, width;
    std::string out;
  };
  // The width counts the minus sign, so -5 at width 3 is "-05". INT_MIN comes out in full.
  const Case cases[] = {
      {5, 2, "05"},   {123, 2, "123"},   {0, 0, "0"},    {7, -3, "7"},
      {-5, 3, "-05"}, {2004, 4, "2004"}, {0, 4, "0000"}, {-2147483647 - 1, 2, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(IntToStr_ZeroPad(c.value, c.width), c.out) << c.value;
}

TEST(StrBasicsWords, WordNumbersAndRuns) {
  const auto comma = chars(",");
  struct Case {
    int num;
    std::string out;
  };
  // Numbers above 255 (and below 0) are missing words: no wrap-around.
  const Case cases[] = {{0, "a,b,c"}, {1, "a"},  {2, "b"}, {3, "c"}, {4, ""},
                        {256, ""},    {257, ""}, {-1, ""}, {255, ""}};
  for (const auto& c : cases) EXPECT_EQ(Get_WordFromString(comma, "a,b,c", c.num), c.out) << c.num;

  const auto sep = chars(",;");
  const std::string text = " a,,b c ; d,";
  // A run of separators such as ",," counts as one, and each word is trimmed of blanks but keeps
  // the blanks inside it.
  EXPECT_EQ(Get_WordFromString(sep, text, 0), "a,,b c ; d");
  EXPECT_EQ(Get_WordFromString(sep, text, 1), "a");
  EXPECT_EQ(Get_WordFromString(sep, text, 2), "b c");
  EXPECT_EQ(Get_WordFromString(sep, text, 3), "d");
  EXPECT_EQ(Get_CountWordInString(sep, text), 3);
}

TEST(StrBasicsWords, BlankWordsAreFoundButEmpty) {
  const auto comma = chars(",");
  // ",,," holds no word, but the blank between commas in "a, ,b" is a word that trims to empty.
  EXPECT_EQ(Get_CountWordInString(comma, ",,,"), 0);
  EXPECT_EQ(Get_CountWordInString(comma, "a, ,b"), 3);
  std::string word = "stale";
  EXPECT_TRUE(Get_Word_Ex(comma, "a, ,b", 2, word));
  EXPECT_EQ(word, "");
  EXPECT_FALSE(Get_Word_Ex(comma, "a, ,b", 4, word));
  EXPECT_FALSE(Get_Word_Ex(comma, "   ", 0, word));
  EXPECT_EQ(word, "");
  EXPECT_EQ(Get_CountWordInString(comma, ""), 0);
  // With the blank among the separators, runs of blanks separate.
  EXPECT_EQ(Get_CountWordInString(chars(" "), "  a   b  "), 2);
  EXPECT_EQ(Get_WordFromString(chars(" "), "  a   b  ", 2), "b");
  // An empty set: the whole cleaned text is the one word.
  EXPECT_EQ(Get_CountWordInString(chars(""), " a,b "), 1);
  EXPECT_EQ(Get_WordFromString(chars(""), " a,b ", 1), "a,b");
}

TEST(StrBasicsWords, IntegerWords) {
  const auto colon = chars(":");
  // The word is trimmed and read as an int. A missing word, a word that is not a number, or one
  // outside the int range gives 0.
  EXPECT_EQ(Get_IntWordFromString(colon, "12:7", 1), 12);
  EXPECT_EQ(Get_IntWordFromString(colon, "12: -7 ", 2), -7);
  EXPECT_EQ(Get_IntWordFromString(colon, "12:7", 3), 0);
  EXPECT_EQ(Get_IntWordFromString(colon, "x:7", 1), 0);
  EXPECT_EQ(Get_IntWordFromString(colon, "99999999999:7", 1), 0);
}

TEST(StrBasicsSets, CharSets) {
  EXPECT_TRUE(chars("").empty());
  auto set = chars(" ,;\xFF");
  // The size counts distinct characters, and high bytes such as 0xFF are members too.
  EXPECT_EQ(set.size(), 4u);
  EXPECT_TRUE(set.contains(','));
  EXPECT_TRUE(set.contains('\xFF'));
  EXPECT_FALSE(set.contains('a'));
}

TEST(StrBasicsSets, ByteSetsReadNumbers) {
  struct Case {
    std::string text;
    std::vector<int> out;
  };
  // Words are split at blanks, commas, semicolons, bars, colons and tabs. Only 0..255, with an
  // optional '+', are taken, and any other word is skipped, including one with a '$' prefix.
  const Case cases[] = {
      {"1, 3;4", {1, 3, 4}},       {"2 x 300", {2}}, {"", {}},    {"   ", {}}, {"256,-1,a", {}},
      {"|7|:0\t255", {0, 7, 255}}, {"+5", {5}},      {"$10", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(members(Convert_String_to_ByteSet(c.text)), c.out) << c.text;
}

TEST(StrBasicsSets, ByteSetsStopAfterWord255) {
  std::string text;
  // Words 1 to 254 are all "1", so the set gains only 1 before word 255.
  for (int i = 0; i < 254; ++i) text += "1 ";
  text += "5 ";   // word 255: taken
  text += "6 7";  // words 256 and 257: outside
  EXPECT_EQ(members(Convert_String_to_ByteSet(text)), (std::vector<int>{1, 5}));
}

}  // namespace
}  // namespace kv::lib
