// Integer texts as the program reads them: blanks, a sign, an optional hexadecimal prefix and
// digits, nothing after. The engine's conversions and the function library's readers differ
// only in the prefixes they take; both read through this one reader.
//
//   readInteger("  -$10", 32, HexPrefixes::DollarOr0x)  // -16
//   readInteger("x1F", 32, HexPrefixes::AlsoBareX)       // 31
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv {

// The marks of a hexadecimal text: "$" and "0x" (either case) always, a bare "x" for some.
enum class HexPrefixes { DollarOr0x, AlsoBareX };

// The integer of a text at the width of `bits` (32 or 64), sign-extended; nullopt for a text that
// is no integer or does not fit. Only blanks (' ') may stand before the text. A decimal text must
// fit the signed range; a hexadecimal one is a bit pattern that may use every bit and so wraps into
// the sign ("$FFFFFFFF" is -1 at 32 bits), and its sign negates the pattern.
std::optional<std::int64_t> readInteger(std::string_view text, int bits, HexPrefixes prefixes);

}  // namespace kv
