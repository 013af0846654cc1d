/*
 * Translates between the store's border description, a line style number plus a weight, and the
 * XLSX border kinds. It also supplies fixed lookup data that the XLSX reader and writer share:
 * built-in number format texts, which built-in ids show dates, formula error constants, the
 * 64-entry indexed palette and the column width conversion. The kLines table serves setLine and
 * lineByName. lineKind works from the numbers alone, so it also accepts style and weight pairs
 * that no table row produces.
 */
#include "platform/sheets/xlsx_styles.h"

#include <array>
#include <cmath>

namespace kv::sheets::xlsx {

namespace {

// Automation line style numbers that Border::lineStyle may hold besides Border::kLineNone and
// Border::kContinuous.
constexpr int kDash = -4115, kDot = -4118, kDouble = -4119, kDashDot = 4, kDashDotDot = 5,
              kSlantDashDot = 13;
// Border::weight values; a dash style with kMedium or kThick weight is read back as its medium
// variant.
constexpr int kHairline = 1, kThinWeight = 2, kMedium = -4138, kThick = 4;

// One XLSX border kind with its name in the file and the style and weight that setLine stores for
// it.
struct LineRow {
  LineKind kind;
  std::string_view name;
  int lineStyle;
  int weight;
};

// Rows must stay in LineKind order because setLine indexes this array by the enum's value, so row
// 8 is MediumDashed. MediumDashed is stored as kDash with kMedium, which lineKind maps back to
// MediumDashed.
constexpr std::array<LineRow, 14> kLines{{
    {LineKind::None, "none", Border::kLineNone, kThinWeight},
    {LineKind::Thin, "thin", Border::kContinuous, kThinWeight},
    {LineKind::Medium, "medium", Border::kContinuous, kMedium},
    {LineKind::Dashed, "dashed", kDash, kThinWeight},
    {LineKind::Dotted, "dotted", kDot, kThinWeight},
    {LineKind::Thick, "thick", Border::kContinuous, kThick},
    {LineKind::Double, "double", kDouble, kThick},
    {LineKind::Hair, "hair", Border::kContinuous, kHairline},
    {LineKind::MediumDashed, "mediumDashed", kDash, kMedium},
    {LineKind::DashDot, "dashDot", kDashDot, kThinWeight},
    {LineKind::MediumDashDot, "mediumDashDot", kDashDot, kMedium},
    {LineKind::DashDotDot, "dashDotDot", kDashDotDot, kThinWeight},
    {LineKind::MediumDashDotDot, "mediumDashDotDot", kDashDotDot, kMedium},
    {LineKind::SlantDashDot, "slantDashDot", kSlantDashDot, kMedium},
}};

// Only these two weights turn a dash style into its medium variant; kHairline and kThinWeight do
// not.
bool heavy(int weight) {
  return weight == kMedium || weight == kThick;
}

}  // namespace

LineKind lineKind(const Border& b) {
  // The style number picks the pattern, and weight matters only for the three dash families and
  // for continuous lines. Dotted, Double and SlantDashDot have no medium variant, so their weight
  // is ignored.
  switch (b.lineStyle) {
    case Border::kLineNone:
    // A zero style is read as no line, the same as kLineNone.
    case 0:
      return LineKind::None;
    case kDash:
      return heavy(b.weight) ? LineKind::MediumDashed : LineKind::Dashed;
    case kDot:
      return LineKind::Dotted;
    case kDouble:
      return LineKind::Double;
    case kDashDot:
      return heavy(b.weight) ? LineKind::MediumDashDot : LineKind::DashDot;
    case kDashDotDot:
      return heavy(b.weight) ? LineKind::MediumDashDotDot : LineKind::DashDotDot;
    case kSlantDashDot:
      return LineKind::SlantDashDot;
    default:  // continuous, and any other number the automation side was given
      // Hairline, medium and thick weights have their own kinds; any other weight, including
      // unknown values, falls back to Thin.
      switch (b.weight) {
        case kHairline:
          return LineKind::Hair;
        case kMedium:
          return LineKind::Medium;
        case kThick:
          return LineKind::Thick;
        default:
          return LineKind::Thin;
      }
  }
}

void setLine(Border& b, LineKind kind) {
  const LineRow& row = kLines[static_cast<std::size_t>(kind)];
  b.lineStyle = row.lineStyle;
  b.weight = row.weight;
}

std::optional<LineKind> lineByName(std::string_view name) {
  // Exact, case-sensitive match against the file format names, so "Thin" or an unknown name gives
  // nullopt.
  for (const LineRow& row : kLines)
    if (row.name == name) return row.kind;
  return std::nullopt;
}

std::string_view builtinNumberFormat(int id) {
  // Only ids with a fixed text are listed. 0 (General) and every other id return an empty view,
  // which callers must treat as having no format text.
  switch (id) {
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?\?/?\?";
    case 14:
      return "mm-dd-yy";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "m/d/yy h:mm";
    case 37:
      return "#,##0 ;(#,##0)";
    case 38:
      return "#,##0 ;[Red](#,##0)";
    case 39:
      return "#,##0.00;(#,##0.00)";
    case 40:
      return "#,##0.00;[Red](#,##0.00)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mmss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      return {};
  }
}

bool isBuiltinDateFormat(int id) {
  // Closed ranges: 14 and 58 are dates, while 23 to 26, 37 to 44 and 48 to 49 are not.
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

bool isErrorCode(std::string_view s) {
  // Compared exactly, so lower-case or padded text is not an error code.
  static constexpr std::string_view kCodes[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                "#NAME?", "#NUM!",   "#N/A"};
  for (std::string_view c : kCodes)
    if (c == s) return true;
  return false;
}

double charactersOfWidth(double w) {
  // Converts a file width to whole pixels with a 7-pixel digit, after truncating 128/7 to 18. For
  // 8.43: (2158.08 + 18) / 256 * 7 = 59.50, which truncates to 59 pixels.
  const double pixels = std::trunc((256 * w + std::trunc(128.0 / 7)) / 256 * 7);
  // Up to 12 pixels the result is pixels / 12, so 7 pixels give 0.58. Above that, 5 pixels come
  // off before dividing by 7 and the result is rounded to hundredths, so 59 pixels give 54 / 7 =
  // 7.71.
  return pixels <= 12 ? pixels / 12 : std::trunc((pixels - 5) / 7 * 100 + 0.5) / 100;
}

std::optional<std::uint32_t> indexedColor(int index) {
  static constexpr std::array<std::uint32_t, 64> kPalette{
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
      0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
      0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
      0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
      0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  // Negative indexes and any index from 64 up return nullopt rather than reading outside the
  // table.
  if (index < 0 || index >= static_cast<int>(kPalette.size())) return std::nullopt;
  return kPalette[static_cast<std::size_t>(index)];
}

}  // namespace kv::sheets::xlsx
