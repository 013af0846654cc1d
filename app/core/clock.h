// The current local date and time as the platform's date-time text (short date, a blank and
// the long time), for the clock of the status strip and the ABOUT section.
#pragma once

#include <string>

namespace kv::app {

// The local time now as a day count from 30.12.1899 with the time as the fraction.
double NowSerial();
std::string NowDateTimeText();

}  // namespace kv::app
