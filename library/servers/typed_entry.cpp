/*
 * Turns the text typed into a cell into a number, a date, text or nothing, the way a user's entry
 * is taken. enterAsTyped checks for an empty text and a leading apostrophe, then tries
 * typedNumber, then typedDate, and otherwise keeps the text unchanged. typedValue turns that entry
 * into a store value. Both parsers first trim spaces and tabs, then read from the left, and fail
 * if any character is left over.
 */
#include "library/servers/typed_entry.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/date_serial.h"

namespace kv::lib::servers {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Only spaces and tabs count as blanks here; other whitespace stays and makes the parse fail.
std::string_view blankTrimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A run of 1..maxDigits digits at s[i], as a number; i moves past it.
bool digits(std::string_view s, std::size_t& i, int maxDigits, int& value) {
  // A run longer than maxDigits fails instead of being cut. With maxDigits 2, "123" stops after
  // "12", the next character '3' is still a digit, so the result is false. No digits at all is
  // also false.
  const std::size_t from = i;
  value = 0;
  while (i < s.size() && isDigit(s[i]) && static_cast<int>(i - from) < maxDigits)
    value = value * 10 + (s[i++] - '0');
  return i > from && (i == s.size() || !isDigit(s[i]));
}

}  // namespace

bool typedNumber(std::string_view text, double& value) {
  const std::string_view s = blankTrimmed(text);
  std::string plain;  // the number with '.' as its separator, for the C reader
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
  std::size_t mantissaDigits = 0;
  while (i < s.size() && isDigit(s[i])) plain += s[i++], ++mantissaDigits;
  if (i < s.size() && (s[i] == ',' || s[i] == '.')) {
    plain += '.';
    ++i;
    while (i < s.size() && isDigit(s[i])) plain += s[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  // An exponent needs at least one digit: "1e" fails, "1e+3" gives 1000.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    std::size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) plain += s[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  // strtod reads the C locale's '.', which the program never changes.
  char* end = nullptr;
  const double v = std::strtod(plain.c_str(), &end);
  // An overflow such as "1e999" gives an infinity, which is rejected.
  if (end != plain.c_str() + plain.size() || !std::isfinite(v)) return false;
  // A negative zero compares equal to 0, so "-0" is stored as 0.0.
  value = v == 0 ? 0.0 : v;  // no negative zero in a cell
  return true;
}

bool typedDate(std::string_view text, double& value) {
  const std::string_view s = blankTrimmed(text);
  std::size_t i = 0;
  int day = 0, month = 0, year = 0;
  // For example, "1.2.2024 9:05" gives day 1, month 2 and year 2024, then hour 9 and minute 5. The
  // year must have exactly four digits and be at least 1900.
  if (!digits(s, i, 2, day) || i >= s.size() || s[i++] != '.') return false;
  if (!digits(s, i, 2, month) || i >= s.size() || s[i++] != '.') return false;
  const std::size_t yearFrom = i;
  if (!digits(s, i, 4, year) || i - yearFrom != 4 || year < 1900) return false;
  const auto date = date::encodeDate(year, month, day);
  // When encodeDate gives no value, the text is no date.
  if (!date) return false;
  double time = 0;
  if (i < s.size()) {
    // The time must be separated from the date by at least one blank: "01.02.2024x" fails.
    if (s[i] != ' ' && s[i] != '\t') return false;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    int hour = 0, minute = 0, second = 0;
    if (!digits(s, i, 2, hour) || i >= s.size() || s[i++] != ':') return false;
    const std::size_t minuteFrom = i;
    // The hour may have one or two digits, but minutes and seconds need exactly two, so "9:5"
    // fails.
    if (!digits(s, i, 2, minute) || i - minuteFrom != 2) return false;
    if (i < s.size()) {
      if (s[i++] != ':') return false;
      const std::size_t secondFrom = i;
      if (!digits(s, i, 2, second) || i - secondFrom != 2) return false;
    }
    if (i != s.size()) return false;
    const auto t = date::encodeTime(hour, minute, second, 0);
    if (!t) return false;
    time = *t;
  }
  value = *date + time;
  return true;
}

TypedEntry enterAsTyped(std::string_view text) {
  TypedEntry entry;
  if (text.empty()) return entry;
  // The apostrophe is looked for before any trimming, so " '007" is not caught here and stays text
  // as given.
  if (text.front() == '\'') {
    entry.kind = EntryKind::Text;
    entry.text = std::string(text.substr(1));
    return entry;
  }
  // The number is tried first. "01.02.2024" fails as a number because of its second '.', and then
  // reads as a date.
  if (typedNumber(text, entry.number)) {
    entry.kind = EntryKind::Number;
  } else if (typedDate(text, entry.number)) {
    entry.kind = EntryKind::Date;
  } else {
    entry.kind = EntryKind::Text;
    entry.text = std::string(text);
  }
  return entry;
}

sheets::Value typedValue(std::string_view utf8) {
  TypedEntry e = enterAsTyped(utf8);
  switch (e.kind) {
    case EntryKind::Empty:
      break;
    case EntryKind::Number:
      return sheets::Value::ofNumber(e.number);
    case EntryKind::Date:
      return sheets::Value::ofDate(e.number);
    case EntryKind::Text:
      return sheets::Value::ofText(std::move(e.text));
  }
  // Reached only for EntryKind::Empty, that is, an empty text, which clears the cell.
  return sheets::Value::empty();
}

}  // namespace kv::lib::servers
