/*
 * Converts between texts and numbers, booleans, radix digits and Roman numerals, and splits
 * name=value texts. On the reading side, readFloat parses a whole text into a long double, and
 * numberText first trims blanks and turns commas into points, so kvStrToReal, kvStrToExtended and
 * IsNumber accept either separator. On the writing side, decimalDigits takes the 18 significant
 * digits of a double, which fixedText rounds for the fixed form of kvRealToStr. kvFloatToStr
 * builds its 15 digits from exactLeadingDigits, or from to_chars where those do not fit.
 * Round_NumberString chains kvStrToReal and kvRealToStr, and nothing is shared between calls
 * except constant tables.
 */
#include "library/strings/str_convert.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "library/base/lib_error.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/decimal_text.h"
#include "platform/integer_text.h"

namespace kv::lib {

using namespace kv::cp1251::literals;

namespace {

// to_chars is given a precision of one less than this, so the scientific text has one digit before
// the point and 17 after, 18 in all.
constexpr int kSignificantDigits = 18;

// Only character 32 is skipped, so a leading TAB stays and makes readFloat fail.
std::string_view skipLeadingBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Whole-text floating reader: [sign] digits [. digits] [(E|e) [sign] digits].
std::optional<long double> readFloat(std::string_view s) {
  s = skipLeadingBlanks(s);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  auto isDigit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  std::string normal;
  std::size_t intStart = i;
  while (isDigit(i)) ++i;
  // intPart may be empty, as in ".5", which still reads because a point is seen.
  std::string_view intPart = s.substr(intStart, i - intStart);
  std::string_view fracPart;
  bool point = false;
  if (i < s.size() && s[i] == '.') {
    point = true;
    std::size_t f = ++i;
    while (isDigit(i)) ++i;
    fracPart = s.substr(f, i - f);
  }
  // A text with neither integer digits nor a point, such as "", "-" or "e5", fails here; a lone
  // "." passes and reads as zero.
  if (intPart.empty() && !point) return std::nullopt;
  long long exponent = 0;
  const bool hasExponent = i < s.size() && (s[i] == 'e' || s[i] == 'E');
  if (hasExponent) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    if (!isDigit(i)) return std::nullopt;
    // The exponent is capped at 2^20 while its digits are read, so a long run of digits cannot
    // overflow the long long.
    for (; isDigit(i); ++i) exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 1 << 20);
    if (expNegative) exponent = -exponent;
  }
  // Anything left over, trailing blanks included, makes the whole text fail.
  if (i != s.size()) return std::nullopt;

  // Without an exponent the digits as written read as the normal form below does: the same
  // mantissa and power of ten, or, for an integer of 19 digits that the normal form's ".0"
  // makes 20, its exact value either way.
  if (!hasExponent)
    if (const std::optional<long double> few = shortDecimalValue(s.substr(intStart)))
      return negative ? -*few : *few;
  // The normal form is "I.FeX" with "0" for an empty part, and the sign is applied only at the
  // end: "-.5" becomes "0.5e0" and "3e2" becomes "3.0e2".
  normal.append(intPart.empty() ? "0" : intPart);
  normal += '.';
  normal.append(fracPart.empty() ? "0" : fracPart);
  normal += 'e';
  normal += std::to_string(exponent);
  if (const std::optional<long double> few = shortDecimalValue(normal))
    return negative ? -*few : *few;
  long double v = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Tell underflow (reads as zero) from overflow (fails) by the decimal magnitude.
    std::string digits = std::string(intPart) + std::string(fracPart);
    auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return negative ? -0.0L : 0.0L;
    long long magnitude =
        static_cast<long long>(intPart.size()) - static_cast<long long>(first) + exponent;
    if (magnitude > 0) return std::nullopt;
    // The sign is still applied at the return, so "-1e-5000" reads as a negative zero.
    v = 0;
  } else if (ec != std::errc() || end != normal.data() + normal.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::string commasToPoints(std::string_view s) {
  return Replace_Char_in_String(',', '.', s);
}

// A number text as the readers take it: blanks trimmed, commas read as points (into scratch
// only where there is one).
std::string_view numberText(std::string_view s, std::string& scratch) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // Without a comma the view points into the caller's text; with one it points into scratch, so
  // each caller keeps scratch alive in a local until parseFloat returns.
  if (s.find(',') == std::string_view::npos) return s;
  scratch = commasToPoints(s);
  return scratch;
}

// A floating value as its 18 significant decimal digits: value = d.ddd... x 10^exponent.
struct DecimalDigits {
  bool negative = false;
  std::string digits;  // 18 digits, the first non-zero unless the value is zero
  int exponent = 0;
};

DecimalDigits decimalDigits(double r) {
  DecimalDigits d;
  // signbit makes -0.0 negative, so kvRealToStr's exponent form writes "-0.000…".
  d.negative = std::signbit(r);
  std::array<char, 64> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(r),
                                 std::chars_format::scientific, kSignificantDigits - 1);
  // If to_chars fails the view is empty, no 'e' is found, and the result is eighteen zeros with
  // exponent 0.
  std::string_view sci(buf.data(),
                       ec == std::errc() ? static_cast<std::size_t>(end - buf.data()) : 0);
  auto e = sci.find('e');
  if (e == std::string_view::npos) {
    d.digits.assign(kSignificantDigits, '0');
    return d;
  }
  // For 3.14159 the text "3.14159000000000000e+00" gives the digits "314159000000000000" and
  // exponent 0.
  for (char c : sci.substr(0, e))
    if (c != '.') d.digits += c;
  d.exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  return d;
}

// Fixed notation with `decimals` digits after the point, rounded half away from zero on the
// 18 significant digits, as the platform's conversion does (2.5 -> "3", 0.125 -> "0.13").
std::string fixedText(double r, int decimals) {
  DecimalDigits d = decimalDigits(r);
  // digits[k] stands for 10^(exponent - k); keep those down to 10^-decimals.
  int keep = d.exponent + 1 + decimals;
  std::string digits = d.digits;
  int exponent = d.exponent;
  // keep < 0 means the value lies below 10^-(decimals+1), so it rounds to zero and no digits
  // remain.
  if (r == 0 || keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    // With keep 0 only the rounding digit counts: 0.006 with 2 decimals empties the digits, and
    // the carry at 281 inserts '1' at 10^-2, giving "0.01".
    bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    for (int k = keep - 1; up && k >= 0; --k) {
      char& c = digits[static_cast<std::size_t>(k)];
      up = c == '9';
      c = up ? '0' : static_cast<char>(c + 1);
    }
    // A carry out of the first digit adds a new leading '1' one power higher: 9.99 with 1 decimal
    // goes from "99" to "00" and then "100", with exponent 1, giving "10.0".
    if (up) {
      digits.insert(digits.begin(), '1');
      ++exponent;
    }
  }
  // Place the digits: position p (from 0) stands for 10^(exponent - p).
  auto digitAt = [&](int power) {
    int p = exponent - power;
    return p >= 0 && p < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(p)]
                                                         : '0';
  };
  std::string out;
  // The integer part always writes at least the units digit, so values below 1 start with "0".
  for (int power = std::max(exponent, 0); power >= 0; --power) out += digitAt(power);
  if (decimals > 0) {
    out += '.';
    for (int power = -1; power >= -decimals; --power) out += digitAt(power);
  }
  // A value that rounds to zero carries no sign.
  bool zero = out.find_first_not_of("0.") == std::string::npos;
  return d.negative && !zero ? "-" + out : out;
}
}  // namespace

std::optional<std::int32_t> parseInt(std::string_view S) {
  auto v = readInteger(S, 32, HexPrefixes::AlsoBareX);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> parseInt64(std::string_view S) {
  return readInteger(S, 64, HexPrefixes::AlsoBareX);
}

std::optional<long double> parseFloat(std::string_view S) {
  return readFloat(S);
}

int kvStrToInt(std::string_view Sx, int DefValue) {
  return parseInt(AllTrim(Sx)).value_or(DefValue);
}

std::uint32_t kvStrToCardinal(std::string_view Sx, std::uint32_t DefValue) {
  auto v = parseInt64(AllTrim(Sx));
  // The range is checked on the 64-bit read, so "-1" and "4294967296" both give DefValue.
  if (!v || *v < 0 || *v > std::int64_t{0xFFFFFFFF}) return DefValue;
  return static_cast<std::uint32_t>(*v);
}

double kvStrToReal(std::string_view Sx, double DefValue) {
  std::string scratch;
  auto v = parseFloat(numberText(Sx, scratch));
  // A value that reads as a long double but exceeds the range of a double gives DefValue, not an
  // infinity.
  if (!v || std::fabs(*v) > DBL_MAX) return DefValue;
  return static_cast<double>(*v);
}

bool IsNumber(const std::string& Sx) {
  std::string scratch;
  // The same normalising as kvStrToReal, but with no check against the range of a double.
  return parseFloat(numberText(Sx, scratch)).has_value();
}

long double kvStrToExtended(std::string_view Sx, long double DefValue) {
  std::string scratch;
  return parseFloat(numberText(Sx, scratch)).value_or(DefValue);
}

std::string kvRealToStr(double R, int Precis) {
  if (std::isnan(R)) return "NAN";
  if (std::isinf(R)) return R < 0 ? "-INF" : "INF";
  if (Precis < 0) {
    DecimalDigits d = decimalDigits(R);
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    out += '.';
    out.append(d.digits, 1);
    out += d.exponent < 0 ? "E-" : "E+";
    // The sign of the exponent is written apart and its absolute value is zero-filled to four
    // digits, so exponent -5 becomes "E-0005".
    out += IntToStr_ZeroPad(std::abs(d.exponent), 4);
    return out;
  }
  // A Precis above 18 is cut to 18.
  return fixedText(R, std::min(Precis, 18));
}

// The exact leading decimal digits of a > 0 (at least 16 of them, truncated, a = 0.D1D2... x
// 10^exponent), in 128-bit integers, for the magnitudes that fit them (about 0.01 to 1e36);
// false for the others.
bool exactLeadingDigits(long double a, std::string& digits, int& exponent) {
  static constexpr auto kPow10 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
  }();
  using U128 = unsigned __int128;
  int binary = 0;
  // With f in [0.5, 1), ldexp(f, 64) lies below 2^64, so m holds the mantissa as a 64-bit integer.
  const long double f = std::frexp(a, &binary);  // a = f x 2^binary, f in [0.5, 1)
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 64));
  // a = m x 2^e2.
  const int e2 = binary - 64;
  // With d = floor(log10 a), a x 10^k lies in [10^17, 10^18); the wider 17..19 allows for the
  // rounding of log10.
  const int k = 17 - static_cast<int>(std::floor(std::log10(a)));  // a x 10^k has 17..19 digits
  U128 q = 0;
  if (k >= 0) {
    // These bounds keep the table index inside 0..19 and the right shift below 128 bits.
    if (k > 19 || e2 >= 0 || e2 <= -128) return false;
    // m x 10^k stays below 2^64 x 10^19, which fits 128 bits, and the shift truncates to floor(a x
    // 10^k).
    q = (static_cast<U128>(m) * kPow10[static_cast<std::size_t>(k)]) >> -e2;
  } else {
    if (-k > 19 || e2 > 63) return false;
    const U128 p = kPow10[static_cast<std::size_t>(-k)];
    q = e2 >= 0 ? (static_cast<U128>(m) << e2) / p : static_cast<U128>(m) / (p << -e2);
  }
  // q must fit 64 bits for the uint64_t to_string call.
  if (q >> 64) return false;
  digits = std::to_string(static_cast<std::uint64_t>(q));
  // Fewer than 16 digits cannot decide the rounding of the 15th.
  if (digits.size() < 16) return false;
  // q has n digits and equals a x 10^k, so a = 0.D1D2… x 10^(n - k).
  exponent = static_cast<int>(digits.size()) - k;
  return true;
}

std::string kvFloatToStr(long double R) {
  if (std::isnan(R)) return "NAN";
  if (std::isinf(R)) return R < 0 ? "-INF" : "INF";
  if (R == 0) return "0";
  constexpr int kGeneralDigits = 15;
  // Exact digits where they fit 128 bits. Elsewhere the shortest digits that read back as R decide
  // the rounding of the 15th digit, unless they end in a 5 right after it (a tie of those digits,
  // not necessarily of R): then enough exact digits settle it. Any other rounding boundary between
  // R and its shortest digits would itself be a shorter text that reads back as R.
  const auto leadingDigits = [&](int precision, int& exponent) {
    std::array<char, 96> buf{};
    const auto [end, ec] = precision > 0
                               ? std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(R),
                                               std::chars_format::scientific, precision - 1)
                               : std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(R),
                                               std::chars_format::scientific);
    const std::string_view sci(buf.data(), static_cast<std::size_t>(end - buf.data()));
    const std::size_t e = sci.find('e');
    std::string digits(1, sci[0]);
    // With a single digit the 'e' sits at index 1 and there are no digits after a point.
    if (e > 2) digits.append(sci.substr(2, e - 2));
    // R = 0.D1D2... x 10^exponent.
    exponent = std::atoi(std::string(sci.substr(e + 1)).c_str()) + 1;
    return digits;
  };
  int exponent = 0;
  std::string digits;
  if (!exactLeadingDigits(std::fabs(R), digits, exponent)) {
    digits = leadingDigits(0, exponent);
    // Sixteen digits ending in '5' sit exactly at the tie after the 15th digit, so they are read
    // again with 45 digits.
    if (digits.size() == kGeneralDigits + 1 && digits.back() == '5')
      digits = leadingDigits(45, exponent);
  }
  // Short digit strings get zero padding up to a 16th digit: 1.5 gives "15000…0", whose 16th digit
  // '0' does not round.
  digits.resize(std::max<std::size_t>(digits.size(), kGeneralDigits + 1), '0');
  const bool up = digits[kGeneralDigits] >= '5';
  digits.resize(kGeneralDigits);
  if (up) {
    // A run of trailing nines turns into zeros; if every digit was 9, a '1' is put in front, the
    // last digit is dropped to keep 15, and the exponent goes up by one.
    int k = kGeneralDigits - 1;
    for (; k >= 0 && digits[static_cast<std::size_t>(k)] == '9'; --k)
      digits[static_cast<std::size_t>(k)] = '0';
    if (k >= 0) {
      ++digits[static_cast<std::size_t>(k)];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = R < 0 ? "-" : "";
  // Example: 1.5e20 gives digits "15" and exponent 21, so it prints "1.5E20"; 1e-5 has exponent -4
  // and prints "1E-5"; 0.0001 has exponent -3 and stays in fixed form.
  if (exponent > kGeneralDigits || exponent < -3) {
    out += digits[0];
    if (digits.size() > 1) out += '.' + digits.substr(1);
    const int shown = exponent - 1;
    out += shown < 0 ? "E-" : "E";
    out += std::to_string(std::abs(shown));
    return out;
  }
  const auto n = static_cast<int>(digits.size());
  // 0.00123 gives digits "123" and exponent -2, so it prints "0." + "00" + "123".
  if (exponent <= 0)
    return out + "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
  // 1200 gives digits "12" and exponent 4, so it prints "12" + "00"; 12.5 falls through and splits
  // as "12" + "." + "5".
  if (exponent >= n) return out + digits + std::string(static_cast<std::size_t>(exponent - n), '0');
  return out + digits.substr(0, static_cast<std::size_t>(exponent)) + '.' +
         digits.substr(static_cast<std::size_t>(exponent));
}

bool kvStrToBoolean(std::string_view Sx, bool DefValue) {
  std::string s = AllTrim(Sx);
  if (s.empty()) return DefValue;
  // Upper-casing lets "yes", "True" and the lower-case Cyrillic words match the table.
  UpCaseCyrLatVar(s);
  static constexpr std::array<std::string_view, 6> kTrue = {"Y",        "YES",       "YE",
                                                            "Д"_cp1251, "ДА"_cp1251, "TRUE"};
  if (std::find(kTrue.begin(), kTrue.end(), s) != kTrue.end()) return true;
  // Any other text counts as true only as an integer above 0: "2" is true, while "0", "-1" and
  // "NO" (which does not read) are false.
  return kvStrToInt(s, 0) > 0;
}

bool kvStrToBooleanByteDef(std::string_view Sx, std::uint8_t DefValue) {
  return kvStrToBoolean(Sx, DefValue != 0);
}

std::string kvBooleanToStr(bool B, std::uint8_t Nr) {
  static constexpr std::array<std::array<std::string_view, 2>, 5> kWords = {{
      {"0", "1"},
      {"FALSE", "TRUE"},
      {"NOT", "YES"},
      {"NO", "YES"},
      {"НЕТ"_cp1251, "ДА"_cp1251},
  }};
  // An Nr above 4 uses the last row.
  return std::string(kWords[std::min<std::size_t>(Nr, 4)][B ? 1 : 0]);
}

std::string NormalNumberString(std::string_view S) {
  std::string s = AllTrim(S);
  if (s.empty()) return "0";
  // The text is not checked as a number; only its commas change.
  return commasToPoints(s);
}

std::string Round_NumberString(std::string_view S, int Prec) {
  // An unreadable S reads as 0.
  std::string t = kvRealToStr(kvStrToReal(S, 0), Prec);
  // Only the fixed form is shortened: the exponent form ends with exponent digits.
  if (t.find('.') == std::string::npos || t.find('E') != std::string::npos) return t;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  // "2.50" with Prec 2 loses its zero to become "2.5", and "0.00" becomes "0." and then "0".
  if (t.empty() || t == "-") return "0";
  return t;
}

std::string Int10_to_Another(std::uint32_t v10, int BaseAnother) {
  if (BaseAnother < 2 || BaseAnother > 36) return {};
  static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto base = static_cast<std::uint32_t>(BaseAnother);
  std::string out;
  // The do-while writes "0" for zero; the digits come least-significant first, hence the reverse.
  do {
    out += kDigits[v10 % base];
    v10 /= base;
  } while (v10 != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

std::uint32_t IntAnother_to_10(std::string_view vAnother, int BaseAnother) {
  if (BaseAnother < 2 || BaseAnother > 36) return 0;
  // Trim drops every code up to 32 on both sides, not only blanks.
  std::string s = UpCaseCyrLatStr(Trim(vAnother));
  std::uint64_t v = 0;
  for (char c : s) {
    // After upper-casing, a..z count as digits too; any other character, Cyrillic included, gives
    // 0.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
    if (d < 0 || d >= BaseAnother) return 0;
    v = v * static_cast<std::uint64_t>(BaseAnother) + static_cast<std::uint64_t>(d);
    // The check runs after each digit on a 64-bit total, and 36 x 0xFFFFFFFF + 35 still fits 64
    // bits, so the total cannot wrap before it is caught.
    if (v > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(v);
}

std::uint32_t RomanToDec(std::string_view Value) {
  auto valueOf = [](char c) -> int {
    switch (c) {
      case 'I':
        return 1;
      case 'V':
        return 5;
      case 'X':
        return 10;
      case 'L':
        return 50;
      case 'C':
        return 100;
      case 'D':
        return 500;
      case 'M':
        return 1000;
      default:
        return 0;
    }
  };
  long long total = 0;
  int right = 0;
  for (auto it = Value.rbegin(); it != Value.rend(); ++it) {
    int v = valueOf(kv::cp1251::upAscii(*it));
    if (v == 0) throw LibraryError("Invalid character: " + std::string(1, *it));
    total += v < right ? -v : v;
    right = v;
  }
  return total > 0xFFFFFFFFll ? 0 : static_cast<std::uint32_t>(total);
}

std::string DecToRoman(std::uint32_t num) {
  struct Step {
    std::uint32_t value;
    std::string_view letters;
  };
  static constexpr std::array<Step, 13> kSteps = {{{1000, "M"},
                                                   {900, "CM"},
                                                   {500, "D"},
                                                   {400, "CD"},
                                                   {100, "C"},
                                                   {90, "XC"},
                                                   {50, "L"},
                                                   {40, "XL"},
                                                   {10, "X"},
                                                   {9, "IX"},
                                                   {5, "V"},
                                                   {4, "IV"},
                                                   {1, "I"}}};
  std::string out;
  for (const Step& step : kSteps) {
    std::uint32_t n = num / step.value;
    num %= step.value;
    // The reserve happens once, at the M step, for the n copies of M plus room for the rest; there
    // is no upper limit, so 4000 is "MMMM".
    if (step.value == 1000) out.reserve(n + 16);
    for (std::uint32_t k = 0; k < n; ++k) out.append(step.letters);
  }
  return out;
}

std::string Get_ParamValue_from_String(std::string_view InString, std::string_view sSep) {
  if (sSep.empty()) sSep = "=";
  // Only the first separator splits: "a=b=c" gives the name "a" and the value "b=c"; a text that
  // starts with the separator has an empty name.
  auto p = InString.find(sSep);
  return p == std::string_view::npos ? std::string()
                                     : std::string(InString.substr(p + sSep.size()));
}

std::string Get_ParamName_from_String(std::string_view InString, std::string_view sSep) {
  if (sSep.empty()) sSep = "=";
  auto p = InString.find(sSep);
  return p == std::string_view::npos ? std::string() : std::string(InString.substr(0, p));
}

}  // namespace kv::lib
