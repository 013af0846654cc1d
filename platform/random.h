// The one process-wide pseudo-random generator: the 32-bit linear congruential generator of
// the platform's run-time library. The engine's Random, RandomN, the scramblers and the
// numeric methods all draw from it, so a seed set by a script fixes every draw after it.
// The seed is 0 at process start; Randomize (and the application at start-up) seeds it from
// the clock. One GUI thread draws; the generator is not locked. The draws are inline: the
// scramblers make millions of them for a long text.
#pragma once

#include <cstdint>

namespace kv {

// The seed, readable and writable (RandSeed of the run-time library).
inline std::uint32_t& RandSeed() {
  static std::uint32_t seed = 0;
  return seed;
}

namespace detail {
inline std::uint32_t advanceRandSeed() {
  std::uint32_t& seed = RandSeed();
  seed = seed * 134775813u + 1u;
  return seed;
}
}  // namespace detail

// Advances the seed (seed * 134775813 + 1, modulo 2^32) and gives it divided by 2^32: a
// float in [0, 1).
inline double NextRandom() {
  return detail::advanceRandSeed() / 4294967296.0;
}

// Advances the seed and gives (new seed * n) shifted right by 32: a whole number in
// 0 .. n - 1, 0 for n = 0.
inline std::uint32_t RandomBelow(std::uint32_t n) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(detail::advanceRandSeed()) * n) >>
                                    32);
}

// Seeds the generator from the system clock (Randomize).
void RandomizeFromClock();

}  // namespace kv
