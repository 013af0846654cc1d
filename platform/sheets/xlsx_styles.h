// What the XLSX writer and reader share (internal): border styles against the automation
// numbers, the built-in number formats, the legacy colour palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/sheets/workbook.h"

namespace kv::sheets::xlsx {

// XLSX border styles in the order of the file format's list (0 is none).
enum class LineKind : std::uint8_t {
  None,
  Thin,
  Medium,
  Dashed,
  Dotted,
  Thick,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot
};

LineKind lineKind(const Border& b);
void setLine(Border& b, LineKind kind);  // line style and weight, colour untouched
std::optional<LineKind> lineByName(std::string_view name);

// The built-in number format with this id; empty for General and for ids without one.
std::string_view builtinNumberFormat(int id);
// Ids 14-22, 27-36, 45-47, 50-58 show dates or times whatever their text.
bool isBuiltinDateFormat(int id);

// The legacy 64-colour palette: index -> 0xRRGGBB; none for system colours (64, 65...).
std::optional<std::uint32_t> indexedColor(int index);

// Column widths: a file holds characters of the default font's digit (7 pixels) plus the
// cell's padding; the store, as the automation interface, counts characters alone.
double charactersOfWidth(double fileWidth);

// "#DIV/0!", "#N/A" and the other error constants of formulas.
bool isErrorCode(std::string_view s);

// Day serials of files count 29 February 1900, a day that never was: before 1 March 1900
// (file days 1 to 59) they are one below the store's. Times of day alone (below 1) agree.
inline double dayFromFile(double d) {
  return d >= 1 && d < 60 ? d + 1 : d;
}
inline double dayToFile(double d) {
  return d >= 2 && d < 61 ? d - 1 : d;
}

// A day serial in the 1904 system -> the 1900 system.
inline constexpr double k1904Offset = 1462;

}  // namespace kv::sheets::xlsx
