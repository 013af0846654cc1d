/*
 * Checks the MD5 digest and the Base64 encoder and decoder against fixed vectors, each case naming
 * its input and the exact expected output. MD5 cases cover the padding boundaries and raw bytes.
 * Base64 cases go both ways and add a long round trip. A separate table pins down how the decoder
 * treats blanks, foreign characters, short tails and pads.
 */
#include "library/encodings/encodings.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace kv::lib {
namespace {

// "Привет" as its CP1251 bytes.
const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2";

// All 256 byte values in order, NUL and the high bytes included.
std::string allBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// 55 bytes plus the 0x80 pad byte and the 8-byte length fill exactly one 64-byte block, while 56
// bytes need a second block.
TEST(MD5, StandardDigestsInUpperCase) {
  struct Case {
    std::string in;
    const char* digest;
  } const cases[] = {
      // RFC 1321's test suite.
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      // Around the padding: one block, just two blocks, a whole block, two blocks.
      {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
      {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
      {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
      {std::string(100, 'a'), "36A92CC94A9E0FA21F625F8BFB007ADF"},
      // Bytes, not characters: NUL inside, every byte value, Cyrillic as CP1251.
      {"a\0b"s, "70350F6027BCE3713F6B76473084309B"},
      {allBytes(), "E2C865DB4162BED963BFAA9EF6AC18F0"},
      {kPrivet, "43A3F987A7AF93811B7682E43ED0752A"},
  };
  // Inputs may be binary, so a failure is labelled with the input's length.
  for (const Case& c : cases) EXPECT_EQ(MD5(c.in), c.digest) << c.in.size();
}

TEST(Base64, EncodesTheStandardWay) {
  struct Case {
    std::string in;
    const char* out;
  } const cases[] = {
      // RFC 4648's vectors: 1, 2 and 3 bytes end with two, one and no pad characters.
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {kPrivet, "z/Do4uXy"},
      {"\0\0\0"s, "AAAA"},
      {"\xFF\xFE\xFD", "//79"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64_Encode(c.in), c.out);
    // Each vector is checked in both directions.
    EXPECT_EQ(Base64_Decode(c.out), c.in);
  }
  // 256 + 249 = 505 bytes, and 505 = 3 * 168 + 1, so the text ends with two pads.
  const std::string bytes = allBytes() + allBytes().substr(7);
  EXPECT_EQ(Base64_Decode(Base64_Encode(bytes)), bytes);
  // No line breaks however long the text.
  EXPECT_EQ(Base64_Encode(std::string(300, 'x')).find('\n'), std::string::npos);
}

// The decoder skips anything that is not in the alphabet. It stops after the first group holding a
// pad and drops a tail of fewer than four values. For example, "Zm9vYmE" has a full group giving
// "foo" and three values left over, which are dropped.
TEST(Base64, DecodesLeniently) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } const cases[] = {
      {"blanks and line breaks anywhere", " Zm 9v\r\nYm\tFy ", "foobar"},
      {"foreign characters skipped", "Zm9v!*YmFy\xCF", "foobar"},
      {"a tail of under four values ignored", "Zm9vYmE", "foo"},
      {"nothing after the first padded group", "Zm8=Zm9v", "fo"},
      {"pad as the fourth value: two bytes", "Zm9vYmE=", "fooba"},
      {"pad as the third value: one byte", "Zm9vYg=x", "foob"},
      {"pad as the first value: nothing of the group", "Zm9v=mFy", "foo"},
      {"pad as the second value: nothing of the group", "Zm9vY=Fy", "foo"},
      {"high bits dropped", "////", "\xFF\xFF\xFF"},
      {"only pads", "====", ""},
      {"NUL bytes are foreign", "Zm\0\09v"s, "foo"},
  };
  // Each case is labelled with its name, since the inputs may hold raw bytes.
  for (const Case& c : cases) EXPECT_EQ(Base64_Decode(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace kv::lib
