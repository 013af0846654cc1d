// Numbers as text, as the platform's run-time library writes and reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/values/format_settings.h"

namespace kv::engine {

// The platform's float formats (FloatToStrF).
enum class FloatFormat : std::uint8_t { General, Exponent, Fixed, Number, Currency };

std::string intToStr(std::int64_t value);
// General format, 15 significant digits: FloatToStr.
std::string floatToStr(long double value, const FormatSettings& fs = formatSettings());
// FloatToStrF: precision is the count of significant digits (clamped to 1..18), digits the
// exponent's minimum digits (Exponent, General) or the decimals (Fixed, Number, Currency).
std::string floatToStrF(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& fs = formatSettings());
// The same text appended to out.
void appendFloatToStrF(std::string& out, long double value, FloatFormat format, int precision,
                       int digits, const FormatSettings& fs = formatSettings());
// A currency value (scaled by 10000) as CurrToStr writes it: up to four decimals.
std::string currToStr(std::int64_t scaled, const FormatSettings& fs = formatSettings());

// The decimal digits of |v| rounded half away from zero to at most `significant` significant
// digits and, when decimals >= 0, to no digit below 10^-decimals: v = 0.D1D2... x 10^exponent,
// trailing zeros dropped, digits empty when the rounded value is zero.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
DecimalDigits decimalDigits(long double v, int significant, int decimals = -1);

// StrToInt: optional blanks before, a sign, decimal digits or '$' / '0x' hexadecimal, within
// the 32-bit range. nullopt when the text is no such integer.
std::optional<std::int32_t> tryStrToInt(std::string_view text);
std::optional<std::int64_t> tryStrToInt64(std::string_view text);
// StrToFloat: blanks around, a sign, digits with the decimal separator, an exponent.
std::optional<long double> tryStrToFloat(std::string_view text,
                                         const FormatSettings& fs = formatSettings());
// The raising forms: "'%s' is not a valid integer value" / "... floating point value".
std::int32_t strToInt(std::string_view text);
long double strToFloat(std::string_view text, const FormatSettings& fs = formatSettings());

// The value text of the engine's conversions: as tryStrToFloat, also accepting thousand
// separators between digits, as the automation coercion does.
std::optional<double> readNumberText(std::string_view text,
                                     const FormatSettings& fs = formatSettings());

}  // namespace kv::engine
