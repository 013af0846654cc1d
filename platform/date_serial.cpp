/*
 * Converts between calendar dates and the serial day count. encodeDate validates a date, then
 * subtracts kDayZero from its number counted from 1 January 0001. decodeDate adds kDayZero back,
 * and civilFromDays splits the result into 400-, 100-, 4- and 1-year spans. Times are the fraction
 * of a day, counted in milliseconds.
 */
#include "platform/date_serial.h"

#include <cmath>

namespace kv::date {

bool isLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool validDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

bool validTime(int h, int n, int s, int ms) {
  return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

long long daysFromCivil(int y, int m, int d) {
  // Days before the year, the month and the day, with 1 January 0001 as day 1.
  long long yy = y - 1;
  long long days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  for (int k = 1; k < m; ++k) days += daysInMonth(y, k);
  return days + d;
}

YMD civilFromDays(long long n) {
  // n >= 1; 400-year cycles of 146097 days.
  long long t = n - 1;
  int y = 1;
  y += static_cast<int>(t / 146097) * 400;
  t %= 146097;
  long long c = t / 36524;
  // The last day of a 400-year cycle (t = 146096) gives c = 4. Clamping keeps it in the fourth
  // century, whose leap year makes that century 36525 days long.
  if (c == 4) c = 3;
  y += static_cast<int>(c) * 100;
  t -= c * 36524;
  y += static_cast<int>(t / 1461) * 4;
  t %= 1461;
  long long k = t / 365;
  // Likewise, the last day of a 4-year span (t = 1460) gives k = 4; clamped, it becomes day 366 of
  // that span's leap year.
  if (k == 4) k = 3;
  y += static_cast<int>(k);
  t -= k * 365;
  int m = 1;
  while (t >= daysInMonth(y, m)) t -= daysInMonth(y, m++);
  return {y, m, static_cast<int>(t) + 1};
}

std::optional<double> encodeDate(int y, int m, int d) {
  if (!validDate(y, m, d)) return std::nullopt;
  return static_cast<double>(daysFromCivil(y, m, d) - kDayZero);
}

std::optional<double> encodeTime(int h, int n, int s, int ms) {
  if (!validTime(h, n, s, ms)) return std::nullopt;
  return (h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

YMD decodeDate(double serial) {
  if (!std::isfinite(serial)) return {};
  double day = std::trunc(serial) + static_cast<double>(kDayZero);
  // 3652059 is daysFromCivil(9999, 12, 31). For example, serial 0 gives day 693594, which is
  // 30.12.1899.
  if (day < 1 || day > 3652059) return {};  // outside 0001..9999
  return civilFromDays(static_cast<long long>(day));
}

HMS decodeTime(double serial) {
  if (!std::isfinite(serial)) return {};
  double frac = std::fabs(serial - std::trunc(serial));
  long long ms = std::llround(frac * 86400000.0);
  // Rounding a fraction just below 1 can reach a full day; the cap keeps the hour below 24.
  if (ms >= 86400000) ms = 86399999;
  HMS t;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.msec = static_cast<int>(ms % 1000);
  return t;
}

int dayOfWeek(double serial) {
  // Day 0 (30.12.1899) was a Saturday.
  long long d = static_cast<long long>(std::trunc(serial));
  // Day 1 is a Sunday, so (d - 1) mod 7 counts from Sunday, and adding 7 keeps negative days
  // non-negative. For example, d = 0 gives 6, returned as 7 (Saturday).
  long long r = ((d - 1) % 7 + 7) % 7;  // 0 = Sunday
  return static_cast<int>(r) + 1;
}

}  // namespace kv::date
