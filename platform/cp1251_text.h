// Code page 1251 at compile time: the byte-to-code-point table of the upper half, the letter
// case tables, and texts written as UTF-8 in the source and stored as CP1251 bytes:
//
//   using namespace kv::cp1251::literals;
//   inline constexpr std::string_view kPageRun = "Выполнить"_cp1251;  // 9 bytes, C2 FB EF ...
//
// A character that CP1251 cannot hold, or a malformed UTF-8 sequence, stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace kv::cp1251 {

// Code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
inline constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

namespace detail {

// Pairs of (upper, lower) letters among 0x80..0xBF.
inline constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kHighCasePairs = {{
    {0x80, 0x90},
    {0x81, 0x83},
    {0x8A, 0x9A},
    {0x8C, 0x9C},
    {0x8D, 0x9D},
    {0x8E, 0x9E},
    {0x8F, 0x9F},
    {0xA1, 0xA2},
    {0xA3, 0xBC},
    {0xA5, 0xB4},
    {0xA8, 0xB8},
    {0xAA, 0xBA},
    {0xAF, 0xBF},
    {0xB2, 0xB3},
    {0xBD, 0xBE},
}};

constexpr std::array<unsigned char, 256> caseTable(bool upper) {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  const auto pair = [&](int up, int low) {
    if (upper)
      t[low] = static_cast<unsigned char>(up);
    else
      t[up] = static_cast<unsigned char>(low);
  };
  for (int c = 'a'; c <= 'z'; ++c) pair(c - 32, c);
  for (int c = 0xE0; c <= 0xFF; ++c) pair(c - 32, c);
  for (auto [up, low] : kHighCasePairs) pair(up, low);
  return t;
}

}  // namespace detail

// Each byte in upper and in lower case: ASCII and Cyrillic letters and the other letters of the
// upper half; every other byte stands for itself. The case-blind comparisons all fold by kUpper.
inline constexpr std::array<unsigned char, 256> kUpper = detail::caseTable(true);
inline constexpr std::array<unsigned char, 256> kLower = detail::caseTable(false);

// The byte of a code point; -1 when CP1251 has none.
constexpr int byteOfCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

namespace detail {

// Reached only while a text is encoded at compile time: a call of it there stops the build.
void textIsNotCp1251();

// A UTF-8 literal encoded as CP1251 bytes; N is the literal's size with its terminator, never
// less than the encoded size.
template <std::size_t N>
struct EncodedText {
  char bytes[N]{};
  std::size_t size = 0;

  consteval EncodedText(const char (&utf8)[N]) {  // NOLINT: made from literals
    for (std::size_t i = 0; i + 1 < N;) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length >= N) textIsNotCp1251();
      char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) textIsNotCp1251();
        cp = (cp << 6) | (next & 0x3F);
      }
      const int byte = byteOfCodePoint(cp);
      if (byte < 0) textIsNotCp1251();
      bytes[size++] = static_cast<char>(byte);
      i += length;
    }
  }

  constexpr std::string_view view() const { return {bytes, size}; }
};

}  // namespace detail

namespace literals {

// The source's ordinary literals must be UTF-8 for the encoder to read them.
static_assert(sizeof("\u044F") == 3, "ordinary string literals are not UTF-8");

template <detail::EncodedText T>
constexpr std::string_view operator""_cp1251() {
  return T.view();
}

}  // namespace literals
}  // namespace kv::cp1251
