/*
 * Decodes UTF-8 one code point at a time for validating, counting code points and UTF-16 units,
 * and lowering case for name comparison, plus reading a whole regular file into a string. decode
 * is the shared step: utf8Units, utf8Length and foldCase walk the string through it, and a bad
 * sequence costs one byte and counts as one unit.
 */
#include "platform/sheets/text_utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv::sheets {

namespace {

// Decodes one code point at s[i]; advances i. Returns 0xFFFFFFFF for a bad sequence (i moves
// by one byte).
std::uint32_t decode(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // Sequence length from the lead byte: 0xC0, 0xC1, 0xF5 and above, and stray continuation bytes
  // (0x80..0xBF) give -1.
  int n = b >= 0xF5 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
  // i + n is the index of the last continuation byte, so a sequence cut off by the end of s is
  // rejected here.
  if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) {
    ++i;
    return 0xFFFFFFFF;
  }
  // Payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  std::uint32_t cp = b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFF;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and UTF-16
  // surrogates.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFFFFFF;
  }
  i += static_cast<std::size_t>(n) + 1;
  return cp;
}

std::uint32_t lower(std::uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  // Skips U+00D7, the multiplication sign, which has no lower case.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
  if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  // U+0400..U+040F lower to U+0450..U+045F, 80 further on.
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  // In this block capitals are the even code points, each followed by its lower case.
  if (cp >= 0x460 && cp <= 0x4FF && cp % 2 == 0) return cp + 1;
  return cp;
}

}  // namespace

bool validUtf8(std::string_view s) {
  std::size_t units = 0;
  return utf8Units(s, units);
}

bool utf8Units(std::string_view s, std::size_t& units) {
  bool valid = true;
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      ++n;
      continue;
    }
    // Two bytes, as Cyrillic and the other alphabets below U+0800 take.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      ++n;
      continue;
    }
    const std::uint32_t cp = decode(s, i);
    if (cp == 0xFFFFFFFF) valid = false;
    // Code points from U+10000 take a surrogate pair; "A€😀" counts 1 + 1 + 2 = 4 units.
    n += cp != 0xFFFFFFFF && cp >= 0x10000 ? 2 : 1;
  }
  units = n;
  return valid;
}

std::size_t utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) decode(s, i);
  return n;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  // The validity result is ignored, so invalid input still gets a count.
  utf8Units(s, n);
  return n;
}

std::string foldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    std::uint32_t cp = decode(s, i);
    if (cp == 0xFFFFFFFF) {
      // Bad bytes are copied unchanged, so invalid input stays invalid in the result.
      out.append(s.substr(start, i - start));
    } else {
      appendUtf8(out, lower(cp));
    }
  }
  return out;
}

bool readWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes) {
  // O_NONBLOCK keeps opening a FIFO from hanging; the regular-file check below then rejects it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  std::string data;
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    // Interrupted reads are retried; an error or an early end of file stops the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A short read fails, and out is left untouched on every failure.
  if (got != data.size()) return false;
  out = std::move(data);
  return true;
}

}  // namespace kv::sheets
