// The number, date and time formats of the engine: one settings object, taken from the
// user's locale at start, that every text conversion of values and of the standard library
// reads. Tests pin it with FormatSettings::fixed().
#pragma once

#include <array>
#include <string>

namespace kv::engine {

struct FormatSettings {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  char dateSeparator = '.';
  char timeSeparator = ':';
  // Picture texts of FormatDateTime: 'dd.mm.yyyy', 'hh:nn:ss'...
  std::string shortDateFormat = "dd.mm.yyyy";
  std::string longDateFormat = "d mmmm yyyy";
  std::string shortTimeFormat = "hh:nn";
  std::string longTimeFormat = "hh:nn:ss";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  std::string currencyString = "$";
  int currencyFormat = 0;  // 0 '$1', 1 '1$', 2 '$ 1', 3 '1 $'
  int negCurrFormat = 1;   // 0 '($1)', 1 '-$1', ... as the platform numbers them
  int currencyDecimals = 2;
  std::array<std::string, 12> shortMonthNames;
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;  // Sunday first
  std::array<std::string, 7> longDayNames;
  // Two-digit years read within a window around the current year (0 = none: the current
  // century).
  int twoDigitYearCenturyWindow = 50;

  // The pinned settings: English names, '.' decimal point, ',' thousands, dd.mm.yyyy dates,
  // hh:nn:ss times.
  static FormatSettings fixed();
  // The settings of the user's locale (LC_ALL / LC_NUMERIC / LC_TIME / LANG), names in code
  // page 1251; fixed() where the locale cannot be read.
  static FormatSettings fromLocale();
};

// The engine's settings object: fromLocale() on first use.
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);

}  // namespace kv::engine
