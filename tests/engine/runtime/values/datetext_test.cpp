/*
 * Checks the engine's date and time text functions: formatting a serial date-time through format
 * tokens, the default short-date and long-time texts, and reading dates, times and combined texts
 * back into serials. Expected serials come from the helper at, which adds the whole-day serial of
 * the date to the day fraction of the time. The expected texts follow the fixed settings:
 * dd.mm.yyyy dates, hh:nn:ss times and English names. The try forms return std::nullopt on text
 * they reject, and the plain forms raise ScriptError with a message that quotes the text.
 */
#include "engine/runtime/values/datetext.h"

#include <gtest/gtest.h>

#include "engine/runtime/values/errors.h"
#include "platform/date_serial.h"

namespace kv::engine {
namespace {

// Sums the day serial and the day fraction, so at(2024, 3, 5, 18) is that day's serial plus 0.75;
// the optionals are dereferenced directly, so the tests pass only valid dates and times.
double at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return *date::encodeDate(y, m, d) + *date::encodeTime(h, n, s, ms);
}

TEST(FormatDateTime, Tokens) {
  // The time part is 14:07:09.045, so each token below can be checked against a known field.
  const double t = at(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  struct Case {
    const char* fmt;
    const char* want;
  };
  // Single letters print without leading zeros and doubled letters pad; m right after an hour
  // means minutes; quoted text is copied literally; upper-case tokens read like lower-case ones;
  // an empty format prints the same as c.
  const Case cases[] = {
      {"d/m/yy", "5.3.24"},
      {"dd.mm.yyyy", "05.03.2024"},
      {"ddd dddd", "Tue Tuesday"},
      {"mmm mmmm", "Mar March"},
      {"ddddd", "05.03.2024"},
      {"dddddd", "5 March 2024"},
      {"h:n:s.z", "14:7:9.45"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"hh:mm", "14:07"},  // m after h is the minute
      {"h:mm am/pm", "2:07 pm"},
      {"h:mm AM/PM", "2:07 PM"},
      {"h a/p", "2 p"},
      {"hh ampm", "02 PM"},
      {"t | tt", "14:07 | 14:07:09"},
      {"c", "05.03.2024 14:07:09"},
      {"'dd' \"mm\" yyyy", "dd mm 2024"},
      {"yyyy-mm-dd", "2024-03-05"},
      {"DD.MM.YYYY", "05.03.2024"},
      {"", "05.03.2024 14:07:09"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDateTime(c.fmt, t), c.want) << c.fmt;
  // On the 12-hour clock, hour 0 shows as 12 am and hour 12 as 12 pm, never as 0.
  EXPECT_EQ(formatDateTime("h am/pm", at(2024, 1, 1, 0)), "12 am");
  EXPECT_EQ(formatDateTime("h am/pm", at(2024, 1, 1, 12)), "12 pm");
}

TEST(DateTimeText, ShortDateAndLongTime) {
  // Serial 0 is day zero of the serial scale, 30.12.1899.
  EXPECT_EQ(dateToStr(0), "30.12.1899");
  // 0.75 of a day is 18 hours.
  EXPECT_EQ(timeToStr(0.75), "18:00:00");
  EXPECT_EQ(dateTimeToStr(at(2000, 2, 29)), "29.02.2000");  // midnight drops the time
  EXPECT_EQ(dateTimeToStr(at(2000, 2, 29, 0, 0, 1)), "29.02.2000 00:00:01");
  // For a negative serial the whole part picks the day (-1 is 29.12.1899) and the fraction .25
  // still counts forward from midnight, giving 06:00.
  EXPECT_EQ(dateTimeToStr(-1.25), "29.12.1899 06:00:00");
}

TEST(StrToDate, ReadsTheShortDateOrder) {
  EXPECT_EQ(tryStrToDate("05.03.2024"), at(2024, 3, 5));
  EXPECT_EQ(tryStrToDate(" 5.3.2024 "), at(2024, 3, 5));
  // 2001 has no 29 February, so the day is checked against the month, not only against 31.
  EXPECT_EQ(tryStrToDate("29.02.2001"), std::nullopt);
  EXPECT_EQ(tryStrToDate("32.01.2024"), std::nullopt);
  // Only the settings' date separator is accepted, and it is '.' here.
  EXPECT_EQ(tryStrToDate("05/03/2024"), std::nullopt);
  EXPECT_EQ(tryStrToDate("05.03.2024x"), std::nullopt);
  EXPECT_EQ(tryStrToDate(""), std::nullopt);
  EXPECT_EQ(tryStrToDate("5"), std::nullopt);
  // A two-digit year lands in the window; a missing year is this year.
  const auto twoDigit = tryStrToDate("05.03.24");
  // Only the last two digits are checked, since the century chosen for a two-digit year depends on
  // the window around the current year.
  ASSERT_TRUE(twoDigit.has_value());
  EXPECT_EQ(date::decodeDate(*twoDigit).year % 100, 24);
  ASSERT_TRUE(tryStrToDate("05.03").has_value());
  // With a month-first short date format and '/' as separator, the same reader takes 3/5/2024 as 5
  // March.
  FormatSettings us = FormatSettings::fixed();
  us.shortDateFormat = "m/d/yyyy";
  us.dateSeparator = '/';
  EXPECT_EQ(tryStrToDate("3/5/2024", us), at(2024, 3, 5));
  // FAIL runs only if strToDate returns without raising.
  try {
    strToDate("x");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid date");
  }
}

TEST(StrToTime, HoursMinutesSecondsAndMarkers) {
  // Seconds may be left out; 18:00 is 0.75 of a day.
  EXPECT_EQ(tryStrToTime("18:00"), 0.75);
  EXPECT_EQ(tryStrToTime("06:00:00"), 0.25);
  EXPECT_EQ(tryStrToTime("12:00:00.500"), *date::encodeTime(12, 0, 0, 500));
  EXPECT_EQ(tryStrToTime("6 PM"), 0.75);
  // 12 am maps to hour 0, so the result is exactly midnight.
  EXPECT_EQ(tryStrToTime("12:00 am"), 0.0);
  // Hours run 0 to 23, so 24:00 is refused; an am/pm marker refuses hours above 12, and a bare
  // hour needs a marker to be read.
  EXPECT_EQ(tryStrToTime("24:00"), std::nullopt);
  EXPECT_EQ(tryStrToTime("13:00 pm"), std::nullopt);
  EXPECT_EQ(tryStrToTime("10"), std::nullopt);
  EXPECT_EQ(tryStrToTime("10:61"), std::nullopt);
  EXPECT_THROW(strToTime("noon"), ScriptError);
}

TEST(StrToDateTime, DateTimeOrEither) {
  // The date and the time are joined by a space.
  EXPECT_EQ(tryStrToDateTime("05.03.2024 14:07:09"), at(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(tryStrToDateTime("05.03.2024"), at(2024, 3, 5));
  // A time alone gives just the fraction, on day zero.
  EXPECT_EQ(tryStrToDateTime("18:00"), 0.75);
  // A time part that does not read makes the whole text fail rather than falling back to the date
  // alone.
  EXPECT_EQ(tryStrToDateTime("05.03.2024 25:00"), std::nullopt);
  try {
    strToDateTime("05.03.2024 x");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "'05.03.2024 x' is not a valid date and time");
  }
}

}  // namespace
}  // namespace kv::engine
