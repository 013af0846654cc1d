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

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/runtime/values/errors.h"
#include "platform/decimal_text.h"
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

// ---- The digits of a double by integer arithmetic --------------------------------------
//
// A double is m * 2^e. Scaled to seventeen digits, floor(|v| * 10^(17 - p)) (p the decimal
// exponent) is found exactly in 128 bits for every double below 2^127 and above 10^-16, and
// the rounding of any place from the first to the seventeenth follows from it: the digits
// below the place, and for the seventeenth the bit below the cut. The 45 digits of
// exactDigits are a rounding of the exact expansion too, but in this range the exact value
// lies at least 2^-75 of a unit of the seventeenth digit from a half or a carry, far more
// than that rounding moves it, so both round every place alike.

__extension__ using Uint128 = unsigned __int128;

// The powers base^0 .. base^(N - 1).
template <class T, std::size_t N>
constexpr std::array<T, N> Powers(unsigned base) {
  std::array<T, N> t{};
  T v = 1;
  for (auto& x : t) {
    x = v;
    v *= base;
  }
  return t;
}

constexpr auto kPow10 = Powers<std::uint64_t, 20>(10);
constexpr int kMaxPow5 = 32;  // m * 5^32 < 2^128
constexpr auto kPow5 = Powers<Uint128, kMaxPow5 + 1>(5);
constexpr int kMaxPow10Wide = 24;
constexpr auto kPow10Wide = Powers<Uint128, kMaxPow10Wide + 1>(10);

struct Scaled17 {
  int exponent = 0;     // 10^(exponent - 1) <= |v| < 10^exponent
  std::uint64_t q = 0;  // floor(|v| * 10^(17 - exponent)), in [10^16, 10^17)
  bool halfUp = false;  // the part below q is at least one half
};

// |v| > 0 scaled to seventeen digits; nullopt outside the range or for a long double that is
// no double.
std::optional<Scaled17> scaled17(long double v) {
  const double d = static_cast<double>(v);
  if (static_cast<long double>(d) != v) return std::nullopt;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return std::nullopt;  // subnormal: far below the range
  m |= std::uint64_t{1} << 52;
  const int e = biased - 1075;
  if (e > 74) return std::nullopt;
  const int b = e + 52;  // 2^b <= |v| < 2^(b+1)
  // floor(b log10 2) + 1, or one off: the check below moves it.
  int p = ((b * 78913) >> 18) + 1;
  for (int tries = 0; tries < 3; ++tries) {
    const int s = 17 - p;
    Uint128 q = 0;
    bool half = false;
    if (s >= 0) {
      if (s > kMaxPow5) return std::nullopt;
      const Uint128 scaled = Uint128{m} * kPow5[static_cast<std::size_t>(s)];
      const int j = s + e;
      if (j >= 0) {
        if (j > 63 || (scaled >> (63 - j)) != 0) return std::nullopt;
        q = scaled << j;
      } else {
        const int k = -j;
        if (k >= 128) return std::nullopt;
        q = scaled >> k;
        half = ((scaled >> (k - 1)) & 1) != 0;
      }
    } else {
      if (e < 0 || -s > kMaxPow10Wide) return std::nullopt;
      const Uint128 whole = Uint128{m} << e;
      const Uint128 unit = kPow10Wide[static_cast<std::size_t>(-s)];
      q = whole / unit;
      half = (whole % unit) * 2 >= unit;
    }
    if (q >= kPow10[17]) {
      ++p;
    } else if (q < kPow10[16]) {
      --p;
    } else {
      return Scaled17{p, static_cast<std::uint64_t>(q), half};
    }
  }
  return std::nullopt;
}

// The digits of one value, rounded at any place: by the scaled integer where it serves, from
// exactDigits otherwise.
class DigitSource {
 public:
  explicit DigitSource(long double v) : value_(v) {
    if (v == 0) {
      exact_ = Decimal{std::signbit(v), {}, 0};
    } else if (auto s = scaled17(std::fabs(v))) {
      scaled_ = *s;
    } else {
      exact_ = exactDigits(v);
    }
  }

  bool zero() const { return !scaled_ && exact_->digits.empty(); }
  int exponent() const { return scaled_ ? scaled_->exponent : exact_->exponent; }

  // roundTo(exactDigits(v), n).
  Decimal rounded(int n) {
    if (!scaled_ || n > 17) {
      if (!exact_) exact_ = exactDigits(value_);
      return roundTo(*exact_, n);
    }
    Decimal d;
    d.negative = std::signbit(value_);
    d.exponent = scaled_->exponent;
    if (n < 0) return d;
    std::uint64_t head = scaled_->q;
    if (n == 17) {
      head += scaled_->halfUp ? 1 : 0;
    } else {
      const std::uint64_t unit = kPow10[static_cast<std::size_t>(17 - n)];
      const bool up = head % unit >= unit / 2;
      head = head / unit + (up ? 1 : 0);
    }
    if (head == kPow10[static_cast<std::size_t>(n)]) {
      d.digits = "1";
      ++d.exponent;
      return d;
    }
    if (head == 0) return d;
    while (head % 10 == 0) head /= 10;
    char buf[20];
    char* end = buf + sizeof buf;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + head % 10);
      head /= 10;
    } while (head != 0);
    d.digits.assign(p, end);
    return d;
  }

 private:
  long double value_;
  std::optional<Scaled17> scaled_;
  std::optional<Decimal> exact_;
};

// ---- Writing the digits ----------------------------------------------------------------

// The digit of d at position i, counted from its first digit; '0' outside its digits.
char digitAt(const Decimal& d, int i) {
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)]
                                                         : '0';
}

void appendUnsigned(std::string& out, std::uint64_t v, int minDigits) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int n = static_cast<int>(end - p); n < minDigits; ++n) out += '0';
  out.append(p, end);
}

void appendExponent(std::string& out, const Decimal& d, bool plusSign, int minDigits) {
  const int e = d.digits.empty() ? 0 : d.exponent - 1;
  out += 'E';
  if (e < 0)
    out += '-';
  else if (plusSign)
    out += '+';
  appendUnsigned(out, static_cast<std::uint64_t>(e < 0 ? -e : e), minDigits);
}

// d.ddd with at least `mantissaDigits` digits (padding zeros), then the exponent.
void appendExponentForm(std::string& out, const Decimal& d, int mantissaDigits, bool plusSign,
                        int minExpDigits, char decimalSeparator) {
  if (d.negative && !d.digits.empty()) out += '-';
  const int n = std::max(static_cast<int>(d.digits.size()), std::max(mantissaDigits, 1));
  out += d.digits.empty() ? '0' : d.digits[0];
  if (n > 1) {
    out += decimalSeparator;
    for (int i = 1; i < n; ++i) out += digitAt(d, i);
  }
  appendExponent(out, d, plusSign, minExpDigits);
}

// The integral digits of d (at least "0"), with `thousands` between groups of three when
// `group`, then `decimals` places after the separator.
void appendFixed(std::string& out, const Decimal& d, int decimals, char decimalSeparator,
                 bool group, char thousands) {
  const int e = d.digits.empty() ? 0 : d.exponent;
  const std::size_t wholeLength =
      e <= 0 ? 1 : static_cast<std::size_t>(e + (group ? (e - 1) / 3 : 0));
  const std::size_t length =
      wholeLength + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
  const std::size_t start = out.size();
  out.resize(start + length);
  char* p = out.data() + start;
  if (e <= 0) {
    *p++ = '0';
  } else {
    for (int i = 0; i < e; ++i) {
      if (group && i > 0 && (e - i) % 3 == 0) *p++ = thousands;
      *p++ = digitAt(d, i);
    }
  }
  if (decimals <= 0) return;
  *p++ = decimalSeparator;
  for (int i = 0; i < decimals; ++i) *p++ = digitAt(d, e + i);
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
  DigitSource source(v);
  if (source.zero()) return source.rounded(0);
  int n = significant;
  if (decimals >= 0 && source.exponent() + decimals < n) n = source.exponent() + decimals;
  return source.rounded(n);
}

std::string intToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string floatToStr(long double value, const FormatSettings& fs) {
  return floatToStrF(value, FloatFormat::General, 15, 0, fs);
}

std::string floatToStrF(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& fs) {
  std::string out;
  appendFloatToStrF(out, value, format, precision, digits, fs);
  return out;
}

void appendFloatToStrF(std::string& out, long double value, FloatFormat format, int precision,
                       int digits, const FormatSettings& fs) {
  if (!std::isfinite(value)) {
    out += nonFinite(value);
    return;
  }
  precision = precision < 1 ? 1 : (precision > 18 ? 18 : precision);
  DigitSource source(value);
  switch (format) {
    case FloatFormat::General: {
      const Decimal d = source.rounded(precision);
      if (d.digits.empty()) {
        out += '0';
        return;
      }
      const int minExp = digits < 0 ? 0 : (digits > 4 ? 4 : digits);
      if (d.exponent > precision || d.exponent < -3) {
        appendExponentForm(out, d, 1, false, minExp, fs.decimalSeparator);
        return;
      }
      if (d.negative) out += '-';
      appendFixed(out, d, static_cast<int>(d.digits.size()) - d.exponent, fs.decimalSeparator,
                  false, 0);
      return;
    }
    case FloatFormat::Exponent: {
      const Decimal d = source.rounded(precision);
      const int minExp = digits < 0 ? 0 : (digits > 4 ? 4 : digits);
      appendExponentForm(out, d, precision, true, minExp, fs.decimalSeparator);
      return;
    }
    default: {
      const int decimals = digits < 0 ? 0 : (digits > 18 ? 18 : digits);
      if (!source.zero() && source.exponent() > precision) {
        appendExponentForm(out, source.rounded(precision), precision, true, 0, fs.decimalSeparator);
        return;
      }
      const int places = source.zero() ? 0 : source.exponent() + decimals;
      const Decimal d = source.rounded(places < precision ? places : precision);
      const bool negative = d.negative && !d.digits.empty();
      const bool group = format != FloatFormat::Fixed;
      if (format == FloatFormat::Currency) {
        std::string number;
        appendFixed(number, d, decimals, fs.decimalSeparator, group, fs.thousandSeparator);
        out += currencyText(number, negative, fs);
        return;
      }
      if (negative) out += '-';
      appendFixed(out, d, decimals, fs.decimalSeparator, group, fs.thousandSeparator);
      return;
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
  if (const std::optional<long double> few = shortDecimalValue(norm))
    return norm[0] == '-' ? -*few : *few;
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
