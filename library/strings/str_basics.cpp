/*
 * String helpers of the function library: trimming by blanks, control characters or a caller's
 * separator set, byte-wise case folding, copying, padding and alignment, case-blind replacement,
 * and word access by number. The word routines share one pipeline: cleanForWords strips the ends,
 * then the runs of non-separators are the words, counted from 1. Results are new strings, and the
 * Var forms overwrite their argument. Input that is out of range gives an empty text, 0 or false
 * rather than an error.
 */
#include "library/strings/str_basics.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "library/base/message_pump.h"

namespace kv::lib {
namespace {

// Highest word number that Get_Word_Ex accepts, and the most runs Convert_String_to_ByteSet reads.
constexpr int kMaxWordNumber = 255;

bool isBlank(char c) {
  return c == ' ';
}
// Every byte up to 32 counts, so tabs, line ends and other control codes are trimmed along with
// blanks.
bool isControlOrBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

template <class Pred>
std::string_view trimLeftIf(std::string_view s, Pred drop) {
  std::size_t i = 0;
  while (i < s.size() && drop(s[i])) ++i;
  return s.substr(i);
}

template <class Pred>
std::string_view trimRightIf(std::string_view s, Pred drop) {
  std::size_t n = s.size();
  while (n > 0 && drop(s[n - 1])) --n;
  return s.substr(0, n);
}

template <class Pred>
std::string_view trimIf(std::string_view s, Pred drop) {
  // Trims the right end first and then the left; the result is the same in either order, since
  // each side stops at the first byte that is kept.
  return trimLeftIf(trimRightIf(s, drop), drop);
}

std::string_view blankTrimmed(std::string_view s) {
  return trimIf(s, isBlank);
}

// Blank-trim, strip separators (trailing, then leading), blank-trim again.
std::string_view cleanForWords(const TSetOfChars& sep, std::string_view s) {
  auto inSet = [&](char c) { return sep.contains(c); };
  s = blankTrimmed(s);
  // An inner separator run stays, so "a;;b" keeps its ";;" for wordRuns to skip.
  s = trimLeftIf(trimRightIf(s, inSet), inSet);
  return blankTrimmed(s);
}

// The maximal runs of non-separators of a cleaned text, at most `limit` of them.
std::vector<std::string_view> wordRuns(const TSetOfChars& sep, std::string_view s,
                                       std::size_t limit) {
  std::vector<std::string_view> runs;
  std::size_t i = 0;
  // Stops after `limit` runs, so Get_Word_Ex scans only as far as the word it asks for.
  while (i < s.size() && runs.size() < limit) {
    while (i < s.size() && sep.contains(s[i])) ++i;
    if (i >= s.size()) break;
    std::size_t start = i;
    while (i < s.size() && !sep.contains(s[i])) ++i;
    runs.push_back(s.substr(start, i - start));
  }
  return runs;
}

// A decimal integer with an optional sign, nothing else, within 32 bits.
std::optional<int> readDecimal(std::string_view s) {
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // Allows one step past the int maximum so that "-2147483648" can be read; the check after the
    // sign step rejects "2147483648". A lone sign or an empty text gives nullopt.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<int>(v);
}

// Caps a requested length at kMaxPadLength, so the padding and filling routines never build a
// longer text.
int clampCount(int n) {
  return std::min(n, kMaxPadLength);
}

}  // namespace

TSetOfChars Convert_String_to_CharSet(std::string_view S) {
  TSetOfChars set;
  for (char c : S) set.insert(static_cast<unsigned char>(c));
  return set;
}

TSetOfBytes Convert_String_to_ByteSet(std::string_view S) {
  TSetOfBytes result;
  static const TSetOfChars seps = Convert_String_to_CharSet("\t ,:;|");
  auto text = cleanForWords(seps, S);
  // Example: "1, 5;300" gives runs "1", "5" and "300"; 300 is above 255 and is dropped, so the set
  // is {1, 5}. Unreadable runs are skipped the same way.
  for (std::string_view run : wordRuns(seps, text, kMaxWordNumber)) {
    auto n = readDecimal(AllTrimSep(seps, blankTrimmed(run)));
    if (n && *n >= 0 && *n <= 255) result.insert(static_cast<unsigned char>(*n));
  }
  return result;
}

std::string AllTrim(std::string_view Sx) {
  return std::string(blankTrimmed(Sx));
}
std::string LTrim(std::string_view Sx) {
  return std::string(trimLeftIf(Sx, isBlank));
}
std::string RTrim(std::string_view Sx) {
  return std::string(trimRightIf(Sx, isBlank));
}
void AllTrimVar(std::string& Sx) {
  Sx = AllTrim(Sx);
}
void LTrimVar(std::string& Sx) {
  Sx = LTrim(Sx);
}
void RTrimVar(std::string& Sx) {
  Sx = RTrim(Sx);
}

std::string Trim(std::string_view Sx) {
  return std::string(trimIf(Sx, isControlOrBlank));
}
std::string TrimLeft(std::string_view Sx) {
  return std::string(trimLeftIf(Sx, isControlOrBlank));
}
std::string TrimRight(std::string_view Sx) {
  return std::string(trimRightIf(Sx, isControlOrBlank));
}

std::string AllTrimSep(const TSetOfChars& Sep, std::string_view Sx) {
  return std::string(trimIf(Sx, [&](char c) { return Sep.contains(c); }));
}
std::string LTrimSep(const TSetOfChars& Sep, std::string_view Sx) {
  return std::string(trimLeftIf(Sx, [&](char c) { return Sep.contains(c); }));
}
std::string RTrimSep(const TSetOfChars& Sep, std::string_view Sx) {
  return std::string(trimRightIf(Sx, [&](char c) { return Sep.contains(c); }));
}
void AllTrimSepVar(const TSetOfChars& Sep, std::string& Sx) {
  Sx = AllTrimSep(Sep, Sx);
}
void LTrimSepVar(const TSetOfChars& Sep, std::string& Sx) {
  Sx = LTrimSep(Sep, Sx);
}
void RTrimSepVar(const TSetOfChars& Sep, std::string& Sx) {
  Sx = RTrimSep(Sep, Sx);
}

std::string Delete_Chars_From_String(const TSetOfChars& CharsDel, std::string_view Sx) {
  std::string out;
  out.reserve(Sx.size());
  for (char c : Sx)
    if (!CharsDel.contains(c)) out += c;
  return out;
}

void UpCaseCyrLatChar(char& C) {
  auto u = static_cast<unsigned char>(C);
  // The ASCII lower-case range and bytes from 224 up move down by 32; one more byte has its own
  // pair. No other byte changes, and the text keeps its length.
  if ((u >= 'a' && u <= 'z') || u >= 224)
    u = static_cast<unsigned char>(u - 32);
  else if (u == 184)
    u = 168;
  C = static_cast<char>(u);
}

void LowCaseCyrLatChar(char& C) {
  auto u = static_cast<unsigned char>(C);
  if ((u >= 'A' && u <= 'Z') || (u >= 192 && u <= 223))
    u = static_cast<unsigned char>(u + 32);
  else if (u == 168)
    u = 184;
  C = static_cast<char>(u);
}

void UpCaseCyrLatVar(std::string& Sx) {
  for (char& c : Sx) UpCaseCyrLatChar(c);
}
void LowCaseCyrLatVar(std::string& Sx) {
  for (char& c : Sx) LowCaseCyrLatChar(c);
}
std::string UpCaseCyrLatStr(std::string_view Sx) {
  std::string s(Sx);
  UpCaseCyrLatVar(s);
  return s;
}
std::string LowCaseCyrLatStr(std::string_view Sx) {
  std::string s(Sx);
  LowCaseCyrLatVar(s);
  return s;
}

std::string ReverseString(std::string_view Sx) {
  return std::string(Sx.rbegin(), Sx.rend());
}

std::string Copy_Left_Chars(std::string_view S, int N) {
  if (N <= 0) return {};
  return std::string(S.substr(0, static_cast<std::size_t>(N)));
}

std::string Copy_Right_Chars(std::string_view S, int N) {
  // Example: "hello" with N = 3 gives "llo"; an N beyond the length gives the whole text.
  if (N <= 0 || S.empty()) return {};
  auto n = std::min(S.size(), static_cast<std::size_t>(N));
  return std::string(S.substr(S.size() - n));
}

std::string Copy_Chars_from_String(std::string_view S, int PosFrom, int PosTo) {
  // Positions are 1-based and inclusive, and PosTo is cut to the length: "hello", 2..10 gives
  // "ello". A PosFrom past the end gives an empty text.
  if (S.empty() || PosFrom < 1 || PosTo < PosFrom) return {};
  auto from = static_cast<std::size_t>(PosFrom);
  auto to = std::min(S.size(), static_cast<std::size_t>(PosTo));
  if (from > to) return {};
  return std::string(S.substr(from - 1, to - from + 1));
}

int Get_PosCharOfSet_in_String(const TSetOfChars& Set, std::string_view S, bool YesUpCase) {
  // Only the text is folded, not Set, so with YesUpCase the set must hold upper-case bytes to
  // match. The result is a 1-based position, or 0 when no byte matches.
  std::string folded = YesUpCase ? UpCaseCyrLatStr(S) : std::string(S);
  for (std::size_t i = 0; i < folded.size(); ++i)
    if (Set.contains(folded[i])) return static_cast<int>(i + 1);
  return 0;
}

std::string Replace_Char_in_String(char CharFrom, char CharTo, std::string_view S) {
  std::string s(S);
  Replace_Char_in_StringVar(CharFrom, CharTo, s);
  return s;
}

void Replace_Char_in_StringVar(char CharFrom, char CharTo, std::string& S) {
  std::replace(S.begin(), S.end(), CharFrom, CharTo);
}

std::string Replace_Text_in_String(std::string_view S, std::string_view sFind,
                                   std::string_view sReplace) {
  if (S.empty() || sFind.empty()) return std::string(S);
  const std::string findUp = UpCaseCyrLatStr(sFind);
  // A replacement equal to the pattern case-blind returns S untouched, so its own letter case is
  // not imposed.
  if (findUp == UpCaseCyrLatStr(sReplace)) return std::string(S);
  const std::string textUp = UpCaseCyrLatStr(S);
  std::string out;
  std::size_t pos = 0;
  // Matching runs on upper-cased copies, but the output is cut from S; folding keeps every byte's
  // position, so offsets from textUp hold in S. Example: "aXa", "x" to "yy" gives "ayya".
  for (auto hit = textUp.find(findUp); hit != std::string::npos; hit = textUp.find(findUp, pos)) {
    out.append(S.substr(pos, hit - pos));
    out.append(sReplace);
    pos = hit + findUp.size();
  }
  out.append(S.substr(pos));
  // Events are pumped once, after the replacement is done.
  pumpMessages();
  return out;
}

std::string Make_String_of_Char(char Ch, int N) {
  if (N <= 0) return {};
  return std::string(static_cast<std::size_t>(clampCount(N)), Ch);
}

void Pad_String_with_Char(std::string& S, char Ch, int Count, bool ToRight) {
  Count = clampCount(Count);
  // Texts already at least Count long stay as they are; nothing is cut.
  if (Count <= 0 || S.size() >= static_cast<std::size_t>(Count)) return;
  std::string fill(static_cast<std::size_t>(Count) - S.size(), Ch);
  S = ToRight ? S + fill : fill + S;
}

std::string IntToStr_ZeroPad(int Value, int Width) {
  std::string digits = std::to_string(Value);
  bool negative = Value < 0;
  if (negative) digits.erase(0, 1);
  // The width includes the minus sign: -5 with width 4 gives "-005", and a width below the digit
  // count changes nothing.
  int want = clampCount(Width) - (negative ? 1 : 0);
  if (want > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(want) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string Append_Char_to_String(std::uint8_t CodeChar, std::string_view S, int CountChar,
                                  std::uint8_t Mode) {
  std::string s(S);
  Pad_String_with_Char(s, static_cast<char>(CodeChar), CountChar, Mode != 0);
  return s;
}

std::uint8_t AppendCharModeOfNrMode(int NrMode) {
  return NrMode > 0 ? 1 : 0;
}

std::string Move_Text_in_String(std::string_view S, int CountChar, std::uint8_t Mode) {
  CountChar = clampCount(CountChar);
  if (CountChar <= 0 || S.size() >= static_cast<std::size_t>(CountChar)) return std::string(S);
  std::size_t room = static_cast<std::size_t>(CountChar) - S.size();
  // Mode 0 puts all the room after the text, mode 1 splits it with the odd blank after, and any
  // other mode puts it all before. Example: "ab" in 7 with mode 1 gives two blanks, "ab", then
  // three blanks.
  std::size_t before = Mode == 0 ? 0 : Mode == 1 ? room / 2 : room;
  return std::string(before, ' ') + std::string(S) + std::string(room - before, ' ');
}

std::uint8_t MoveTextModeOfNrMode(int NrMode) {
  // Negative maps to mode 0, zero to 1 and positive to 2.
  return NrMode < 0 ? 0 : NrMode == 0 ? 1 : 2;
}

bool Get_Word_Ex(const TSetOfChars& Set, std::string_view S, int Num, std::string& Word) {
  Word.clear();
  // A text of blanks only fails here, before cleaning, even for Num = 0.
  if (blankTrimmed(S).empty() || Num < 0 || Num > kMaxWordNumber) return false;
  std::string_view text = cleanForWords(Set, S);
  // Word 0 is the whole cleaned text, inner separators included.
  if (Num == 0) {
    Word = text;
    return true;
  }
  auto runs = wordRuns(Set, text, static_cast<std::size_t>(Num));
  // Fewer words than Num leaves Word empty and gives false.
  if (runs.size() < static_cast<std::size_t>(Num)) return false;
  Word = blankTrimmed(runs.back());
  return true;
}

std::string Get_WordFromString(const TSetOfChars& CharsSep, std::string_view S, int Num) {
  std::string word;
  Get_Word_Ex(CharsSep, S, Num, word);
  return word;
}

// Counts with the same rules as wordRuns but with no cap of kMaxWordNumber, so the count can be
// higher than the last word Get_Word_Ex reaches.
int Get_CountWordInString(const TSetOfChars& CharsSep, std::string_view S) {
  std::string_view text = cleanForWords(CharsSep, S);
  int count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && CharsSep.contains(text[i])) ++i;
    if (i >= text.size()) break;
    ++count;
    while (i < text.size() && !CharsSep.contains(text[i])) ++i;
  }
  return count;
}

int Get_IntWordFromString(const TSetOfChars& Set, std::string_view S, int Num) {
  std::string word;
  if (!Get_Word_Ex(Set, S, Num, word)) return 0;
  // A missing word, one that is not a plain signed decimal, or one outside 32 bits gives 0.
  return readDecimal(word).value_or(0);
}

}  // namespace kv::lib
