/*
 * Decides how a script file's bytes are encoded and converts them to and from the code page 1251
 * text the program holds. decodeTextFile first strips a byte order mark. Otherwise it runs the
 * strict isValidUtf8 test, but only when some byte is 0x80 or above. The encoding it records lets
 * encodeTextFile write the text back the same way.
 */
#include "platform/text_file.h"

#include <algorithm>

#include "platform/cp1251.h"
#include "platform/file_io.h"

namespace kv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return c >= low && c <= high;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = at(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The range of the second byte narrows for E0, ED, F0 and F4 (overlong forms, surrogates,
    // code points above U+10FFFF); the others are 80..BF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The length check comes first, so no byte past the end is read. Only the second byte uses the
    // narrowed range: E0 80 80 fails because 80 is below A0, while E0 A0 80 passes.
    if (s.size() - i < length || !continuation(at(i + 1), low, high)) return false;
    for (std::size_t k = 2; k < length; ++k)
      if (!continuation(at(i + k))) return false;
    i += length;
  }
  return true;
}

TextFile decodeTextFile(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark))
    return {cp1251::fromUtf8(bytes.substr(kByteOrderMark.size())), TextEncoding::Utf8WithMark};
  const bool beyondAscii = std::any_of(
      bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // Bytes with a high byte that fail the UTF-8 test stay as code page 1251. For example, a lone C0
  // fails because C0 is never a lead byte here.
  if (beyondAscii && isValidUtf8(bytes)) return {cp1251::fromUtf8(bytes), TextEncoding::Utf8};
  return {std::string(bytes), TextEncoding::Cp1251};
}

std::string encodeTextFile(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Cp1251:
      break;
    case TextEncoding::Utf8:
      return cp1251::toUtf8(text);
    case TextEncoding::Utf8WithMark:
      return std::string(kByteOrderMark) + cp1251::toUtf8(text);
  }
  return std::string(text);
}

std::optional<TextFile> readTextFile(const std::string& osPath) {
  const std::optional<std::string> bytes = readFileBytes(osPath);
  if (!bytes) return std::nullopt;
  return decodeTextFile(*bytes);
}

}  // namespace kv
