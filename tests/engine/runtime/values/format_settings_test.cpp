/*
 * Checks that formatSettings yields the fixed values (a '.' decimal point, dd.mm.yyyy, hh:nn:ss,
 * English names) and that FormatSettings::fromLocale keeps the fixed date format and decimal point
 * when LC_ALL names a C or POSIX locale.
 */
#include "engine/runtime/values/format_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv::engine {
namespace {

TEST(FormatSettings, FixedSettingsArePinned) {
  const FormatSettings& fs = formatSettings();
  EXPECT_EQ(fs.decimalSeparator, '.');
  EXPECT_EQ(fs.shortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss");
  EXPECT_EQ(fs.longMonthNames[11], "December");
  EXPECT_EQ(fs.shortDayNames[0], "Sun");
}

TEST(FormatSettings, TheCLocaleKeepsTheFixedSettings) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    ::setenv("LC_ALL", name, 1);
    // Built anew after each setenv above; LC_ALL is unset once the loop ends, so later tests run
    // without it.
    const FormatSettings fs = FormatSettings::fromLocale();
    EXPECT_EQ(fs.shortDateFormat, "dd.mm.yyyy") << name;
    EXPECT_EQ(fs.decimalSeparator, '.') << name;
  }
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace kv::engine
