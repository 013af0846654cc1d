/*
 * Reads the system clock's local calendar fields, encodes the date and the time of day separately
 * and adds them into one serial; the text form formats that serial with the engine's date-time
 * text.
 */
#include "app/core/clock.h"

#include <chrono>
#include <ctime>

#include "engine/runtime/values/datetext.h"
#include "platform/date_serial.h"

namespace kv::app {

double NowSerial() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // to_time_t keeps whole seconds only, so the milliseconds come from the epoch count's remainder:
  // 1234567 ms gives 567.
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&t, &local);
  const double date =
      kv::date::encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(0);
  // A leap second (tm_sec 60) is shown as the last second of its minute.
  const double time =
      kv::date::encodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, ms)
          .value_or(0);
  return date + time;
}

std::string NowDateTimeText() {
  return engine::dateTimeToStr(NowSerial());
}

}  // namespace kv::app
