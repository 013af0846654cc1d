// Code page 1251 text: the byte strings used everywhere inside the program, and their
// conversion to UTF-8 and UTF-16 at the edges (terminal, files names, Qt, D-Bus).
//
// Byte 0x98 has no character in code page 1251. It maps to U+0098 (a C1 control), and U+0098
// maps back to 0x98, so that every byte string survives a round trip through Unicode.
// Characters with no byte in the code page become '?'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::cp1251 {

// The Unicode code point of one byte.
char32_t toUnicode(unsigned char byte);
// The byte of one code point, or '?' when the code page has none.
unsigned char fromUnicode(char32_t cp);

std::string toUtf8(std::string_view bytes);
// Appends one code point to a UTF-8 text.
void appendUtf8(std::string& out, char32_t cp);
// Invalid UTF-8 sequences become '?'.
std::string fromUtf8(std::string_view utf8);
std::u16string toUtf16(std::string_view bytes);
std::string fromUtf16(std::u16string_view utf16);

// Case folding of Latin and Cyrillic letters (including Ё/ё, Ў/ў, Є/є and the other
// Cyrillic letters of the code page); other bytes are unchanged.
unsigned char upCase(unsigned char c);
unsigned char lowCase(unsigned char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// ASCII-only folding: a..z <-> A..Z, every other byte unchanged.
constexpr char upAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

// Case-blind comparison by the folded bytes of both texts (Latin and Cyrillic alike);
// negative, zero or positive as strcmp.
int compareText(std::string_view a, std::string_view b);
inline bool sameText(std::string_view a, std::string_view b) {
  return compareText(a, b) == 0;
}
bool sameTextAscii(std::string_view a, std::string_view b);

}  // namespace kv::cp1251
