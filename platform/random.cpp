/*
 * Seeds the shared generator from the clocks: both tick counts are XORed, then the high half is
 * folded into the low 32 bits.
 */
#include "platform/random.h"

#include <chrono>

namespace kv {

void RandomizeFromClock() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
                     std::chrono::system_clock::now().time_since_epoch().count();
  RandSeed() = static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

}  // namespace kv
