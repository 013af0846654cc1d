#include "platform/random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kv {
namespace {

// The seed that the next step turns into `next`: the step's multiplier is odd, so it has an
// inverse modulo 2^32.
std::uint32_t seedBefore(std::uint32_t next) {
  std::uint32_t inverse = 134775813u;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
  return (next - 1u) * inverse;
}

TEST(Random, RandomBelowIsTheHighWordOfSeedTimesN) {
  struct Case {
    std::uint32_t next;  // the seed after the step
    std::uint32_t n;
    std::uint32_t want;
  } const cases[] = {
      {0u, 10u, 0u},
      {0xFFFFFFFFu, 10u, 9u},    // the top of the range, never n itself
      {0x80000000u, 128u, 64u},  // the half way point
      {0x80000000u, 1u, 0u},     // RandomN(1) is always 0
      {0xFFFFFFFFu, 0u, 0u},     // n = 0 gives 0
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu},
      {0x12345678u, 1000u, static_cast<std::uint32_t>((0x12345678ull * 1000u) >> 32)},
  };
  for (const Case& c : cases) {
    RandSeed() = seedBefore(c.next);
    EXPECT_EQ(RandomBelow(c.n), c.want) << c.next << " " << c.n;
    EXPECT_EQ(RandSeed(), c.next);
  }
}

TEST(Random, OneSequenceForEveryKindOfDraw) {
  RandSeed() = 0;
  EXPECT_EQ(NextRandom(), 1 / 4294967296.0);
  EXPECT_EQ(RandSeed(), 1u);
  // RandomBelow advances the same seed.
  RandomBelow(5);
  EXPECT_EQ(RandSeed(), 134775814u);
}

}  // namespace
}  // namespace kv
