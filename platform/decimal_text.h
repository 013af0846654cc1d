// Decimal number texts read by one exact rounding. The engine's conversions and the function
// library's readers both take this way for the short texts and the C library's full
// conversion for the others; both give the same extended value.
//
//   shortDecimalValue("12.5")     // 12.5L
//   shortDecimalValue("1.5e-3")   // 0.0015L, the extended value nearest to it
#pragma once

#include <optional>
#include <string_view>

namespace kv {

// The value of a text of digits with an optional '.' and digits after it and an optional
// 'e', sign and exponent digits, a leading '-' allowed (the magnitude is given; the caller
// applies the sign). Up to 19 significant digits are exact in the 64-bit mantissa of extended
// precision and so is a power of ten up to 10^27, so the one product or quotient is the
// correctly rounded value. nullopt for a text of more digits or a larger power, and for a
// text of another form.
std::optional<long double> shortDecimalValue(std::string_view text);

}  // namespace kv
