// String basics of the function library: trims, case folding of Latin and CP1251 Cyrillic
// letters, character and number sets, the word scanner, padding, copies and replacements.
// Every text is a std::string of CP1251 bytes; a blank is the one character 32.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::lib {

// A set over the 256 byte values (bit n stands for code n), passed by value.
template <class Tag>
class ByteSet {
 public:
  constexpr ByteSet() = default;
  bool contains(unsigned char c) const { return bits_.test(c); }
  bool contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  // Numbers outside 0..255 are never members.
  bool containsNumber(int n) const { return n >= 0 && n <= 255 && bits_.test(n); }
  void insert(unsigned char c) { bits_.set(c); }
  void erase(unsigned char c) { bits_.reset(c); }
  bool empty() const { return bits_.none(); }
  std::size_t size() const { return bits_.count(); }
  bool operator==(const ByteSet&) const = default;

 private:
  std::bitset<256> bits_;
};

// Separator and delete characters.
using TSetOfChars = ByteSet<struct CharSetTag>;
// Small option and type numbers 0..255.
using TSetOfBytes = ByteSet<struct ByteSetTag>;

// Every character of S is a member; the empty text gives the empty set.
TSetOfChars Convert_String_to_CharSet(std::string_view S);
// S read as numbers separated by TAB, blank, ',', ':', ';' or '|'; words that are not
// decimal integers in 0..255 are skipped. Only the first 255 words are looked at.
TSetOfBytes Convert_String_to_ByteSet(std::string_view S);

// Blank-trims (character 32 only).
std::string AllTrim(std::string_view Sx);
std::string LTrim(std::string_view Sx);
std::string RTrim(std::string_view Sx);
void AllTrimVar(std::string& Sx);
void LTrimVar(std::string& Sx);
void RTrimVar(std::string& Sx);

// The platform's trims: every character with a code up to 32 goes.
std::string Trim(std::string_view Sx);
std::string TrimLeft(std::string_view Sx);
std::string TrimRight(std::string_view Sx);

// Trims of the characters of a set.
std::string AllTrimSep(const TSetOfChars& Sep, std::string_view Sx);
std::string LTrimSep(const TSetOfChars& Sep, std::string_view Sx);
std::string RTrimSep(const TSetOfChars& Sep, std::string_view Sx);
void AllTrimSepVar(const TSetOfChars& Sep, std::string& Sx);
void LTrimSepVar(const TSetOfChars& Sep, std::string& Sx);
void RTrimSepVar(const TSetOfChars& Sep, std::string& Sx);

// Sx without any character of the set.
std::string Delete_Chars_From_String(const TSetOfChars& CharsDel, std::string_view Sx);

// Case folding without locale: Latin a..z, CP1251 Cyrillic 224..255 <-> 192..223 and
// Io 184 <-> 168. Every other code is left alone.
void UpCaseCyrLatChar(char& C);
void UpCaseCyrLatVar(std::string& Sx);
std::string UpCaseCyrLatStr(std::string_view Sx);
void LowCaseCyrLatChar(char& C);
void LowCaseCyrLatVar(std::string& Sx);
std::string LowCaseCyrLatStr(std::string_view Sx);

std::string ReverseString(std::string_view Sx);
// The first / last min(N, length) characters; empty for N <= 0.
std::string Copy_Left_Chars(std::string_view S, int N);
std::string Copy_Right_Chars(std::string_view S, int N);
// Characters PosFrom..PosTo counted from 1, PosTo cut to the length; empty when S is empty,
// PosFrom < 1 or PosTo < PosFrom.
std::string Copy_Chars_from_String(std::string_view S, int PosFrom, int PosTo);
// Position (from 1) of the first character of S in the set, 0 when none. With YesUpCase the
// search runs on the upper-cased S.
int Get_PosCharOfSet_in_String(const TSetOfChars& Set, std::string_view S, bool YesUpCase);

std::string Replace_Char_in_String(char CharFrom, char CharTo, std::string_view S);
void Replace_Char_in_StringVar(char CharFrom, char CharTo, std::string& S);
// Replaces every non-overlapping occurrence of sFind, compared case-blind, in one pass from
// the left; the inserted text is never searched again.
std::string Replace_Text_in_String(std::string_view S, std::string_view sFind,
                                   std::string_view sReplace);

// Longest text the padding routines build; larger counts are taken as this many characters.
inline constexpr int kMaxPadLength = 16 * 1024 * 1024;

// N copies of Ch; empty for N <= 0.
std::string Make_String_of_Char(char Ch, int N);
// Pads S in place to Count characters with Ch, at the end when ToRight, else at the front.
void Pad_String_with_Char(std::string& S, char Ch, int Count, bool ToRight);
// Decimal text of Value, zero-filled in front (after a minus sign) to Width characters.
std::string IntToStr_ZeroPad(int Value, int Width);

// S padded to CountChar characters with the character CodeChar: Mode 0 in front
// (right-aligned), any other Mode at the end.
std::string Append_Char_to_String(std::uint8_t CodeChar, std::string_view S, int CountChar,
                                  std::uint8_t Mode);
// The script's NrMode of Append_Char_to_String as the routine's Mode: <= 0 -> 0, > 0 -> 1.
std::uint8_t AppendCharModeOfNrMode(int NrMode);
// S aligned in a field of CountChar blanks: Mode 0 left, 1 centred, 2 or more right.
std::string Move_Text_in_String(std::string_view S, int CountChar, std::uint8_t Mode);
// The script's NrMode of Move_Text_in_String as the routine's Mode: < 0 -> 0 (left),
// 0 -> 1 (centred), > 0 -> 2 (right).
std::uint8_t MoveTextModeOfNrMode(int NrMode);

// Word scanner. Word 0 is the whole cleaned text; words 1..255 are counted from the left;
// any other number is a missing word.
std::string Get_WordFromString(const TSetOfChars& CharsSep, std::string_view S, int Num);
// As Get_WordFromString; false (and an empty Word) when the word is missing.
bool Get_Word_Ex(const TSetOfChars& Set, std::string_view S, int Num, std::string& Word);
int Get_CountWordInString(const TSetOfChars& CharsSep, std::string_view S);
// Word Num read as a decimal integer; 0 when missing or no integer.
int Get_IntWordFromString(const TSetOfChars& Set, std::string_view S, int Num);

}  // namespace kv::lib
