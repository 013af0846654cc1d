// The picture languages of the platform's run-time library: Format, FormatFloat and
// FormatMaskText (FormatDateTime lives with the date texts in engine/runtime/values/datetext.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/values/format_settings.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {

// One argument of Format, as the platform's tagged argument records hold them.
struct FormatArg {
  enum class Kind : std::uint8_t { Integer, Float, String, Boolean };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  long double real = 0;
  bool boolean = false;
  std::string text;

  static FormatArg ofInteger(std::int64_t v) { return {Kind::Integer, v, 0, false, {}}; }
  static FormatArg ofFloat(long double v) { return {Kind::Float, 0, v, false, {}}; }
  static FormatArg ofString(std::string v) { return {Kind::String, 0, 0, false, std::move(v)}; }
  static FormatArg ofBoolean(bool v) { return {Kind::Boolean, 0, 0, v, {}}; }
};

// The argument list of a script array: integer kinds as integers, single, double, currency
// and date as floats, both string kinds as strings (whole, not cut), Booleans as Booleans,
// every other element as the integer 0. A value that is no array is one argument; empty and
// null give none.
std::vector<FormatArg> formatArgsOf(const Variant& args);

// Format: "%" [index ":"] ["-"] [width] ["." precision] type, with '*' for index, width or
// precision taken from the arguments. Raises "Format '%s' invalid or incompatible with
// argument" for a bad specifier or an argument of the wrong kind.
std::string formatText(std::string_view format, std::span<const FormatArg> args,
                       const FormatSettings& fs = formatSettings());
std::string formatVariants(std::string_view format, const Variant& args,
                           const FormatSettings& fs = formatSettings());

// FormatFloat: sections positive;negative;zero of '0', '#', '.', ',', 'E+', 'E-' and quoted
// text.
std::string formatFloat(std::string_view format, long double value,
                        const FormatSettings& fs = formatSettings());

// FormatMaskText: the edit mask (mask;save literals;blank) applied to the value.
std::string formatMaskText(std::string_view editMask, std::string_view value,
                           const FormatSettings& fs = formatSettings());

}  // namespace kv::engine
