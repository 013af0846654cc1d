// The picture languages of the platform's run-time library: Format, FormatFloat and
// FormatMaskText (FormatDateTime lives with the date texts in engine/runtime/values/datetext.h).
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/values/format_settings.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {

// Format: "%" [index ":"] ["-"] [width] ["." precision] type, with '*' for index, width or
// precision taken from the arguments. Args is an array of the arguments (integer kinds;
// floats, currency and dates as floats; texts; Booleans; any other element reads as the
// integer 0) or one argument; empty and null give none. Raises "Format '%s' invalid or
// incompatible with argument" for a bad specifier or an argument of the wrong kind.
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
