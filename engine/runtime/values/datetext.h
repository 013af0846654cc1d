// Dates and times as text: the picture language of FormatDateTime, and the readers of
// StrToDate, StrToTime and StrToDateTime, under the engine's format settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/values/format_settings.h"

namespace kv::engine {

// FormatDateTime: the tokens c d dd ddd dddd ddddd dddddd e ee m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz t tt am/pm a/p ampm / : and quoted text, as the platform's run-time library
// documents them.
std::string formatDateTime(std::string_view format, double serial,
                           const FormatSettings& fs = formatSettings());
std::string dateToStr(double serial, const FormatSettings& fs = formatSettings());
std::string timeToStr(double serial, const FormatSettings& fs = formatSettings());
// Short date, a blank and the long time; the time is left out at exactly midnight.
std::string dateTimeToStr(double serial, const FormatSettings& fs = formatSettings());

// Readers: the date in the order of the short date format (day, month and year here), with
// the date separator; a year may be left out (the current year) or given with two digits.
// Times: hours, minutes, optional seconds and milliseconds, optional AM/PM.
std::optional<double> tryStrToDate(std::string_view text,
                                   const FormatSettings& fs = formatSettings());
std::optional<double> tryStrToTime(std::string_view text,
                                   const FormatSettings& fs = formatSettings());
std::optional<double> tryStrToDateTime(std::string_view text,
                                       const FormatSettings& fs = formatSettings());
// The raising forms: "'%s' is not a valid date" / "... time" / "... date and time".
double strToDate(std::string_view text, const FormatSettings& fs = formatSettings());
double strToTime(std::string_view text, const FormatSettings& fs = formatSettings());
double strToDateTime(std::string_view text, const FormatSettings& fs = formatSettings());

}  // namespace kv::engine
