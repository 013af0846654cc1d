// The library's digests, encodings and filler insertion on large texts.
#include <benchmark/benchmark.h>

#include <string>

#include "library/encodings/encodings.h"
#include "library/encodings/scramblers.h"
#include "platform/random.h"

namespace {

// Deterministic pseudo-random bytes from a 32-bit linear congruential step; unsigned overflow
// wraps modulo 2^32.
std::string bytes(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 1;
  for (char& c : s) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of this generator repeat with short periods; the
    // first step gives 1015568748 >> 24 = 60.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

void BM_MD5_10MB(benchmark::State& state) {
  // 10 << 20 is 10,485,760 bytes.
  const std::string text = bytes(10 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(kv::lib::MD5(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_MD5_10MB)->Unit(benchmark::kMillisecond);

void BM_Base64_Encode_10MB(benchmark::State& state) {
  const std::string text = bytes(10 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(kv::lib::Base64_Encode(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_Base64_Encode_10MB)->Unit(benchmark::kMillisecond);

void BM_Base64_Decode_10MB(benchmark::State& state) {
  const std::string text = kv::lib::Base64_Encode(bytes(10 << 20));
  for (auto _ : state) benchmark::DoNotOptimize(kv::lib::Base64_Decode(text));
  // The rate is counted against the 10 MiB of decoded output, not the longer Base64 input (4
  // characters for every 3 bytes).
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (10 << 20));
}
BENCHMARK(BM_Base64_Decode_10MB)->Unit(benchmark::kMillisecond);

void BM_GarbageInText_1MB(benchmark::State& state) {
  const std::string text(1 << 20, 'a');
  // The seed is set once before the loop, so a run's sequence of inserted filler is repeatable
  // while later iterations continue from where earlier ones left off.
  kv::RandSeed() = 1;
  // No byte count is set, so only the time per call is reported.
  for (auto _ : state) benchmark::DoNotOptimize(kv::lib::GarbageInText(true, text));
}
BENCHMARK(BM_GarbageInText_1MB)->Unit(benchmark::kMillisecond);

}  // namespace
