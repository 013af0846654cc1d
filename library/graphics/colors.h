// Colours in the platform's notation: a 32-bit TColor $00BBGGRR (red in the low byte), the
// 16 basic colours, the 25 system colours ($80000000 plus the system-colour index) and clNone,
// and the conversions between colours and their texts. Qt-free.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv::lib {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
// System colours: this base plus the index 0 (clScrollBar) to 24 (clInfoBk).
inline constexpr TColor kSystemColorBase = static_cast<TColor>(0x80000000u);
inline constexpr int kSystemColorCount = 25;

struct ColorIdent {
  std::string_view name;
  TColor value;
};

// The 42 identifiers in the platform's order: the basic colours, the system colours, clNone.
std::span<const ColorIdent> colorIdents();

// The value of an identifier (compared without regard to ASCII case), if it is one.
std::optional<TColor> IdentToColor(std::string_view name);
// The identifier of a value, if it has one.
std::optional<std::string_view> ColorToIdent(TColor color);

// An identifier's value, or the text read as an integer (decimal, or hexadecimal after "$");
// any other text throws LibraryError "'<text>' is not a valid integer value".
TColor StringToColor(std::string_view sColor);
// The identifier, or "$" and eight upper-case hexadecimal digits.
std::string ColorToString(TColor iColor);

// The system-colour index 0..24 of a system colour, else -1.
int systemColorIndex(TColor color);

}  // namespace kv::lib
