/*
 * Checks the day serial, in which serial 0 is 1899-12-30 and the fraction is the time of day, in
 * both directions. Impossible dates and times are refused.
 */
#include "platform/date_serial.h"

#include <gtest/gtest.h>

using namespace kv::date;

// Weekdays run from 1 for Sunday to 7 for Saturday, and serial 0 is a Saturday. 1900-03-01 is 61:
// 1 January is 2, and 31 plus 28 days later is 61, because 1900 has no 29 February.
TEST(DateSerial, KnownDays) {
  struct Case {
    int y, m, d;
    double serial;
    int dow;
  } cases[] = {
      {1899, 12, 30, 0, 7},  {1899, 12, 31, 1, 1},       {1900, 1, 1, 2, 2},
      {1900, 3, 1, 61, 5},   {2000, 2, 29, 36585, 3},    {2026, 12, 15, 46371, 3},
      {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
  };
  for (auto c : cases) {
    auto s = encodeDate(c.y, c.m, c.d);
    ASSERT_TRUE(s) << c.y;
    EXPECT_EQ(*s, c.serial) << c.y << "-" << c.m << "-" << c.d;
    auto back = decodeDate(c.serial);
    EXPECT_EQ(back.year, c.y);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
    EXPECT_EQ(dayOfWeek(c.serial), c.dow) << c.y;
  }
}

TEST(DateSerial, InvalidDatesAndTimes) {
  EXPECT_FALSE(encodeDate(1900, 2, 29));
  EXPECT_FALSE(encodeDate(2001, 13, 1));
  EXPECT_FALSE(encodeDate(0, 1, 1));
  EXPECT_FALSE(encodeTime(24, 0, 0, 0));
  EXPECT_TRUE(encodeDate(2004, 2, 29));
}

TEST(DateSerial, TimeOfDayAndNegativeDays) {
  // For -1.25 the whole part gives 29 December, not 28. The quarter day gives 06:00 whatever the
  // sign.
  auto t = decodeTime(-1.25);
  EXPECT_EQ(t.hour, 6);
  auto d = decodeDate(-1.25);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(*encodeTime(12, 0, 0, 0), 0.5);
  auto x = decodeTime(0.999999999);
  EXPECT_EQ(x.hour, 23);
  EXPECT_EQ(x.msec, 999);
}
