// Cell addresses of the workbook server: "B3", "$B$3", "A1:C4", whole columns "A:C" and whole
// rows "2:5", as a spreadsheet's Range takes them, and the column letters back. Rows and
// columns count from 1 and stop at the sheet's size; anything else is no address.
//
//   auto block = parseAddress("b2:$D$10");   // rows 2..10, columns 2..4
//   columnName(28);                          // "AB"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::lib::servers {

// The size of a sheet: rows 1..kMaxRows, columns 1..kMaxColumns ("XFD").
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

struct CellRef {
  int row = 1;
  int column = 1;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// A rectangle of cells, first <= last in both directions.
struct CellBlock {
  CellRef first;
  CellRef last;
  int rows() const { return last.row - first.row + 1; }
  int columns() const { return last.column - first.column + 1; }
  friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// The block an address names: one cell, two corners joined by ':' (in any order), whole
// columns or whole rows; '$' marks are allowed before the column and the row, letters in
// either case, blanks around the address. nullopt for anything else: empty text, a row 0,
// a row or column past the sheet, a sheet name, a mixed form such as "A1:3".
std::optional<CellBlock> parseAddress(std::string_view text);

// The letters of a column, 1 -> "A", 27 -> "AA"; empty for a column outside 1..kMaxColumns.
std::string columnName(int column);

// The address of a block as a spreadsheet writes it: "$A$1", "$A$1:$C$4" (absolute) or
// "A1", "A1:C4".
std::string addressText(const CellBlock& block, bool absolute = true);

}  // namespace kv::lib::servers
