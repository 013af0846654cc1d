// Script texts on disk. The program stores code page 1251; Linux editors write UTF-8. A text
// that begins with the UTF-8 byte order mark, or that is valid UTF-8 and holds a byte of 0x80
// or above, is read as UTF-8 and turned into code page 1251 ('?' for a character the code page
// lacks); any other text is code page 1251 as it stands. Pure ASCII reads the same either way.
//
//   std::optional<TextFile> f = readTextFile(osPath(name));   // f->text is CP1251
//   writeFileAtomic(path, encodeTextFile(f->text, f->encoding));  // saved back as it came
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

enum class TextEncoding { Cp1251, Utf8, Utf8WithMark };

struct TextFile {
  std::string text;  // CP1251
  TextEncoding encoding = TextEncoding::Cp1251;
};

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// A file's bytes as CP1251 text, with the encoding they were read in.
TextFile decodeTextFile(std::string_view bytes);
// CP1251 text as the bytes of a file in that encoding (the mark first for Utf8WithMark).
std::string encodeTextFile(std::string_view text, TextEncoding encoding);

// The file at an operating-system path, decoded; nullopt when it cannot be read.
std::optional<TextFile> readTextFile(const std::string& osPath);

}  // namespace kv
