// UTF-8 helpers of the workbook store (internal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp1251.h"

namespace kv::sheets {

bool validUtf8(std::string_view s);
std::size_t utf8Length(std::string_view s);  // code points (bytes of a bad sequence count one each)
std::size_t utf16Length(std::string_view s);  // UTF-16 units, as spreadsheet limits count
// Both in one pass: whether s is UTF-8, and its UTF-16 units (a bad byte counts one, as the
// U+FFFD a writer puts in its place).
bool utf8Units(std::string_view s, std::size_t& units);
// Lower case for comparing names: ASCII, Latin-1, Greek and Cyrillic capitals.
std::string foldCase(std::string_view s);
using cp1251::appendUtf8;
// The whole file when it is a regular file of at most maxBytes.
bool readWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes);

}  // namespace kv::sheets
