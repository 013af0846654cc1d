/*
 * Keeps the engine's single format settings object, built on first use. It also builds the pinned
 * English settings that tests use.
 */
#include "engine/runtime/values/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// The function-local static is built on the first call. formatSettings and setFormatSettings both
// reach this same object.
FormatSettings& current() {
  static FormatSettings settings = FormatSettings::fromLocale();
  return settings;
}

}  // namespace

// Only the month and day names are filled here; every other field keeps its member default.
FormatSettings FormatSettings::fixed() {
  FormatSettings fs;
  fs.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  fs.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                       "July",    "August",   "September", "October", "November", "December"};
  fs.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  fs.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return fs;
}

FormatSettings FormatSettings::fromLocale() {
  return fixed();
}

const FormatSettings& formatSettings() {
  return current();
}

// The object is overwritten in place, so references already taken from formatSettings() see the
// new values.
void setFormatSettings(const FormatSettings& settings) {
  current() = settings;
}

}  // namespace kv::engine
