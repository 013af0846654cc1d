/*
 * Maps colour identifiers to TColor values and back through one constant table of 42 entries,
 * searched from the start on each call. Names are compared after upper-casing both sides in ASCII,
 * and a value maps to the first entry that holds it. The text conversions try the table first,
 * then fall back to integer parsing or an eight-digit hexadecimal form. systemColorIndex reads the
 * system index straight from the value's bits, without the table.
 */
#include "library/graphics/colors.h"

#include <array>
#include <cstdio>

#include "library/base/lib_error.h"
#include "library/strings/str_convert.h"
#include "platform/cp1251.h"

namespace kv::lib {
namespace {

constexpr TColor sys(int index) {
  // Sets the top bit over the index: sys(8) is 0x80000008, which systemColorIndex turns back into
  // 8.
  return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index));
}

// ORDER: the platform's colour table; the system colours by their system index.
constexpr std::array<ColorIdent, 42> kIdents{{
    {"clBlack", 0x000000},        {"clMaroon", 0x000080},
    {"clGreen", 0x008000},        {"clOlive", 0x008080},
    {"clNavy", 0x800000},         {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},       {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},         {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},         {"clWhite", 0xFFFFFF},
    {"clScrollBar", sys(0)},      {"clBackground", sys(1)},
    {"clActiveCaption", sys(2)},  {"clInactiveCaption", sys(3)},
    {"clMenu", sys(4)},           {"clWindow", sys(5)},
    {"clWindowFrame", sys(6)},    {"clMenuText", sys(7)},
    {"clWindowText", sys(8)},     {"clCaptionText", sys(9)},
    {"clActiveBorder", sys(10)},  {"clInactiveBorder", sys(11)},
    {"clAppWorkSpace", sys(12)},  {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)}, {"clBtnFace", sys(15)},
    {"clBtnShadow", sys(16)},     {"clGrayText", sys(17)},
    {"clBtnText", sys(18)},       {"clInactiveCaptionText", sys(19)},
    {"clBtnHighlight", sys(20)},  {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)},       {"clInfoText", sys(23)},
    {"clInfoBk", sys(24)},        {"clNone", clNone},
}};
// Only the last system entry is checked: it must sit at 16 + 24, right after the 16 basic colours.
static_assert(kIdents[16 + kSystemColorCount - 1].value == sys(24));

}  // namespace

std::span<const ColorIdent> colorIdents() {
  return kIdents;
}

std::optional<TColor> IdentToColor(std::string_view name) {
  for (const ColorIdent& c : kIdents)
    if (cp1251::upperAscii(c.name) == cp1251::upperAscii(name)) return c.value;
  return std::nullopt;
}

std::optional<std::string_view> ColorToIdent(TColor color) {
  for (const ColorIdent& c : kIdents)
    if (c.value == color) return c.name;
  return std::nullopt;
}

TColor StringToColor(std::string_view sColor) {
  if (auto ident = IdentToColor(sColor)) return *ident;
  // Text that is neither an identifier nor an integer falls through to the throw.
  if (auto number = parseInt(sColor)) return *number;
  throw LibraryError("'" + std::string(sColor) + "' is not a valid integer value");
}

std::string ColorToString(TColor iColor) {
  if (auto ident = ColorToIdent(iColor)) return std::string(*ident);
  char text[12];
  // A value without an identifier prints its 32 bits as unsigned: 0x123456 gives "$00123456", and
  // -1 gives "$FFFFFFFF".
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(iColor));
  return text;
}

int systemColorIndex(TColor color) {
  const auto u = static_cast<std::uint32_t>(color);
  // The high byte must be exactly 0x80 and the index below 25, so 0x80000019 and 0x81000000 both
  // give -1.
  if ((u & 0xFF000000u) != 0x80000000u) return -1;
  const std::uint32_t index = u & 0xFFFFFFu;
  return index < kSystemColorCount ? static_cast<int>(index) : -1;
}

}  // namespace kv::lib
