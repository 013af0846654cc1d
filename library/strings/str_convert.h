// String conversions of the function library: numbers, booleans, radixes and Roman numerals,
// and name=value texts. The line lists are in library/strings/lists.h.
//
// Readers accept ',' or '.' as the decimal separator; writers always write '.'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/strings/str_basics.h"

namespace kv::lib {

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
// True when the text, trimmed of blanks and with commas taken as points, reads whole as a
// floating-point number ('.' reads as zero).
bool IsNumber(const std::string& Sx);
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
}  // namespace kv::lib
