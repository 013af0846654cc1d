// String conversions of the function library: numbers, booleans, radixes and Roman numerals,
// name=value texts, line lists, SDF text and the clipboard as lines.
//
// Readers accept ',' or '.' as the decimal separator; writers always write '.'.
// Line lists are kv::LineList objects named by ids of the process-wide handle table; 0, an
// unknown or a released id is an absent list and gives the routine's neutral result.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/strings/str_basics.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"

namespace kv::lib {

using ListId = kv::HandleTable::Id;

// The live list of an id, or nullptr.
kv::LineList* listOf(ListId List);

// Names a list owned by the caller for as long as this object lives, so that routines taking
// a ListId can work on it.
class BorrowedList {
 public:
  explicit BorrowedList(kv::LineList& list);
  ~BorrowedList();
  BorrowedList(const BorrowedList&) = delete;
  BorrowedList& operator=(const BorrowedList&) = delete;
  ListId id() const { return id_; }

 private:
  ListId id_ = 0;
  bool owner_ = false;
};

// The platform's value parsers (no trimming beyond leading blanks, no comma handling).
// Integer: leading blanks, a sign, decimal digits, or hexadecimal digits after "$", "x", "X",
// "0x" or "0X" (hexadecimal takes all 32 bits, so "$FFFFFFFF" is -1).
std::optional<std::int32_t> parseInt(std::string_view S);
// As parseInt with 64 bits.
std::optional<std::int64_t> parseInt64(std::string_view S);
// Floating: leading blanks, a sign, digits, one point, digits, an exponent "E"/"e" with an
// optional sign and digits. A lone point reads as 0. Values outside the range fail.
std::optional<long double> parseFloat(std::string_view S);

// Numbers and booleans. Sx is blank-trimmed first; DefValue when it does not read.
int kvStrToInt(std::string_view Sx, int DefValue);
// 0..4294967295 only; DefValue otherwise.
std::uint32_t kvStrToCardinal(std::string_view Sx, std::uint32_t DefValue);
double kvStrToReal(std::string_view Sx, double DefValue);
long double kvStrToExtended(std::string_view Sx, long double DefValue);
// Precis >= 0: fixed notation with Precis decimals (at most 18); a negative Precis: the
// exponent form with 18 significant digits, such as "3.14159000000000000E+0000".
std::string kvRealToStr(double R, int Precis);
// The general format with 15 significant digits and a point, whatever the locale: trailing
// zeros dropped, the exponent form ("1.5E20", "1E-5") when the value needs more than 15
// digits before the point or lies below 0.0001; "0" for zero, "INF", "-INF", "NAN".
std::string kvFloatToStr(long double R);
// Empty -> DefValue; the words Y, YES, YE, Д, ДА, TRUE (any case) -> true; else true when
// the text reads as an integer above 0.
bool kvStrToBoolean(std::string_view Sx, bool DefValue);
// The same with the default given as a byte (non-zero is true).
bool kvStrToBooleanByteDef(std::string_view Sx, std::uint8_t DefValue);
// Nr 0: 0/1, 1: FALSE/TRUE, 2: NOT/YES, 3: NO/YES, 4 or more: НЕТ/ДА.
std::string kvBooleanToStr(bool B, std::uint8_t Nr);
// Blank-trimmed, empty -> "0", every comma -> point.
std::string NormalNumberString(std::string_view S);
// kvRealToStr(kvStrToReal(S, 0), Prec) without trailing zeros and a trailing point.
std::string Round_NumberString(std::string_view S, int Prec);

// Radixes 2..36 with digits 0-9, A-Z; the empty text for another base.
std::string Int10_to_Another(std::uint32_t v10, int BaseAnother);
// Trimmed, case-blind; 0 for another base, an empty text, a digit outside the base or a value
// beyond 32 bits.
std::uint32_t IntAnother_to_10(std::string_view vAnother, int BaseAnother);
// Read from the right, a letter smaller than its right neighbour subtracts. Throws
// LibraryError "Invalid character: %s" for anything but IVXLCDM (any case); the empty text
// is 0; a value beyond 32 bits is 0.
std::uint32_t RomanToDec(std::string_view Value);
// Greedy from M down to I; the empty text for 0.
std::string DecToRoman(std::uint32_t num);

// Name=value texts; an empty sSep means "=". The empty text when sSep does not occur.
std::string Get_ParamValue_from_String(std::string_view InString, std::string_view sSep);
std::string Get_ParamName_from_String(std::string_view InString, std::string_view sSep);
// The value of the first line whose name (before its first '=') equals Name case-blind;
// Default when there is none.
std::string Get_ValueOfName_from_List(std::string_view Name, ListId List, std::string_view Default);

// Line lists.
// Line NumParam counted from 1, blank-trimmed; empty when absent or out of range.
std::string Get_Value_from_List(int NumParam, ListId List);
// Empties and frees the list; the id is dead afterwards.
void List_Clear(ListId List);
// Removes the lines that are empty after blank-trimming; returns the number kept.
int List_DeleteEmptyLines(ListId List);
// Sep + line for each non-empty blank-trimmed line, the whole blank-trimmed; with MaxLen > 0
// no line is taken once the text is that long, and the text is cut to MaxLen.
std::string Convert_List_to_String(int MaxLen, std::string_view Sep, ListId List);
// Index of the first line matching S (both blank-trimmed, neither empty): YesWhole equal
// (with YesBegin the line's first length(S) characters equal), else S anywhere in the line;
// YesUpCase compares upper-cased. -1 when none.
int List_Find(bool YesWhole, bool YesBegin, bool YesUpCase, ListId List, std::string_view S);
int List_Find_from_Index(bool YesWhole, bool YesBegin, bool YesUpCase, ListId List, int StartIndex,
                         std::string_view S);
// Stable ascending sort. Options: 3 numeric wins over 4 date, 4 over 2 case-blind text, 2
// over 1 text; empty means 1; only other numbers: no sort. With NumWord > 0 the key is that
// word of the line (UnChars the separators), else the whole line.
void List_Sort(const TSetOfBytes& Options, const TSetOfChars& UnChars, int NumWord, ListId List);

// SDF text: each line stripped of CharsSep at both ends, quotes doubled, quoted, joined by ','.
std::string Convert_List_to_SDF(const TSetOfChars& CharsSep, ListId List);
// Convert_List_to_SDF's rule over values in place of a list's lines, appended to Out (no
// values: nothing).
void appendSdfLine(const TSetOfChars& CharsSep, std::span<const std::string_view> Values,
                   std::string& Out);
// Clears the list and fills it with the fields of Sx (stripped of CharsSep at both ends) by
// the comma-text rules; returns the line count, 0 for an absent list.
int Convert_SDF_to_List(const TSetOfChars& CharsSep, std::string_view Sx, ListId List);

// The clipboard (see library/base/clipboard.h).
// The list's text (each line ended by CR LF) goes to the clipboard; returns the line count.
int Put_to_Clipboard_from_List(ListId Buf);
// A non-empty S goes to the clipboard (true); the empty text changes nothing (false).
bool Put_to_Clipboard_from_String(std::string_view S);
// Clears the list, then reads the clipboard's text into it; true when it got a line.
bool Get_from_Clipboard_to_List(ListId Buf, bool ClearAfter);
// The clipboard's non-empty lines, blank-trimmed, joined by single blanks.
std::string Get_from_Clipboard_to_String(bool ClearAfter);
// Empties a clipboard holding text; false when it holds none.
bool Clear_Clipboard_If_Text();

}  // namespace kv::lib
