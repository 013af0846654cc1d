/*
 * Converts between numbers and text with std::to_chars and std::from_chars. The 32-bit reader
 * narrows the 64-bit one, the float writers go through floatToStrF, and the str-to forms raise a
 * script error naming the text where the try forms give nothing.
 */
#include "engine/runtime/numtext.h"

#include <charconv>

#include "engine/runtime/errors.h"

namespace kv::engine {

std::string intToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string floatToStr(long double value, const FormatSettings& fs) {
  return floatToStrF(value, FloatFormat::General, 15, 0, fs);
}

// Formats like printf's %g with precision significant digits, so 0.5 gives "0.5" and 1e20 gives
// "1e+20".
std::string floatToStrF(long double value, FloatFormat, int precision, int, const FormatSettings&) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

std::string currToStr(std::int64_t scaled, const FormatSettings& fs) {
  // scaled is the amount times 10000: 12345 gives "1.2345".
  return floatToStr(static_cast<long double>(scaled) / 10000, fs);
}

std::optional<std::int32_t> tryStrToInt(std::string_view text) {
  auto v = tryStrToInt64(text);
  // Reading 64 bits first makes "3000000000" an out-of-range value rather than a failed parse.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> tryStrToInt64(std::string_view text) {
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be one number: "12" reads, while "12x", " 12", "+12" and the empty text
  // fail, as does a value beyond 64 bits.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<long double> tryStrToFloat(std::string_view text, const FormatSettings&) {
  long double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::int32_t strToInt(std::string_view text) {
  if (auto v = tryStrToInt(text)) return *v;
  raise(msg::kInvalidInteger, text);
}

long double strToFloat(std::string_view text, const FormatSettings& fs) {
  if (auto v = tryStrToFloat(text, fs)) return *v;
  raise(msg::kInvalidFloat, text);
}

std::optional<double> readNumberText(std::string_view text, const FormatSettings& fs) {
  if (auto v = tryStrToFloat(text, fs)) return static_cast<double>(*v);
  return std::nullopt;
}

}  // namespace kv::engine
