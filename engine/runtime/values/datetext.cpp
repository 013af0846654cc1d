// Date and time texts follow the platform's run-time library (SysUtils FormatDateTime,
// StrToDate, StrToTime, StrToDateTime):
// - Tokens, any letter case: c (short date, then the long time unless it is midnight), d dd
//   ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm (minutes instead of months
//   right after an h or hh), y yy (two-digit year), yyy yyyy (four digits), h hh, n nn, s ss,
//   z zzz, t (short time), tt (long time), am/pm a/p (12-hour clock, shown in the case
//   written), ampm (the locale's AM/PM texts), '/' the date separator, ':' the time
//   separator, text in single or double quotes as written, any other character as itself.
// - Dates are read in the order of the short date format's d, m and y; a missing year is the
//   current one; a two-digit year falls within the hundred years starting at the current year
//   less TwoDigitYearCenturyWindow. Times are h:n[:s[.z]] with an optional AM/PM marker.
//   Blanks may surround the parts.
#include "engine/runtime/values/datetext.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/numtext.h"
#include "engine/runtime/values/picture_quotes.h"
#include "platform/cp1251.h"
#include "platform/date_serial.h"

namespace kv::engine {

namespace {

std::string padded(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

bool startsWithCi(std::string_view s, std::size_t i, std::string_view word) {
  return s.size() - i >= word.size() && cp1251::sameTextAscii(s.substr(i, word.size()), word);
}

// True when the format asks for a 12-hour clock anywhere (outside quotes).
bool hasAmPm(std::string_view f) {
  PictureQuotes quotes;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (quotes.next(f[i]) == PictureChar::Picture &&
        (startsWithCi(f, i, "am/pm") || startsWithCi(f, i, "a/p") || startsWithCi(f, i, "ampm")))
      return true;
  }
  return false;
}

class DateFormatter {
 public:
  DateFormatter(double serial, const FormatSettings& fs)
      : fs_(fs), ymd_(date::decodeDate(serial)), hms_(date::decodeTime(serial)), serial_(serial) {}

  void run(std::string_view f, std::string& out, int depth) {
    if (depth > 2) return;  // the nested formats of the settings cannot recurse further
    const bool twelve = hasAmPm(f);
    bool afterHour = false;
    std::size_t i = 0;
    while (i < f.size()) {
      const char c = f[i];
      const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::size_t n = runLength(f, i);
      switch (u) {
        case '\'':
        case '"': {
          std::size_t j = i + 1;
          while (j < f.size() && f[j] != c) out += f[j++];
          i = j < f.size() ? j + 1 : j;
          continue;
        }
        case 'C':
          run(fs_.shortDateFormat, out, depth + 1);
          if (hms_.hour || hms_.minute || hms_.second || hms_.msec) {
            out += ' ';
            run(fs_.longTimeFormat, out, depth + 1);
          }
          i += 1;
          afterHour = false;
          continue;
        case 'D': {
          const std::size_t k = n > 6 ? 6 : n;
          if (k == 1) out += std::to_string(ymd_.day);
          if (k == 2) out += padded(ymd_.day, 2);
          if (k == 3) out += fs_.shortDayNames[weekday()];
          if (k == 4) out += fs_.longDayNames[weekday()];
          if (k == 5) run(fs_.shortDateFormat, out, depth + 1);
          if (k == 6) run(fs_.longDateFormat, out, depth + 1);
          i += k;
          afterHour = false;
          continue;
        }
        case 'M': {
          const std::size_t k = n > 4 ? 4 : n;
          if (afterHour && k <= 2) {
            out += k == 1 ? std::to_string(hms_.minute) : padded(hms_.minute, 2);
          } else if (ymd_.month >= 1) {
            if (k == 1) out += std::to_string(ymd_.month);
            if (k == 2) out += padded(ymd_.month, 2);
            if (k == 3) out += fs_.shortMonthNames[ymd_.month - 1];
            if (k == 4) out += fs_.longMonthNames[ymd_.month - 1];
          }
          i += k;
          afterHour = false;
          continue;
        }
        case 'Y': {
          out += n <= 2 ? padded(ymd_.year % 100, 2) : padded(ymd_.year, 4);
          i += n;
          afterHour = false;
          continue;
        }
        case 'H': {
          const std::size_t k = n > 2 ? 2 : n;
          int h = hms_.hour;
          if (twelve) {
            h %= 12;
            if (h == 0) h = 12;
          }
          out += k == 1 ? std::to_string(h) : padded(h, 2);
          i += k;
          afterHour = true;
          continue;
        }
        case 'N':
        case 'S': {
          const std::size_t k = n > 2 ? 2 : n;
          const int v = u == 'N' ? hms_.minute : hms_.second;
          out += k == 1 ? std::to_string(v) : padded(v, 2);
          i += k;
          afterHour = false;
          continue;
        }
        case 'Z': {
          const std::size_t k = n >= 3 ? 3 : 1;
          out += k == 1 ? std::to_string(hms_.msec) : padded(hms_.msec, 3);
          i += n >= 3 ? 3 : n;
          afterHour = false;
          continue;
        }
        case 'T': {
          const std::size_t k = n >= 2 ? 2 : 1;
          run(k == 1 ? fs_.shortTimeFormat : fs_.longTimeFormat, out, depth + 1);
          i += k;
          afterHour = false;
          continue;
        }
        case 'A':
          if (startsWithCi(f, i, "am/pm")) {
            const bool pm = hms_.hour >= 12;
            std::string_view w = f.substr(pm ? i + 3 : i, 2);
            out += w;
            i += 5;
          } else if (startsWithCi(f, i, "a/p")) {
            out += hms_.hour >= 12 ? f[i + 2] : f[i];
            i += 3;
          } else if (startsWithCi(f, i, "ampm")) {
            out += hms_.hour >= 12 ? fs_.timePMString : fs_.timeAMString;
            i += 4;
          } else {
            out += c;
            ++i;
          }
          continue;
        case '/':
          out += fs_.dateSeparator;
          ++i;
          continue;
        case ':':
          out += fs_.timeSeparator;
          ++i;
          continue;
        default:
          out += c;
          ++i;
          continue;
      }
    }
  }

 private:
  // Number of repetitions of f[i] (any case) from i.
  static std::size_t runLength(std::string_view f, std::size_t i) {
    const int u = std::toupper(static_cast<unsigned char>(f[i]));
    std::size_t j = i;
    while (j < f.size() && std::toupper(static_cast<unsigned char>(f[j])) == u) ++j;
    return j - i;
  }
  int weekday() const { return date::dayOfWeek(serial_) - 1; }

  const FormatSettings& fs_;
  date::YMD ymd_;
  date::HMS hms_;
  double serial_;
};

// ---- readers ---------------------------------------------------------------------------

struct Scanner {
  std::string_view s;
  std::size_t i = 0;

  void skipBlanks() {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  bool atEnd() const { return i >= s.size(); }
  // Up to `maxDigits` decimal digits; count of digits read into `digits`.
  bool number(int& value, int& digits, int maxDigits = 9) {
    skipBlanks();
    value = 0;
    digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < maxDigits) {
      value = value * 10 + (s[i] - '0');
      ++i;
      ++digits;
    }
    return digits > 0;
  }
  bool ch(char c) {
    skipBlanks();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
};

int currentYear() {
  const std::time_t t = std::time(nullptr);
  std::tm tmv{};
  localtime_r(&t, &tmv);
  return tmv.tm_year + 1900;
}

int expandYear(int yy, const FormatSettings& fs) {
  const int now = currentYear();
  if (fs.twoDigitYearCenturyWindow <= 0) return now / 100 * 100 + yy;
  const int base = now - fs.twoDigitYearCenturyWindow;
  int y = base / 100 * 100 + yy;
  if (y < base) y += 100;
  return y;
}

// The order of day, month and year in the short date format, e.g. "DMY".
std::string dateOrder(const FormatSettings& fs) {
  std::string order;
  for (char c : fs.shortDateFormat) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  return order.size() == 3 ? order : "DMY";
}

std::optional<double> scanDate(Scanner& sc, const FormatSettings& fs) {
  int v[3] = {0, 0, 0}, dg[3] = {0, 0, 0};
  int count = 0;
  if (!sc.number(v[0], dg[0])) return std::nullopt;
  count = 1;
  if (!sc.ch(fs.dateSeparator) || !sc.number(v[1], dg[1])) return std::nullopt;
  count = 2;
  const std::size_t save = sc.i;
  if (sc.ch(fs.dateSeparator)) {
    if (sc.number(v[2], dg[2]))
      count = 3;
    else
      sc.i = save;
  }
  const std::string order = dateOrder(fs);
  int day = 0, month = 0, year = 0, yearDigits = 0;
  if (count == 3) {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'D') day = v[k];
      if (order[k] == 'M') month = v[k];
      if (order[k] == 'Y') year = v[k], yearDigits = dg[k];
    }
  } else {
    // Two numbers: day and month in the format's order, the current year.
    const bool monthFirst = order.find('M') < order.find('D');
    month = monthFirst ? v[0] : v[1];
    day = monthFirst ? v[1] : v[0];
    year = currentYear();
    yearDigits = 4;
  }
  if (yearDigits <= 2) year = expandYear(year, fs);
  return date::encodeDate(year, month, day);
}

std::optional<double> scanTime(Scanner& sc, const FormatSettings& fs) {
  int h = 0, n = 0, s = 0, ms = 0, dg = 0;
  if (!sc.number(h, dg, 2)) return std::nullopt;
  bool minutes = false;
  if (sc.ch(fs.timeSeparator)) {
    if (!sc.number(n, dg, 2)) return std::nullopt;
    minutes = true;
    if (sc.ch(fs.timeSeparator)) {
      if (!sc.number(s, dg, 2)) return std::nullopt;
      if (sc.ch('.') && !sc.number(ms, dg, 3)) return std::nullopt;
    }
  }
  sc.skipBlanks();
  int ampm = 0;  // 1 am, 2 pm
  auto marker = [&](std::string_view am, std::string_view pm) {
    if (!am.empty() && startsWithCi(sc.s, sc.i, am)) {
      sc.i += am.size();
      ampm = 1;
    } else if (!pm.empty() && startsWithCi(sc.s, sc.i, pm)) {
      sc.i += pm.size();
      ampm = 2;
    }
  };
  marker(fs.timeAMString, fs.timePMString);
  if (!ampm) marker("AM", "PM");
  if (!minutes && !ampm) return std::nullopt;
  if (ampm) {
    if (h < 1 || h > 12) return std::nullopt;
    h = h % 12 + (ampm == 2 ? 12 : 0);
  }
  return date::encodeTime(h, n, s, ms);
}

double combine(double d, double t) {
  return d < 0 ? d - t : d + t;
}

template <class F>
std::optional<double> whole(std::string_view text, F scan) {
  Scanner sc{text};
  auto v = scan(sc);
  sc.skipBlanks();
  if (!v || !sc.atEnd()) return std::nullopt;
  return v;
}

}  // namespace

std::string formatDateTime(std::string_view format, double serial, const FormatSettings& fs) {
  // The calendar holds 01.01.0001 to 31.12.9999: a day count outside it (infinity and NaN
  // included) is the platform's date range error, never a text of zeros.
  constexpr double kFirstDay = -693593.0;  // 01.01.0001
  constexpr double kLastDay = 2958466.0;   // the day after 31.12.9999
  if (!(serial >= kFirstDay && serial < kLastDay))
    raise(msg::kInvalidDateTime, floatToStr(serial, fs));
  std::string out;
  DateFormatter f(serial, fs);
  f.run(format.empty() ? std::string_view("c") : format, out, 0);
  return out;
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

std::optional<double> tryStrToDate(std::string_view text, const FormatSettings& fs) {
  return whole(text, [&](Scanner& sc) { return scanDate(sc, fs); });
}

std::optional<double> tryStrToTime(std::string_view text, const FormatSettings& fs) {
  return whole(text, [&](Scanner& sc) { return scanTime(sc, fs); });
}

std::optional<double> tryStrToDateTime(std::string_view text, const FormatSettings& fs) {
  auto both = whole(text, [&](Scanner& sc) -> std::optional<double> {
    auto d = scanDate(sc, fs);
    if (!d) return std::nullopt;
    sc.skipBlanks();
    if (sc.atEnd()) return d;
    auto t = scanTime(sc, fs);
    if (!t) return std::nullopt;
    return combine(*d, *t);
  });
  if (both) return both;
  return tryStrToTime(text, fs);
}

double strToDate(std::string_view text, const FormatSettings& fs) {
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
