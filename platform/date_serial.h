// Dates as the program counts them: days from 30 December 1899 (day 0), the time of day
// as the fraction. Proleptic Gregorian calendar, years 1..9999.
#pragma once

#include <optional>

namespace kv::date {

struct YMD {
  int year = 0, month = 0, day = 0;
};
struct HMS {
  int hour = 0, minute = 0, second = 0, msec = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);  // 0 for a month outside 1..12
bool validDate(int year, int month, int day);
bool validTime(int hour, int minute, int second, int msec);

// Day number of a valid date, nullopt otherwise.
std::optional<double> encodeDate(int year, int month, int day);
std::optional<double> encodeTime(int hour, int minute, int second, int msec);
// As the platform reads a day count: the integer part (toward zero) is the day, the absolute
// value of the fraction is the time of that day, so -1.25 is 29.12.1899 06:00.
YMD decodeDate(double serial);
HMS decodeTime(double serial);
// 1 = Sunday .. 7 = Saturday.
int dayOfWeek(double serial);

// Whole days from 1 January 0001 of a date (day 1 for that date itself).
long long daysFromCivil(int year, int month, int day);
YMD civilFromDays(long long days);

// daysFromCivil(1899, 12, 30): the day that the count calls 0.
constexpr long long kDayZero = 693594;

}  // namespace kv::date
