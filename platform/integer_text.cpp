/*
 * Parses an integer text from left to right: leading blanks, one optional sign, an optional
 * hexadecimal prefix, then digits to the end. The digits build an unsigned value capped at the
 * width's all-ones mask, which is then negated and sign-extended.
 */
#include "platform/integer_text.h"

#include <limits>

namespace kv {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int64_t> readInteger(std::string_view s, int bits, HexPrefixes prefixes) {
  const std::uint64_t all =
      bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
  const std::uint64_t signedMax = all >> 1;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() &&
      (s[i] == '$' || (prefixes == HexPrefixes::AlsoBareX && (s[i] == 'x' || s[i] == 'X')))) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  const unsigned base = hex ? 16 : 10;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const int d = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    if (v > (all - static_cast<unsigned>(d)) / base) return std::nullopt;
    v = v * base + static_cast<unsigned>(d);
  }
  if (!hex && v > signedMax + (negative ? 1 : 0)) return std::nullopt;
  // Trace "-$10" at 32 bits: v is 16, its masked two's complement is 0xFFFFFFF0, and that
  // pattern's top bit then extends it to -16.
  if (negative) v = (~v + 1) & all;
  // The pattern's top bit is the sign at this width.
  if (bits < 64 && (v >> (bits - 1)) != 0) return static_cast<std::int64_t>(v | ~all);
  return static_cast<std::int64_t>(v);
}

}  // namespace kv
