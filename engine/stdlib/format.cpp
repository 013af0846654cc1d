// Format, FormatFloat and FormatMaskText, written from the platform's run-time library
// documentation (SysUtils Format and FormatFloat, the Mask unit's FormatMaskText):
//
// Format: plain characters are copied; "%%" is one '%'; a specifier is
// "%" [index ":"] ["-"] [width] ["." precision] type, type letters in any case. The index
// (from 0) selects the argument and the ones after it follow on from there. '*' for the
// index, width or precision takes the next argument, which must be an integer. Width pads
// with blanks on the left, or on the right after '-'. Types: d (integer; precision = minimum
// digits, zeros on the left), u (the integer unsigned), x (upper-case hexadecimal, precision
// as for d), e ("-d.ddd...E+ddd": precision = significant digits, default 15, at least three
// exponent digits), f (fixed, precision = decimals, default 2), g (the shorter of fixed and
// exponent form as FloatToStr writes it, precision = significant digits, default 15), n (as f with
// thousand separators), m (money: the locale's currency layout, default decimals the locale's), p
// (the integer as eight hexadecimal digits), s (text; precision = at most that many characters). d,
// u, x and p take integers; e, f, g, n and m floats; s texts; anything else raises "Format '%s'
// invalid or incompatible with argument". The engine's argument table reads a missing argument as
// the integer 0 up to the 32nd; past that it is an error. Texts are never cut. Floats are shown
// with at most 15 significant digits, the precision of the values the engine holds.
//
// FormatFloat: up to three sections separated by ';' for positive, negative and zero values;
// an empty or missing negative section formats negative values by the first one with a
// leading '-', an empty or missing zero section formats zero by the first one; a value that
// rounds to zero takes the zero section. '0' is a digit or a zero, '#' a digit or nothing,
// the first '.' the decimal separator (shown only when decimals follow), a ',' anywhere turns
// on thousand separators, "E+", "E-", "e+", "e-" followed by '0's give exponent form with that
// many exponent digits at least ('+' always shows the sign, '-' only a minus), text in single
// or double quotes and any other character is copied. Integral digits beyond the placeholders
// are all shown at the first one. An empty format gives the general 15-digit form.
//
// FormatMaskText: the mask's fields are mask ";" save-literals ";" blank. Mask characters:
// L l (letter), A a (letter or digit), C c (any character), 0 9 # (digits; # also a sign),
// upper case required, lower case optional; '>' upper-cases and '<' lower-cases what follows,
// "<>" stops the change; '\' takes the next character as a literal; ':' and '/' are the time
// and date separators; '!' aligns a short value to the right; '_' stands for a blank; any
// other character is a literal. When the second field is '0' the value holds only the
// characters of the data positions, else it holds the literals too (a literal in the value is
// matched and skipped). Missing characters are shown as blanks.
#include "engine/stdlib/format.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/numtext.h"
#include "engine/runtime/values/picture_quotes.h"
#include "platform/cp1251.h"

namespace kv::engine {

// ---- Format ----------------------------------------------------------------------------

namespace {

// The argument table of the platform holds 32 entries; missing ones read as the integer 0.
constexpr std::size_t kArgTable = 32;
// Widths and precisions beyond this are refused rather than filling memory.
constexpr int kMaxWidth = 1 << 20;

// The kind an element takes in the argument table: integer kinds as integers, single, double,
// currency and date as floats, both string kinds as strings (whole, not cut), Booleans as
// Booleans, every other element as the integer 0.
enum class ArgKind : std::uint8_t { Integer, Float, String, Boolean, Zero };

ArgKind kindOf(const Variant& v) {
  switch (v.category()) {
    case VarCategory::Integer:
      return ArgKind::Integer;
    case VarCategory::Float:
    case VarCategory::Currency:
    case VarCategory::Date:
      return ArgKind::Float;
    case VarCategory::String:
      return ArgKind::String;
    case VarCategory::Boolean:
      return ArgKind::Boolean;
    default:
      return ArgKind::Zero;
  }
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// v's digits in base 10 or 16 (upper case), zeros on the left up to minDigits.
void appendDigits(std::string& out, std::uint64_t v, unsigned base, int minDigits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buf[24];
  char* const end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = kDigits[v % base];
    v /= base;
  } while (v != 0);
  const int n = static_cast<int>(end - p);
  if (minDigits > n) out.append(static_cast<std::size_t>(minDigits - n), '0');
  out.append(p, end);
}

// An integer argument's unsigned bits: 32 of them when it fits 32 bits.
std::uint64_t unsignedBits(std::int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<std::uint32_t>(v);
  return static_cast<std::uint64_t>(v);
}

int clampPrecision(int precision, int fallback) {
  if (precision < 0) return fallback;
  return precision < 1 ? 1 : (precision > 15 ? 15 : precision);
}

int decimalsOf(int precision, int fallback) {
  if (precision < 0) return fallback;
  return precision > 18 ? 18 : precision;
}

// Reads the picture once from left to right, taking the elements of the argument array
// where they stand, and writes the text into one string.
class Formatter {
 public:
  Formatter(std::string_view format, const Variant& args, const FormatSettings& fs)
      : format_(format), fs_(fs) {
    if (args.isArray())
      args_ = args.arrayElements();
    else if (!args.isEmpty() && !args.isNull())
      args_ = std::span<const Variant>(&args, 1);
  }

  std::string run() {
    std::string out;
    out.reserve(format_.size() + 16);
    std::size_t i = 0;
    while (i < format_.size()) {
      const std::size_t pct = format_.find('%', i);
      if (pct == std::string_view::npos) {
        out.append(format_.substr(i));
        break;
      }
      out.append(format_.substr(i, pct - i));
      if (pct + 1 < format_.size() && format_[pct + 1] == '%') {
        out += '%';
        i = pct + 2;
        continue;
      }
      i = specifier(pct + 1, out);
    }
    return out;
  }

 private:
  [[noreturn]] void fail() const { raise(msg::kFormatError, format_); }

  // The next argument; nullptr for one the array does not hold (the integer 0).
  const Variant* next() {
    const std::size_t k = argIndex_++;
    if (k < args_.size()) return &args_[k];
    if (k < kArgTable) return nullptr;
    fail();
  }

  std::int64_t integerArg() {
    const Variant* a = next();
    if (!a) return 0;
    switch (kindOf(*a)) {
      case ArgKind::Integer:
        return a->toInt64();
      case ArgKind::Zero:
        return 0;
      default:
        fail();
    }
  }

  long double floatArg() {
    const Variant* a = next();
    if (!a || kindOf(*a) != ArgKind::Float) fail();
    return a->toDouble();
  }

  // A number or '*' at i; -1 when there is neither.
  int number(std::size_t& i) {
    if (i < format_.size() && format_[i] == '*') {
      ++i;
      const std::int64_t v = integerArg();
      if (v > kMaxWidth) fail();
      return v < 0 ? 0 : static_cast<int>(v);
    }
    if (i >= format_.size() || !isDigit(format_[i])) return -1;
    long long v = 0;
    while (i < format_.size() && isDigit(format_[i])) {
      v = v * 10 + (format_[i++] - '0');
      if (v > kMaxWidth) fail();
    }
    return static_cast<int>(v);
  }

  std::size_t specifier(std::size_t i, std::string& out) {
    bool left = false;
    int width = -1;
    if (i < format_.size() && format_[i] != '-') {
      const int n = number(i);
      if (n >= 0 && i < format_.size() && format_[i] == ':') {
        argIndex_ = static_cast<std::size_t>(n);
        ++i;
      } else {
        width = n;
      }
    }
    if (width < 0) {
      if (i < format_.size() && format_[i] == '-') {
        left = true;
        ++i;
      }
      width = number(i);
    }
    int precision = -1;
    if (i < format_.size() && format_[i] == '.') {
      ++i;
      precision = number(i);
      if (precision < 0) precision = 0;
    }
    if (i >= format_.size()) fail();
    const std::size_t start = out.size();
    convert(lowerAscii(format_[i]), precision, out);
    const std::size_t length = out.size() - start;
    if (width > static_cast<int>(length)) {
      const std::size_t pad = static_cast<std::size_t>(width) - length;
      if (left)
        out.append(pad, ' ');
      else
        out.insert(start, pad, ' ');
    }
    return i + 1;
  }

  void convert(char type, int precision, std::string& out) {
    switch (type) {
      case 'd': {
        const std::int64_t v = integerArg();
        if (v < 0) out += '-';
        const std::uint64_t mag =
            v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        appendDigits(out, mag, 10, precision);
        return;
      }
      case 'u':
        appendDigits(out, unsignedBits(integerArg()), 10, precision);
        return;
      case 'x':
        appendDigits(out, unsignedBits(integerArg()), 16, precision);
        return;
      case 'p':
        appendDigits(out, unsignedBits(integerArg()), 16, 8);
        return;
      case 'e':
        appendFloatToStrF(out, floatArg(), FloatFormat::Exponent, clampPrecision(precision, 15), 3,
                          fs_);
        return;
      case 'f':
        appendFloatToStrF(out, floatArg(), FloatFormat::Fixed, 15, decimalsOf(precision, 2), fs_);
        return;
      case 'g':
        appendFloatToStrF(out, floatArg(), FloatFormat::General, clampPrecision(precision, 15), 0,
                          fs_);
        return;
      case 'n':
        appendFloatToStrF(out, floatArg(), FloatFormat::Number, 15, decimalsOf(precision, 2), fs_);
        return;
      case 'm':
        appendFloatToStrF(out, floatArg(), FloatFormat::Currency, 15,
                          decimalsOf(precision, fs_.currencyDecimals), fs_);
        return;
      case 's': {
        const Variant* a = next();
        if (!a || kindOf(*a) != ArgKind::String) fail();
        const std::string& text = a->str();
        if (precision >= 0 && precision < static_cast<int>(text.size()))
          out.append(text, 0, static_cast<std::size_t>(precision));
        else
          out += text;
        return;
      }
      default:
        fail();
    }
  }

  std::string_view format_;
  std::span<const Variant> args_;
  const FormatSettings& fs_;
  std::size_t argIndex_ = 0;
};

}  // namespace

std::string formatVariants(std::string_view format, const Variant& args, const FormatSettings& fs) {
  return Formatter(format, args, fs).run();
}

// ---- FormatFloat -----------------------------------------------------------------------

namespace {

constexpr int kFloatDigits = 15;

// The sections of a FormatFloat picture, split at ';' outside quotes.
std::vector<std::string_view> sectionsOf(std::string_view f) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  PictureQuotes quotes;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (quotes.next(f[i]) == PictureChar::Picture && f[i] == ';') {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
      if (out.size() == 2) break;
    }
  }
  out.push_back(f.substr(start));
  return out;
}

struct Picture {
  int intPlaces = 0;       // '0' and '#' before the point
  int intRequired = 0;     // places from the first '0' before the point
  int fracPlaces = 0;      // '0' and '#' after the point
  int fracRequired = 0;    // places up to the last '0' after the point
  bool thousands = false;  // a ',' anywhere
  bool exponent = false;
  std::size_t exponentAt = 0;  // position of the 'E'
  bool exponentPlus = false;
  int exponentDigits = 0;
};

bool isExponentAt(std::string_view s, std::size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 2 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') &&
         s[i + 2] == '0';
}

Picture analyse(std::string_view s) {
  Picture p;
  bool afterPoint = false;
  bool seenZero = false;
  PictureQuotes quotes;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quotes.next(c) != PictureChar::Picture) continue;
    if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.fracPlaces;
        if (c == '0') p.fracRequired = p.fracPlaces;
      } else {
        ++p.intPlaces;
        if (c == '0') seenZero = true;
        if (seenZero) ++p.intRequired;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      p.thousands = true;
    } else if (isExponentAt(s, i)) {
      p.exponent = true;
      p.exponentAt = i;
      p.exponentPlus = s[i + 1] == '+';
      std::size_t j = i + 2;
      while (j < s.size() && s[j] == '0' && p.exponentDigits < 4) ++p.exponentDigits, ++j;
      break;
    }
  }
  return p;
}

// Lays the digits into the picture. `whole` is the integral digit text (padded to the required
// places), `frac` the decimals (trimmed to what the picture shows).
std::string emit(std::string_view s, const Picture& p, const std::string& whole,
                 const std::string& frac, int exponentValue, const FormatSettings& fs) {
  std::string out;
  const int extra = static_cast<int>(whole.size()) - p.intPlaces;  // digits beyond the places
  int intSeen = 0;                                                 // integral placeholders passed
  int wholeAt = 0;                                                 // next digit of `whole` to emit
  int fracSeen = 0;
  bool afterPoint = false;
  PictureQuotes quotes;
  auto putWholeDigit = [&](int upTo) {
    // Emit digits of `whole` up to index upTo (exclusive), with thousand separators.
    while (wholeAt < upTo) {
      out += whole[static_cast<std::size_t>(wholeAt++)];
      const int left = static_cast<int>(whole.size()) - wholeAt;
      if (p.thousands && left > 0 && left % 3 == 0) out += fs.thousandSeparator;
    }
  };
  const std::size_t end = p.exponent ? p.exponentAt : s.size();
  for (std::size_t i = 0; i < end; ++i) {
    const char c = s[i];
    const PictureChar kind = quotes.next(c);
    if (kind == PictureChar::Quoted) out += c;
    if (kind != PictureChar::Picture) continue;
    if (c == '0' || c == '#') {
      if (afterPoint) {
        if (fracSeen < static_cast<int>(frac.size()))
          out += frac[static_cast<std::size_t>(fracSeen)];
        ++fracSeen;
      } else {
        ++intSeen;
        // Placeholder k (from 1) of n shows the digits whose position from the right is
        // n - k; the first also shows every digit beyond the placeholders.
        putWholeDigit(intSeen + extra);
      }
    } else if (c == '.') {
      if (!afterPoint) {
        putWholeDigit(static_cast<int>(whole.size()));
        if (!frac.empty()) out += fs.decimalSeparator;
      }
      afterPoint = true;
    } else if (c == ',') {
      // thousands are placed with the digits
    } else {
      out += c;
    }
  }
  if (!afterPoint) putWholeDigit(static_cast<int>(whole.size()));
  if (p.exponent) {
    out += s[p.exponentAt];
    if (exponentValue < 0)
      out += '-';
    else if (p.exponentPlus)
      out += '+';
    std::string digits = std::to_string(std::abs(exponentValue));
    if (static_cast<int>(digits.size()) < p.exponentDigits)
      digits.insert(0, static_cast<std::size_t>(p.exponentDigits) - digits.size(), '0');
    out += digits;
    // The rest of the picture after the exponent's zeros is copied as text.
    std::size_t j = p.exponentAt + 2 + static_cast<std::size_t>(p.exponentDigits);
    for (PictureQuotes tail; j < s.size(); ++j)
      if (tail.next(s[j]) != PictureChar::Mark) out += s[j];
  }
  return out;
}

// Formats |value| by one section; `zero` tells whether the rounded value is zero.
std::string formatSection(std::string_view s, long double value, const FormatSettings& fs,
                          bool& zero) {
  const Picture p = analyse(s);
  std::string whole, frac;
  int exponentValue = 0;
  if (p.exponent) {
    const int intDigits = p.intPlaces > 0 ? p.intPlaces : 1;
    int significant = intDigits + p.fracPlaces;
    if (significant > kFloatDigits) significant = kFloatDigits;
    const DecimalDigits d = decimalDigits(value, significant);
    zero = d.digits.empty();
    if (!zero) exponentValue = d.exponent - intDigits;
    for (int k = 0; k < intDigits; ++k)
      whole += k < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)] : '0';
    for (int k = intDigits; k < static_cast<int>(d.digits.size()); ++k)
      frac += d.digits[static_cast<std::size_t>(k)];
    if (p.intPlaces == 0) whole.clear();
  } else {
    const DecimalDigits d = decimalDigits(value, kFloatDigits, p.fracPlaces);
    zero = d.digits.empty();
    const int e = zero ? 0 : d.exponent;
    for (int k = 0; k < e; ++k)
      whole += k < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)] : '0';
    for (int k = 0; k < p.fracPlaces; ++k) {
      const int at = e + k;
      frac += (at >= 0 && at < static_cast<int>(d.digits.size()))
                  ? d.digits[static_cast<std::size_t>(at)]
                  : '0';
    }
  }
  // Required zeros: on the left of the integral digits, on the right of the decimals.
  if (static_cast<int>(whole.size()) < p.intRequired)
    whole.insert(0, static_cast<std::size_t>(p.intRequired) - whole.size(), '0');
  while (static_cast<int>(frac.size()) > p.fracRequired && frac.back() == '0') frac.pop_back();
  if (static_cast<int>(frac.size()) < p.fracRequired)
    frac.append(static_cast<std::size_t>(p.fracRequired) - frac.size(), '0');
  return emit(s, p, whole, frac, exponentValue, fs);
}

}  // namespace

std::string formatFloat(std::string_view format, long double value, const FormatSettings& fs) {
  if (!std::isfinite(value) || format.empty())
    return floatToStrF(value, FloatFormat::General, kFloatDigits, 0, fs);
  const std::vector<std::string_view> sections = sectionsOf(format);
  auto has = [&](std::size_t k) { return sections.size() > k && !sections[k].empty(); };
  bool zero = false;
  if (value != 0) {
    const bool negative = value < 0;
    const std::string_view s = negative && has(1) ? sections[1] : sections[0];
    std::string text = formatSection(s, std::fabs(value), fs, zero);
    if (!zero) return negative && !has(1) ? "-" + text : text;
  }
  return formatSection(has(2) ? sections[2] : sections[0], 0, fs, zero);
}

// ---- FormatMaskText --------------------------------------------------------------------

namespace {

enum class CaseMode : std::uint8_t { Keep, Upper, Lower };

struct MaskItem {
  bool literal = true;
  char ch = 0;  // the literal, or the mask character of a data position
  CaseMode mode = CaseMode::Keep;
};

// Splits the mask at its unescaped field separators.
std::vector<std::string_view> maskFields(std::string_view mask) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '\\') {
      ++i;
    } else if (mask[i] == ';') {
      out.push_back(mask.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(mask.substr(start));
  return out;
}

bool isDataChar(char c) {
  switch (c) {
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
    case '0':
    case '9':
    case '#':
      return true;
    default:
      return false;
  }
}

char applyCase(char c, CaseMode mode) {
  const auto u = static_cast<unsigned char>(c);
  if (mode == CaseMode::Upper) return static_cast<char>(cp1251::upCase(u));
  if (mode == CaseMode::Lower) return static_cast<char>(cp1251::lowCase(u));
  return c;
}

}  // namespace

std::string formatMaskText(std::string_view editMask, std::string_view value,
                           const FormatSettings& fs) {
  const std::vector<std::string_view> fields = maskFields(editMask);
  const std::string_view mask = fields[0];
  const bool saveLiterals = !(fields.size() > 1 && !fields[1].empty() && fields[1][0] == '0');
  const char blank = ' ';

  std::vector<MaskItem> items;
  bool rightAlign = false;
  CaseMode mode = CaseMode::Keep;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '!') {
      rightAlign = true;
    } else if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') {
      mode = CaseMode::Keep;
      ++i;
    } else if (c == '>') {
      mode = CaseMode::Upper;
    } else if (c == '<') {
      mode = CaseMode::Lower;
    } else if (c == '\\') {
      if (i + 1 < mask.size()) items.push_back({true, mask[++i], CaseMode::Keep});
    } else if (c == ':') {
      items.push_back({true, fs.timeSeparator, CaseMode::Keep});
    } else if (c == '/') {
      items.push_back({true, fs.dateSeparator, CaseMode::Keep});
    } else if (c == '_') {
      items.push_back({true, ' ', CaseMode::Keep});
    } else if (isDataChar(c)) {
      items.push_back({false, c, mode});
    } else {
      items.push_back({true, c, CaseMode::Keep});
    }
  }

  std::string out;
  std::size_t vi = 0;
  if (saveLiterals) {
    for (const MaskItem& it : items) {
      if (it.literal) {
        out += it.ch;
        if (vi < value.size() && value[vi] == it.ch) ++vi;
      } else {
        out += vi < value.size() ? applyCase(value[vi++], it.mode) : blank;
      }
    }
    return out;
  }
  std::size_t dataPositions = 0;
  for (const MaskItem& it : items) dataPositions += it.literal ? 0 : 1;
  std::size_t skip = rightAlign && value.size() < dataPositions ? dataPositions - value.size() : 0;
  for (const MaskItem& it : items) {
    if (it.literal) {
      out += it.ch;
    } else if (skip > 0) {
      out += blank;
      --skip;
    } else {
      out += vi < value.size() ? applyCase(value[vi++], it.mode) : blank;
    }
  }
  return out;
}

}  // namespace kv::engine
