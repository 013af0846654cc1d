// Moving a formula's relative cell references, as a shared formula is copied from its first
// cell to the others (internal to the XLSX reader).
#pragma once

#include <string>
#include <string_view>

namespace kv::sheets {

// References without '$' move by the given rows and columns; one moved off the sheet becomes
// #REF!. Texts in quotes, quoted sheet names, function names and numbers stay as they are.
std::string shiftFormula(std::string_view formula, int dRow, int dCol);

}  // namespace kv::sheets
