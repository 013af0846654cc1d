/*
 * Converts between date-time serial numbers and text under the given FormatSettings: each ...ToStr
 * picks a format and hands the serial to formatDateTime, and each strTo... takes the value of its
 * tryStrTo... counterpart or raises.
 */
#include "engine/runtime/datetext.h"

#include "engine/runtime/errors.h"
#include "engine/runtime/numtext.h"

namespace kv::engine {

// The format is not read: the text is the serial as floatToStr writes it under fs.
std::string formatDateTime(std::string_view, double serial, const FormatSettings& fs) {
  return floatToStr(serial, fs);
}
std::string dateToStr(double serial, const FormatSettings& fs) {
  return formatDateTime(fs.shortDateFormat, serial, fs);
}
std::string timeToStr(double serial, const FormatSettings& fs) {
  return formatDateTime(fs.longTimeFormat, serial, fs);
}
std::string dateTimeToStr(double serial, const FormatSettings& fs) {
  return formatDateTime("c", serial, fs);
}
std::optional<double> tryStrToDate(std::string_view, const FormatSettings&) {
  return {};
}
std::optional<double> tryStrToTime(std::string_view, const FormatSettings&) {
  return {};
}
std::optional<double> tryStrToDateTime(std::string_view, const FormatSettings&) {
  return {};
}
double strToDate(std::string_view text, const FormatSettings& fs) {
  // When the try form gives no value, raises kInvalidDate with the text as given; strToTime and
  // strToDateTime do the same with their own messages.
  if (auto v = tryStrToDate(text, fs)) return *v;
  raise(msg::kInvalidDate, text);
}
double strToTime(std::string_view text, const FormatSettings& fs) {
  if (auto v = tryStrToTime(text, fs)) return *v;
  raise(msg::kInvalidTime, text);
}
double strToDateTime(std::string_view text, const FormatSettings& fs) {
  if (auto v = tryStrToDateTime(text, fs)) return *v;
  raise(msg::kInvalidDateTime, text);
}

}  // namespace kv::engine
