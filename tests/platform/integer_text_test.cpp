#include "platform/integer_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace kv {
namespace {

constexpr auto kEngine = HexPrefixes::DollarOr0x;  // the script's StrToInt
constexpr auto kLibrary = HexPrefixes::AlsoBareX;  // the function library's readers

struct Case {
  const char* text;
  int bits;
  std::optional<std::int64_t> engine;   // read with "$" and "0x"
  std::optional<std::int64_t> library;  // read with a bare "x" as well
};

// Both callers' rules side by side: they agree but on the bare 'x'.
const Case kCases[] = {
    {"42", 32, 42, 42},
    {"  -17", 32, -17, -17},
    {"+5", 32, 5, 5},
    {"5 ", 32, std::nullopt, std::nullopt},   // nothing may follow
    {"\t5", 32, std::nullopt, std::nullopt},  // only blanks may lead
    {"", 32, std::nullopt, std::nullopt},
    {"-", 32, std::nullopt, std::nullopt},
    {"2147483647", 32, 2147483647, 2147483647},
    {"-2147483648", 32, -2147483647 - 1, -2147483647 - 1},
    {"2147483648", 32, std::nullopt, std::nullopt},  // decimal: the signed range
    {"2147483648", 64, 2147483648, 2147483648},
    {"9223372036854775807", 64, INT64_MAX, INT64_MAX},
    {"-9223372036854775808", 64, INT64_MIN, INT64_MIN},
    {"9223372036854775808", 64, std::nullopt, std::nullopt},
    {"99999999999999999999", 64, std::nullopt, std::nullopt},
    {"$1F", 32, 31, 31},
    {"0x1f", 32, 31, 31},
    {"0X1F", 32, 31, 31},
    {"x1F", 32, std::nullopt, 31},  // the bare 'x'
    {"X1F", 32, std::nullopt, 31},
    {"-x10", 32, std::nullopt, -16},
    {"$", 32, std::nullopt, std::nullopt},
    {"0x", 32, std::nullopt, std::nullopt},
    {"x", 32, std::nullopt, std::nullopt},
    {"$1G", 32, std::nullopt, std::nullopt},
    {"-$10", 32, -16, -16},
    {"$FFFFFFFF", 32, -1, -1},  // hexadecimal: every bit, wrapping into the sign
    {"$80000000", 32, -2147483647 - 1, -2147483647 - 1},
    {"-$80000000", 32, -2147483647 - 1, -2147483647 - 1},
    {"-$FFFFFFFF", 32, 1, 1},
    {"$100000000", 32, std::nullopt, std::nullopt},
    {"$FFFFFFFF", 64, 4294967295, 4294967295},
    {"$FFFFFFFFFFFFFFFF", 64, -1, -1},
    {"$10000000000000000", 64, std::nullopt, std::nullopt},
};

TEST(IntegerText, BothPrefixSetsReadTheirCases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(readInteger(c.text, c.bits, kEngine), c.engine) << c.text << " at " << c.bits;
    EXPECT_EQ(readInteger(c.text, c.bits, kLibrary), c.library) << c.text << " at " << c.bits;
  }
}

}  // namespace
}  // namespace kv
