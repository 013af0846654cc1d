/*
 * Reads a short decimal text as one exact integer mantissa scaled by one exact power of ten, so a
 * single rounding gives the long double; any text outside these bounds gives nullopt.
 */
#include "platform/decimal_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv {

namespace {

constexpr int kMaxExactPow10 = 27;  // 5^27 < 2^64: 10^27 is exact in extended precision
constexpr int kMaxDigits = 19;      // 10^19 - 1 < 2^64
// Built at compile time by repeated multiplication by 10; each entry up to 10^27 is exact, so
// indexing gives an unrounded power.
constexpr std::array<long double, kMaxExactPow10 + 1> kExactPow10 = [] {
  std::array<long double, kMaxExactPow10 + 1> t{};
  long double v = 1;
  for (auto& x : t) {
    x = v;
    v *= 10;
  }
  return t;
}();

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<long double> shortDecimalValue(std::string_view text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  std::uint64_t mantissa = 0;
  int digits = 0, exp10 = 0;
  bool point = false, any = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(c)) return std::nullopt;
    any = true;
    if (point) --exp10;
    // Leading zeros, before or after the point, move exp10 but do not count toward the 19 digits:
    // "0.0015" gives mantissa 15 and exp10 -4, read as 15 / 10^4.
    if (mantissa == 0 && c == '0') continue;
    if (++digits > kMaxDigits) return std::nullopt;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!any) return std::nullopt;
  if (i < text.size()) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return std::nullopt;
    int e = 0;
    for (; i < text.size(); ++i) {
      if (!isDigit(text[i])) return std::nullopt;
      e = e * 10 + (text[i] - '0');
      // The cap keeps e from overflowing int; a longer exponent is refused even when the mantissa
      // is zero.
      if (e > 10000) return std::nullopt;
    }
    exp10 += negative ? -e : e;
  }
  // Zero is returned before the range test, so "0e500" reads as 0.
  if (mantissa == 0) return 0.0L;
  if (exp10 < -kMaxExactPow10 || exp10 > kMaxExactPow10) return std::nullopt;
  const long double m = static_cast<long double>(mantissa);
  return exp10 >= 0 ? m * kExactPow10[static_cast<std::size_t>(exp10)]
                    : m / kExactPow10[static_cast<std::size_t>(-exp10)];
}

}  // namespace kv
