#include "library/encodings/scramblers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/random.h"

using namespace std::string_literals;

namespace kv::lib {
namespace {

std::string allBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST(XOR_EncodeDecode, RepeatsTheKeyAndIsItsOwnInverse) {
  EXPECT_EQ(XOR_EncodeDecode("\x01\x02", "abcde"), "``bfd");
  EXPECT_EQ(XOR_EncodeDecode("k", "k"), "\0"s);  // NUL bytes survive
  const std::string bytes = allBytes();
  for (const std::string& key : {"k"s, "key"s, "\xCA\xEB\xFE\xF7"s, "\0\xFF"s}) {
    const std::string coded = XOR_EncodeDecode(key, bytes);
    EXPECT_EQ(coded.size(), bytes.size());
    EXPECT_EQ(XOR_EncodeDecode(key, coded), bytes);
  }
  EXPECT_EQ(XOR_EncodeDecode("", "abc"), "");
  EXPECT_EQ(XOR_EncodeDecode("key", ""), "");
}

TEST(Spec_EncodeDecode, ShiftsByTheKeySumAndReverses) {
  // Key "A" (65): byte i (from 0) goes up by 64 - i, then the whole text is reversed.
  EXPECT_EQ(Spec_EncodeDecode(true, "A", "abc"), "\xA1\xA1\xA1");
  EXPECT_EQ(Spec_EncodeDecode(true, "A", "ab"), "\xA1\xA1");
  EXPECT_EQ(Spec_EncodeDecode(true, "A", "xyz"), "\xB8\xB8\xB8");
  EXPECT_EQ(Spec_EncodeDecode(true, "A", "a\x01"), "\x40\xA1");
  const std::string bytes = allBytes() + allBytes();
  for (const std::string& key : {"A"s, "secret"s, "\xCF\xE0\xF0\xEE\xEB\xFC"s, "\0"s}) {
    const std::string coded = Spec_EncodeDecode(true, key, bytes);
    EXPECT_NE(coded, bytes);
    EXPECT_EQ(Spec_EncodeDecode(false, key, coded), bytes) << key;
  }
  // Only the key's byte sum counts: "AB" and "BA" (and "\x83") are one key.
  EXPECT_EQ(Spec_EncodeDecode(true, "AB", "text"), Spec_EncodeDecode(true, "BA", "text"));
  EXPECT_EQ(Spec_EncodeDecode(false, "\x83", Spec_EncodeDecode(true, "AB", "text")), "text");
  EXPECT_EQ(Spec_EncodeDecode(true, "", "abc"), "");
  EXPECT_EQ(Spec_EncodeDecode(false, "k", ""), "");
}

// Repeated insertion, as the draws describe it: the reference for the placement.
std::string insertByRepetition(std::string s) {
  const std::size_t target = 2 * s.size() + RandomBelow(static_cast<std::uint32_t>(s.size()));
  while (s.size() < target) {
    const auto code = static_cast<unsigned char>(RandomBelow(128));
    if (!isFillerChar(code)) continue;
    s.insert(RandomBelow(static_cast<std::uint32_t>(s.size())), 1, static_cast<char>(code));
  }
  return s;
}

TEST(GarbageInText, InsertsFillerThatRemovalTakesOut) {
  RandSeed() = 12345;
  for (int round = 0; round < 50; ++round) {
    const std::string out = GarbageInText(true, "abc");
    ASSERT_GE(out.size(), 6u);
    ASSERT_LE(out.size(), 8u);
    EXPECT_EQ(out.back(), 'c');
    EXPECT_EQ(GarbageInText(false, out), "abc");
  }
  // A text of every byte that is no filler character comes back whole.
  std::string plain;
  for (int c = 0; c < 256; ++c)
    if (!isFillerChar(static_cast<unsigned char>(c))) plain.push_back(static_cast<char>(c));
  const std::string garbled = GarbageInText(true, plain);
  EXPECT_GE(garbled.size(), 2 * plain.size());
  EXPECT_LT(garbled.size(), 3 * plain.size());
  EXPECT_EQ(GarbageInText(false, garbled), plain);
  // One character: Random(1) is 0, so one filler character goes before it.
  const std::string one = GarbageInText(true, "x");
  ASSERT_EQ(one.size(), 2u);
  EXPECT_TRUE(isFillerChar(static_cast<unsigned char>(one[0])));
  EXPECT_EQ(one[1], 'x');
}

TEST(GarbageInText, PlacesAsRepeatedInsertionDoes) {
  for (const std::uint32_t seed : {0u, 1u, 77u, 0xDEADBEEFu}) {
    for (const std::string& text : {"a"s, "ab"s, "hello, world"s, std::string(500, 'z')}) {
      RandSeed() = seed;
      const std::string want = insertByRepetition(text);
      RandSeed() = seed;
      EXPECT_EQ(GarbageInText(true, text), want) << seed << " " << text.size();
    }
  }
}

TEST(GarbageInText, FillerSetAndRemoval) {
  int members = 0;
  for (int c = 0; c < 256; ++c) members += isFillerChar(static_cast<unsigned char>(c));
  EXPECT_EQ(members, 28);
  for (const char c : "\0\t\n\r a\x7F\xE0"s) EXPECT_FALSE(isFillerChar(c)) << int(c);
  // Filler characters of the original go too, except in the last place.
  EXPECT_EQ(GarbageInText(false,
                          "a\x01"
                          "b\x1F\x02"),
            "ab\x02");
  EXPECT_EQ(GarbageInText(false, "\x05"), "\x05");
  EXPECT_EQ(GarbageInText(false, "line\r\nnext\tcol"), "line\r\nnext\tcol");
  EXPECT_EQ(GarbageInText(true, ""), "");
  EXPECT_EQ(GarbageInText(false, ""), "");
}

}  // namespace
}  // namespace kv::lib
