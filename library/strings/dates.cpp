/*
 * Parses and steps date texts with plain calendar arithmetic. `readDate` is the single parser.
 * `readDateInWindow` adds the 1583..3100 year check, which IsDate and Get_Days_between_Dates use,
 * while Get_IDDate parses without it. IDDates are built by `idOf` and split by `splitIDDate`. The
 * stepping functions validate the text, split its IDDate, carry day, month and year by hand, then
 * format with IDDate_to_StringDate and check the result again with IsDate, so a step out of the
 * window gives ''.
 */
#include "library/strings/dates.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "library/strings/str_basics.h"
#include "platform/date_serial.h"

namespace kv::lib {

namespace {

constexpr int kFirstYear = 1583, kLastYear = 3100;

// The caller must keep `from + count` within `s`. readDate does so by accepting only lengths 8 and
// 10; any non-digit makes the field fail.
std::optional<int> digitsAt(std::string_view s, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

// The one reader of date texts: blank-trimmed, exactly "dd?mm?yyyy" or "dd?mm?yy" with
// digits in every field (the separators are not examined) and a day that exists.
std::optional<kv::date::YMD> readDate(std::string_view text) {
  std::string s = AllTrim(text);
  if (s.size() != 8 && s.size() != 10) return std::nullopt;
  auto day = digitsAt(s, 0, 2), month = digitsAt(s, 3, 2);
  // The year is 2 digits for an 8-character text and 4 for a 10-character one. For example,
  // "05.03.24" gives 24, which FullYearOfTwoDigits then widens.
  auto year = digitsAt(s, 6, s.size() - 6);
  if (!day || !month || !year) return std::nullopt;
  int y = s.size() == 8 ? FullYearOfTwoDigits(*year) : *year;
  if (*month < 1 || *month > 12 || *day < 1 || *day > kv::date::daysInMonth(y, *month))
    return std::nullopt;
  return kv::date::YMD{y, *month, *day};
}

std::optional<kv::date::YMD> readDateInWindow(std::string_view text) {
  auto d = readDate(text);
  if (!d || d->year < kFirstYear || d->year > kLastYear) return std::nullopt;
  return d;
}

// For example, 20240305 gives year 2024, month (20240305 - 20240000) / 100 = 3 and day 5. Zero or
// a negative value gives an all-zero date.
kv::date::YMD splitIDDate(int YMD) {
  if (YMD <= 0) return {};
  int year = YMD / 10000;
  int month = (YMD - year * 10000) / 100;
  int day = YMD - year * 10000 - month * 100;
  return {year, month, day};
}

int idOf(const kv::date::YMD& d) {
  return d.year * 10000 + d.month * 100 + d.day;
}

// The date text of a stepped day, '' when it left the valid years.
std::string steppedText(const kv::date::YMD& d) {
  // IsDate rejects a step that left 1583..3100, such as one into the year 3101.
  std::string text = IDDate_to_StringDate(idOf(d), ".");
  return IsDate(text) ? text : std::string();
}

}  // namespace

int FullYearOfTwoDigits(int yy) {
  using namespace std::chrono;
  // The current year comes from the system clock, counted in UTC days.
  int now = static_cast<int>(year_month_day(floor<days>(system_clock::now())).year());
  // In 2024 the limit is 2044 % 100 = 44, so 44 gives 2044 and 45 gives 1945.
  return yy <= (now + 20) % 100 ? 2000 + yy : 1900 + yy;
}

bool IsDate(const std::string& Sx) {
  return readDateInWindow(Sx).has_value();
}

std::string NormalDateString(const std::string& Sx) {
  if (!IsDate(Sx)) return {};
  std::string s = AllTrim(Sx);
  // In both lengths the separators sit at indexes 2 and 5, so the year digits stay untouched.
  s[2] = s[5] = '.';
  return s;
}

int Get_IDDate(const std::string& sDate) {
  auto d = readDate(sDate);
  return d ? idOf(*d) : 0;
}

std::string IDDate_to_StringDate(int YMD, const std::string& sSep) {
  std::string sep = AllTrim(sSep);
  if (sep.empty()) sep = ".";
  kv::date::YMD d = splitIDDate(YMD);
  // A negative field prints as zeros.
  auto field = [](int v, int width) { return IntToStr_ZeroPad(v < 0 ? 0 : v, width); };
  return AllTrim(field(d.day, 2) + sep + field(d.month, 2) + sep + field(d.year, 4));
}

std::string GetNext_Date(const std::string& sDate) {
  if (!IsDate(sDate)) return {};
  kv::date::YMD d = splitIDDate(Get_IDDate(sDate));
  // For example, 31.12.2024 becomes day 32, which is past 31, so it goes to day 1 of month 13,
  // which goes to month 1 of 2025: "01.01.2025".
  if (++d.day > kv::date::daysInMonth(d.year, d.month)) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return steppedText(d);
}

std::string GetPred_Date(const std::string& sDate) {
  if (!IsDate(sDate)) return {};
  kv::date::YMD d = splitIDDate(Get_IDDate(sDate));
  if (--d.day < 1) {
    if (--d.month < 1) {
      d.month = 12;
      --d.year;
    }
    // The day becomes the last day of the month just entered, so 01.03.2024 steps back to
    // 29.02.2024.
    d.day = kv::date::daysInMonth(d.year, d.month);
  }
  return steppedText(d);
}

int Get_Days_between_Dates(const std::string& Date1, const std::string& Date2) {
  auto a = readDateInWindow(Date1), b = readDateInWindow(Date2);
  if (!a || !b) return -1;
  // The same day gives 0; a negative difference is reported as -1.
  long long diff = kv::date::daysFromCivil(b->year, b->month, b->day) -
                   kv::date::daysFromCivil(a->year, a->month, a->day);
  return diff < 0 ? -1 : static_cast<int>(diff);
}

}  // namespace kv::lib
