#include "platform/cp1251.h"

#include <array>

#include "platform/cp1251_text.h"

namespace kv::cp1251 {

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t toUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHigh[byte - 0x80];
}

unsigned char fromUnicode(char32_t cp) {
  const int byte = byteOfCodePoint(cp);
  return byte < 0 ? '?' : static_cast<unsigned char>(byte);
}

namespace {

// The UTF-8 form of every byte: at most three bytes, as the code page's characters lie below
// U+10000.
struct Utf8Of {
  std::array<std::array<char, 3>, 256> bytes{};
  std::array<unsigned char, 256> size{};
};

constexpr Utf8Of makeUtf8Of() {
  Utf8Of t;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = b < 0x80 ? static_cast<char32_t>(b)
                        : b >= 0xC0
                            ? static_cast<char32_t>(0x0410 + (b - 0xC0))
                            : static_cast<char32_t>(kHigh[static_cast<std::size_t>(b - 0x80)]);
    auto& out = t.bytes[static_cast<std::size_t>(b)];
    if (cp < 0x80) {
      out[0] = static_cast<char>(cp);
      t.size[static_cast<std::size_t>(b)] = 1;
    } else if (cp < 0x800) {
      out[0] = static_cast<char>(0xC0 | (cp >> 6));
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
      t.size[static_cast<std::size_t>(b)] = 2;
    } else {
      out[0] = static_cast<char>(0xE0 | (cp >> 12));
      out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
      t.size[static_cast<std::size_t>(b)] = 3;
    }
  }
  return t;
}

constexpr Utf8Of kUtf8Of = makeUtf8Of();

// The bytes of U+0400..U+047F, the two-byte sequences D0 80..D1 BF that Cyrillic text is made
// of; 0 where the code page has no byte for the character.
constexpr std::array<unsigned char, 128> makeCyrillicBytes() {
  std::array<unsigned char, 128> t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const int byte = byteOfCodePoint(static_cast<char32_t>(0x400 + i));
    t[i] = byte < 0 ? 0 : static_cast<unsigned char>(byte);
  }
  return t;
}

constexpr std::array<unsigned char, 128> kCyrillicBytes = makeCyrillicBytes();

}  // namespace

std::string toUtf8(std::string_view bytes) {
  std::string out;
  out.resize(bytes.size() * 3);
  char* to = out.data();
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      *to++ = static_cast<char>(c);
      continue;
    }
    const auto& seq = kUtf8Of.bytes[c];
    const unsigned n = kUtf8Of.size[c];
    to[0] = seq[0];
    to[1] = seq[1];
    to[2] = seq[2];
    to += n;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

std::string fromUtf8(std::string_view s) {
  std::string out;
  out.resize(s.size());
  char* to = out.data();
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      *to++ = static_cast<char>(c);
      ++i;
      continue;
    }
    // Cyrillic letters, most of what is not ASCII here, straight from the table.
    if ((c == 0xD0 || c == 0xD1) && i + 1 < s.size()) {
      auto cc = static_cast<unsigned char>(s[i + 1]);
      if ((cc & 0xC0) == 0x80) {
        const unsigned char byte = kCyrillicBytes[((c & 1u) << 6) | (cc & 0x3Fu)];
        *to++ = static_cast<char>(byte ? byte : '?');
        i += 2;
        continue;
      }
    }
    // A lead byte and its continuation bytes make one character. A form that is not UTF-8
    // (overlong, a surrogate, above U+10FFFF) is one character the code page lacks, never the
    // character it would spell: C0 8A is no line end, C0 A7 no quote.
    const int extra = c >= 0xF0 ? (c >= 0xF8 ? -1 : 3) : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra >= s.size()) {  // bad lead byte or cut short
      *to++ = '?';
      ++i;
      continue;
    }
    char32_t cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      *to++ = '?';
      ++i;
      continue;
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    const bool form = cp >= kLeast[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    *to++ = form ? static_cast<char>(fromUnicode(cp)) : '?';
    i += extra + 1;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

std::u16string toUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out += static_cast<char16_t>(toUnicode(c));
  return out;
}

std::string fromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A surrogate pair is one character the code page lacks; a lone surrogate is one too.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      ++i, cp = '?';
    out += static_cast<char>(fromUnicode(cp));
  }
  return out;
}

unsigned char upCase(unsigned char c) {
  return kUpper[c];
}
unsigned char lowCase(unsigned char c) {
  return kLower[c];
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
  return out;
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upAscii(c);
  return out;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

int compareText(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int x = kUpper[static_cast<unsigned char>(a[i])];
    int y = kUpper[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool sameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upAscii(a[i]) != upAscii(b[i])) return false;
  return true;
}

}  // namespace kv::cp1251
