// Number texts follow the platform's run-time library:
// - FloatToStrF: decimal digits are rounded half away from zero at the wanted place.
//   General: Precision significant digits, trailing zeros dropped; exponent form ("1.5E20",
//   "1E-5") when the value needs more than Precision digits before the point or is below
//   0.0001. Exponent: "d.dddE+dd", Precision digits, at least Digits exponent digits.
//   Fixed / Number: Digits decimals (Number with thousand separators), exponent form when the
//   integral part needs more than Precision digits. Infinities and NaN read "INF", "-INF",
//   "NAN".
// - StrToInt: blanks may lead; a sign; decimal digits, or '$' / '0x' and hexadecimal digits
//   (hexadecimal keeps the low 32 bits, so '$FFFFFFFF' is -1); nothing may follow.
// - StrToFloat: blanks may lead and follow; a sign, digits with the decimal separator, an
//   optional exponent 'E' with sign and digits; no thousand separators.
#include "engine/runtime/values/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/runtime/values/errors.h"
#include "platform/integer_text.h"

namespace kv::engine {

namespace {

using Decimal = DecimalDigits;

// The leading decimal digits of |v|, enough to round any place a format asks for.
Decimal exactDigits(long double v) {
  Decimal d;
  d.negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0) return d;
  char buf[96];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 44);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = s.find('e');
  d.digits.push_back(s[0]);
  for (std::size_t i = 2; i < e; ++i) d.digits.push_back(s[i]);
  int exp10 = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp10);
  d.exponent = exp10 + 1;
  return d;
}

// Keeps the first n significant digits, rounding half away from zero; drops trailing zeros.
Decimal roundTo(Decimal d, int n) {
  if (d.digits.empty()) return d;
  if (n < 0) {
    d.digits.clear();
    return d;
  }
  if (static_cast<std::size_t>(n) < d.digits.size()) {
    const bool up = d.digits[static_cast<std::size_t>(n)] >= '5';
    d.digits.resize(static_cast<std::size_t>(n));
    if (up) {
      int i = n - 1;
      while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
        d.digits[static_cast<std::size_t>(i--)] = '0';
      if (i < 0) {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
        d.digits.pop_back();
        if (n == 0) d.digits = "1";
      } else {
        ++d.digits[static_cast<std::size_t>(i)];
      }
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string nonFinite(long double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::string exponentText(const Decimal& d, bool plusSign, int minDigits) {
  const int e = d.digits.empty() ? 0 : d.exponent - 1;
  std::string out = "E";
  if (e < 0)
    out += '-';
  else if (plusSign)
    out += '+';
  std::string num = std::to_string(std::abs(e));
  if (static_cast<int>(num.size()) < minDigits) num.insert(0, minDigits - num.size(), '0');
  return out + num;
}

// d.ddd with at least `mantissaDigits` digits (padding zeros), then the exponent.
std::string exponentForm(const Decimal& d, int mantissaDigits, bool plusSign, int minExpDigits,
                         char decimalSeparator) {
  std::string digits = d.digits.empty() ? "0" : d.digits;
  if (static_cast<int>(digits.size()) < mantissaDigits)
    digits.append(mantissaDigits - digits.size(), '0');
  std::string out;
  if (d.negative && !d.digits.empty()) out += '-';
  out += digits[0];
  if (digits.size() > 1) {
    out += decimalSeparator;
    out.append(digits, 1);
  }
  return out + exponentText(d, plusSign, minExpDigits);
}

// The integral and fractional digit texts of d at `decimals` places (d already rounded).
void fixedParts(const Decimal& d, int decimals, std::string& whole, std::string& frac) {
  whole.clear();
  frac.clear();
  const int e = d.digits.empty() ? 0 : d.exponent;
  for (int i = 0; i < e; ++i)
    whole += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
  if (whole.empty()) whole = "0";
  for (int i = 0; i < decimals; ++i) {
    const int k = e + i;
    frac += (k >= 0 && k < static_cast<int>(d.digits.size()))
                ? d.digits[static_cast<std::size_t>(k)]
                : '0';
  }
}

std::string groupThousands(const std::string& whole, char sep) {
  std::string out;
  const int n = static_cast<int>(whole.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += whole[static_cast<std::size_t>(i)];
  }
  return out;
}

std::string currencyText(const std::string& number, bool negative, const FormatSettings& fs) {
  const std::string& c = fs.currencyString;
  if (!negative) {
    switch (fs.currencyFormat) {
      case 1:
        return number + c;
      case 2:
        return c + " " + number;
      case 3:
        return number + " " + c;
      default:
        return c + number;
    }
  }
  // The platform's sixteen negative currency layouts.
  static constexpr const char* kNeg[16] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                           "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                           "$ -1", "1- $", "($ 1)", "(1 $)"};
  const int k = fs.negCurrFormat >= 0 && fs.negCurrFormat < 16 ? fs.negCurrFormat : 1;
  std::string out;
  for (const char* p = kNeg[k]; *p; ++p) {
    if (*p == '$')
      out += c;
    else if (*p == '1')
      out += number;
    else
      out += *p;
  }
  return out;
}

}  // namespace

DecimalDigits decimalDigits(long double v, int significant, int decimals) {
  if (!std::isfinite(v)) return {};
  const Decimal exact = exactDigits(v);
  if (exact.digits.empty()) return exact;
  int n = significant;
  if (decimals >= 0 && exact.exponent + decimals < n) n = exact.exponent + decimals;
  return roundTo(exact, n);
}

std::string intToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string floatToStr(long double value, const FormatSettings& fs) {
  return floatToStrF(value, FloatFormat::General, 15, 0, fs);
}

std::string floatToStrF(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& fs) {
  if (!std::isfinite(value)) return nonFinite(value);
  precision = precision < 1 ? 1 : (precision > 18 ? 18 : precision);
  const Decimal exact = exactDigits(value);
  switch (format) {
    case FloatFormat::General: {
      const Decimal d = roundTo(exact, precision);
      if (d.digits.empty()) return "0";
      const int minExp = digits < 0 ? 0 : (digits > 4 ? 4 : digits);
      if (d.exponent > precision || d.exponent < -3)
        return exponentForm(d, 1, false, minExp, fs.decimalSeparator);
      std::string whole, frac;
      fixedParts(d, static_cast<int>(d.digits.size()) - d.exponent, whole, frac);
      std::string out = d.negative ? "-" : "";
      out += whole;
      if (!frac.empty()) out += fs.decimalSeparator + frac;
      return out;
    }
    case FloatFormat::Exponent: {
      const Decimal d = roundTo(exact, precision);
      const int minExp = digits < 0 ? 0 : (digits > 4 ? 4 : digits);
      return exponentForm(d, precision, true, minExp, fs.decimalSeparator);
    }
    default: {
      const int decimals = digits < 0 ? 0 : (digits > 18 ? 18 : digits);
      if (!exact.digits.empty() && exact.exponent > precision) {
        const Decimal d = roundTo(exact, precision);
        return exponentForm(d, precision, true, 0, fs.decimalSeparator);
      }
      const int places = exact.digits.empty() ? 0 : exact.exponent + decimals;
      const Decimal d = roundTo(exact, places < precision ? places : precision);
      std::string whole, frac;
      fixedParts(d, decimals, whole, frac);
      if (format != FloatFormat::Fixed) whole = groupThousands(whole, fs.thousandSeparator);
      std::string number = whole;
      if (decimals > 0) number += fs.decimalSeparator + frac;
      const bool negative = d.negative && !d.digits.empty();
      if (format == FloatFormat::Currency) return currencyText(number, negative, fs);
      return negative ? "-" + number : number;
    }
  }
}

std::string currToStr(std::int64_t scaled, const FormatSettings& fs) {
  const bool negative = scaled < 0;
  const std::uint64_t mag =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string out = negative ? "-" : "";
  out += std::to_string(mag / 10000);
  std::string frac = std::to_string(mag % 10000 + 10000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += fs.decimalSeparator + frac;
  return out;
}

namespace {

// Normalises a float text to the form from_chars reads, or gives false.
bool normaliseFloat(std::string_view s, char decimalSeparator, bool allowThousands,
                    char thousandSeparator, std::string& out) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  s = s.substr(b, e - b);
  out.clear();
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out += '-';
    ++i;
  }
  int intDigits = 0, fracDigits = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      out += c;
      ++intDigits;
    } else if (allowThousands && c == thousandSeparator && c != decimalSeparator && intDigits > 0 &&
               i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') {
      continue;
    } else {
      break;
    }
  }
  if (i < s.size() && s[i] == decimalSeparator) {
    out += '.';
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      out += s[i];
      ++fracDigits;
    }
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
    int expDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) out += s[i];
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// Zeros between the point and the first significant digit, plus one.
long long countZerosAfterPoint(std::string_view norm) {
  const std::size_t p = norm.find('.');
  long long n = 1;
  for (std::size_t i = p + 1; i < norm.size() && norm[i] == '0'; ++i) ++n;
  return n;
}

// Roughly the power of ten of a normalised float text: the position of its first significant
// digit relative to the point, plus the exponent.
long long decimalMagnitude(std::string_view norm) {
  long long pos = 0, first = 0;
  bool seen = false, afterPoint = false;
  std::size_t i = 0;
  for (; i < norm.size() && norm[i] != 'e'; ++i) {
    const char c = norm[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      if (!afterPoint) ++pos;
      if (!seen && c != '0') {
        seen = true;
        first = afterPoint ? pos - countZerosAfterPoint(norm) : pos;
      }
    }
  }
  long long exp = 0;
  if (i < norm.size()) {
    std::string_view e = norm.substr(i + 1);
    const bool neg = !e.empty() && e[0] == '-';
    if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
    for (char c : e) exp = exp < 100000000 ? exp * 10 + (c - '0') : exp;
    if (neg) exp = -exp;
  }
  return first + exp;
}

std::optional<long double> readFloat(std::string_view text, const FormatSettings& fs,
                                     bool allowThousands) {
  std::string norm;
  if (!normaliseFloat(text, fs.decimalSeparator, allowThousands, fs.thousandSeparator, norm))
    return std::nullopt;
  long double v = 0;
  const char* first = norm.data();
  if (*first == '-') ++first;  // from_chars takes the minus sign, but keep -0 simple
  auto r = std::from_chars(first, norm.data() + norm.size(), v);
  if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
    // Underflow reads as zero; overflow is no valid value.
    if (r.ec == std::errc::result_out_of_range && decimalMagnitude(norm) < 0) return 0.0L;
    return std::nullopt;
  }
  return norm[0] == '-' ? -v : v;
}

}  // namespace

std::optional<std::int32_t> tryStrToInt(std::string_view text) {
  auto v = readInteger(text, 32, HexPrefixes::DollarOr0x);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> tryStrToInt64(std::string_view text) {
  return readInteger(text, 64, HexPrefixes::DollarOr0x);
}

std::optional<long double> tryStrToFloat(std::string_view text, const FormatSettings& fs) {
  // A text past the double range ("1e999") is not a number: infinity and NaN never come out
  // of a conversion to flow on into arithmetic.
  std::optional<long double> v = readFloat(text, fs, false);
  if (v && !std::isfinite(static_cast<double>(*v))) return std::nullopt;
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
  auto v = readFloat(text, fs, true);
  if (!v) return std::nullopt;
  const double d = static_cast<double>(*v);
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace kv::engine
