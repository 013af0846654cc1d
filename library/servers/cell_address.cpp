/*
 * Parses cell, column and row addresses and prints them back. parseSide reads one side (optional
 * '$', column letters, optional '$', row digits). parseAddress trims blanks, splits at the first
 * ':' and picks a form from which parts each side has; columnName and addressText turn numbers
 * into letters and text again.
 */
#include "library/servers/cell_address.h"

#include <cstdint>

namespace kv::lib::servers {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One side of an address: an optional column and an optional row, each with an optional
// '$'. Zero stands for a part that is not there.
struct Side {
  int column = 0;
  int row = 0;
};

// Fails on any character left over, on a row of 0 and on a '$' with nothing after it: "B$" is
// refused, "$B$3" gives column 2 and row 3.
std::optional<Side> parseSide(std::string_view s) {
  std::size_t i = 0;
  auto takeMark = [&] {
    const bool mark = i < s.size() && s[i] == '$';
    if (mark) ++i;
    return mark;
  };
  const bool firstMark = takeMark();
  const std::size_t lettersFrom = i;
  std::int64_t column = 0;
  while (i < s.size() && isLetter(s[i])) {
    // OR-ing with 0x20 lowercases either case. "XFE" gives 24, 630, then 16385, past the limit,
    // and fails as soon as it grows too large.
    column = column * 26 + ((s[i] | 0x20) - 'a' + 1);
    if (column > kMaxColumns) return std::nullopt;
    ++i;
  }
  const bool hasColumn = i > lettersFrom;
  // Without letters the first '$' marks the row: "$3" is row 3, "$$3" nothing.
  const bool rowMark = hasColumn ? takeMark() : firstMark;
  // A second '$' with no letters before it fails, so "$$3" is refused.
  if (!hasColumn && firstMark && takeMark()) return std::nullopt;
  const std::size_t digitsFrom = i;
  std::int64_t row = 0;
  while (i < s.size() && isDigit(s[i])) {
    row = row * 10 + (s[i] - '0');
    if (row > kMaxRows) return std::nullopt;
    ++i;
  }
  const bool hasRow = i > digitsFrom;
  if (i != s.size() || (!hasColumn && !hasRow)) return std::nullopt;
  if ((hasRow && row == 0) || (rowMark && !hasRow)) return std::nullopt;
  return Side{hasColumn ? static_cast<int>(column) : 0, hasRow ? static_cast<int>(row) : 0};
}

}  // namespace

// With no ':' the second side copies the first. A second ':' stays inside the second side and
// fails it.
std::optional<CellBlock> parseAddress(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  const std::size_t colon = text.find(':');
  const auto a = parseSide(text.substr(0, colon));
  if (!a) return std::nullopt;
  Side b = *a;
  if (colon != std::string_view::npos) {
    const auto second = parseSide(text.substr(colon + 1));
    if (!second) return std::nullopt;
    b = *second;
  }
  // A side is a cell only when it has both a column and a row.
  const bool aCell = a->column && a->row, bCell = b.column && b.row;
  CellBlock block;
  if (aCell && bCell) {
    block = {{a->row, a->column}, {b.row, b.column}};
  } else if (colon == std::string_view::npos) {
    return std::nullopt;  // a lone "A" or "3" names nothing
  } else if (!a->row && !b.row && a->column && b.column) {
    // "A:C" spans every row of columns 1..3; "2:5" spans every column of rows 2..5 in the same
    // way. A mix such as "A1:3" reaches the final refusal.
    block = {{1, a->column}, {kMaxRows, b.column}};
  } else if (!a->column && !b.column && a->row && b.row) {
    block = {{a->row, 1}, {b.row, kMaxColumns}};
  } else {
    return std::nullopt;
  }
  // Corners may come in any order: "C4:A1" gives A1:C4.
  if (block.first.row > block.last.row) std::swap(block.first.row, block.last.row);
  if (block.first.column > block.last.column) std::swap(block.first.column, block.last.column);
  return block;
}

// Bijective base 26: 28 gives (27 % 26) = 1 for 'B', then 27 / 26 = 1 gives 'A', so "AB".
std::string columnName(int column) {
  if (column < 1 || column > kMaxColumns) return {};
  std::string out;
  while (column > 0) {
    const int digit = (column - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + digit));
    column = (column - 1) / 26;
  }
  return out;
}

std::string addressText(const CellBlock& block, bool absolute) {
  const std::string mark = absolute ? "$" : "";
  auto cell = [&](const CellRef& c) {
    return mark + columnName(c.column) + mark + std::to_string(c.row);
  };
  std::string out = cell(block.first);
  // A one-cell block prints as one cell, without ':'.
  if (!(block.first == block.last)) out += ":" + cell(block.last);
  return out;
}

}  // namespace kv::lib::servers
