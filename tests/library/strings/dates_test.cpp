/*
 * Checks the date helpers through tables of cases: which day.month.year texts count as dates, how
 * a two-digit year becomes a full year relative to the current year, the packed
 * year*10000+month*100+day integer and its text form, normalising to dotted text, stepping one day
 * forward or back, and counting the days between two dates. The cases show the window of 1583
 * through 3100 holding for IsDate, the day steps and the day counts, but not for Get_IDDate. Only
 * the two-digit-year test reads the system clock.
 */
#include "library/strings/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kv::lib {
namespace {

struct DateCase {
  const char* text;
  bool valid;
};

TEST(Dates, IsDateChecksCalendarWindowAndShape) {
  // 1900 is not a leap year and 2000 is. Any single separator character is accepted, and blanks
  // around the text are dropped, but a tab is not. Day and month need two digits, and the year
  // needs two or four.
  const DateCase cases[] = {
      {"29.02.1900", false},    {"29.02.2000", true},   {"28.02.1900", true},
      {"31.04.2004", false},    {"30.04.2004", true},   {"31.12.1582", false},
      {"01.01.1583", true},     {"31.12.3100", true},   {"01.01.3101", false},
      {"01/02/2004", true},     {"01x02y2004", true},   {" 01.02.2004  ", true},
      {"01.02.2004abc", false},  // one strict reader: nothing may follow the year
      {"1.1.2004", false},      {"1.02.2004", false},   {"-1.02.2004", false},
      {"+1.02.2004", false},    {"00.01.2004", false},  {"01.00.2004", false},
      {"01.13.2004", false},    {"01.02.200a", false},  {"\t01.02.2004", false},
      {"01.02.04", true},       {"01.02.4", false},     {"", false},
      {"          ", false},    {"01.02.20045", false}, {"01.02. 004", false},
  };
  // The text is quoted in the failure message so that its leading and trailing blanks show.
  for (const DateCase& c : cases) EXPECT_EQ(IsDate(c.text), c.valid) << "'" << c.text << "'";
}

TEST(Dates, TwoDigitYearsSlideWithTheCurrentYear) {
  using namespace std::chrono;
  int now = static_cast<int>(year_month_day(floor<days>(system_clock::now())).year());
  // The pivot is the last two-digit year still read as 20xx. If the current year ends in 30, the
  // pivot is 50: "50" gives 2050 and "51" gives 1951.
  int pivot = (now + 20) % 100;
  EXPECT_EQ(FullYearOfTwoDigits(pivot), 2000 + pivot);
  // When the pivot is 99 there is no larger two-digit year to read as 19xx.
  if (pivot < 99) {
    EXPECT_EQ(FullYearOfTwoDigits(pivot + 1), 1900 + pivot + 1);
  }
  EXPECT_EQ(FullYearOfTwoDigits(0), 2000);
  // This year's own two digits always mean this year.
  EXPECT_EQ(FullYearOfTwoDigits(now % 100), now);

  char text[16];
  std::snprintf(text, sizeof text, "01.02.%02d", pivot);
  // The packed form is year*10000 + month*100 + day, so 1 February adds 201.
  EXPECT_EQ(Get_IDDate(text), (2000 + pivot) * 10000 + 201);
  if (pivot < 99) {
    std::snprintf(text, sizeof text, "01.02.%02d", pivot + 1);
    EXPECT_EQ(Get_IDDate(text), (1900 + pivot + 1) * 10000 + 201);
  }
}

TEST(Dates, IDDateReadsWithoutYearWindow) {
  // Years outside the IsDate window still pack, for example 1000 and 9999. An impossible day such
  // as 29.02.2100 gives 0, as do trailing text, an empty text and a negative year.
  const std::pair<const char*, int> cases[] = {
      {"01.02.2004", 20040201}, {"01.02.1000", 10000201},
      {"31.12.9999", 99991231}, {"01.02.04", 20040201},
      {"01.02.2004abc", 0},     {"31.02.2004", 0},
      {"29.02.2100", 0},        {"", 0},
      {"01.02.-004", 0},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(Get_IDDate(text), id) << text;
}

TEST(Dates, NormalDateStringKeepsTheYearDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"01-02-2004", "01.02.2004"},   {"1-2-2004", ""},   {"01/02/04", "01.02.04"},
      {" 01x02y2004 ", "01.02.2004"}, {"31.04.2004", ""}, {"", ""},
  };
  for (const auto& [text, normal] : cases) EXPECT_EQ(NormalDateString(text), normal) << text;
}

TEST(Dates, IDDateToTextIsUnchecked) {
  struct Case {
    int id;
    const char* sep;
    const char* text;
  };
  // The id is split into its decimal parts with no check. A separator made only of blanks gives a
  // dot, and " - " gives '-'. A negative id gives zeros, and 2147483647 splits into day 47, month
  // 36 and year 214748.
  const Case cases[] = {
      {20040102, " ", "02.01.2004"},
      {20040102, "/", "02/01/2004"},
      {20040102, " - ", "02-01-2004"},
      {20040102, "", "02.01.2004"},
      {0, ".", "00.00.0000"},
      {-20040102, ".", "00.00.0000"},
      {2004 * 10000 + 13 * 100 + 99, ".", "99.13.2004"},
      {10101, ".", "01.01.0001"},
      {2147483647, ".", "47.36.214748"},
  };
  for (const Case& c : cases) EXPECT_EQ(IDDate_to_StringDate(c.id, c.sep), c.text) << c.id;
}

TEST(Dates, StepsOneDayAcrossMonthsYearsAndTheWindow) {
  const std::pair<const char*, const char*> next[] = {
      {"28.02.2004", "29.02.2004"}, {"29.02.2004", "01.03.2004"}, {"28.02.2005", "01.03.2005"},
      {"31.12.1999", "01.01.2000"}, {"30.04.2004", "01.05.2004"}, {"31.12.3100", ""},
      {"01.02.2004abc", ""},        {"31.04.2004", ""},           {"", ""},
  };
  // A step beyond the window, an invalid date or an empty text gives an empty string.
  for (const auto& [from, to] : next) EXPECT_EQ(GetNext_Date(from), to) << from;
  const std::pair<const char*, const char*> pred[] = {
      {"01.03.2005", "28.02.2005"}, {"01.03.2004", "29.02.2004"}, {"01.01.2000", "31.12.1999"},
      {"01.05.2004", "30.04.2004"}, {"01.01.1583", ""},           {"02.01.1583", "01.01.1583"},
  };
  for (const auto& [from, to] : pred) EXPECT_EQ(GetPred_Date(from), to) << from;
  // A two-digit year comes back with four digits.
  EXPECT_EQ(GetNext_Date("28.02.04"), "29.02.2004");
}

TEST(Dates, DaysBetweenDates) {
  struct Case {
    const char *a, *b;
    int days;
  };
  // The result is the second date minus the first, in days. -1 comes back both for a date one day
  // earlier and for any input that is rejected or lies outside the 1583..3100 window.
  const Case cases[] = {
      {"28.02.2035", "01.03.2035", 1},      {"01.01.2004", "01.01.2005", 366},
      {"01.01.2005", "01.01.2006", 365},    {"02.01.2004", "01.01.2004", -1},
      {"01.01.2004", "01.01.2004", 0},      {"01.01.1900", "01.01.2000", 36524},
      {"01.01.1583", "31.12.3100", 554437}, {"31.12.1582", "01.01.2000", -1},
      {"01.01.2000", "01.01.3101", -1},     {"31.02.2004", "01.03.2004", -1},
      {"01.01.2004abc", "02.01.2004", -1},  {" 01.01.2004 ", "02/01/2004", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get_Days_between_Dates(c.a, c.b), c.days) << c.a << " " << c.b;
}

}  // namespace
}  // namespace kv::lib
