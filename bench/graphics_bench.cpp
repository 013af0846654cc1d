// The picture: a plot of 100,000 points, and a million pixel writes and reads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/graphics/canvas.h"
#include "library/graphics/plot.h"

namespace {

void BM_PlotHundredThousandPoints(benchmark::State& state) {
  std::vector<std::string> lines;
  lines.reserve(100000);
  // Each line is "x y" with y = sin(x / 1000); i = 1000 gives "1000 0.841471".
  for (int i = 0; i < 100000; ++i)
    lines.push_back(std::to_string(i) + " " + std::to_string(std::sin(i / 1000.0)));
  const kv::LineList data(std::move(lines));
  const kv::LineList options(std::vector<std::string>{"Yes_ProcessMessages=0"});
  // Tab, space and semicolon are taken as separators; the data above uses the space.
  const auto separators = kv::lib::Convert_String_to_CharSet("\t ;");
  kv::lib::Canvas canvas(800, 600);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        kv::lib::BMP_ListToGraphic(separators, &data, &options, canvas, true, 0, 0, 799, 599));
}
BENCHMARK(BM_PlotHundredThousandPoints)->Unit(benchmark::kMillisecond);

void BM_MillionPixels(benchmark::State& state) {
  kv::lib::Canvas canvas(1000, 1000);
  for (auto _ : state) {
    kv::lib::TColor sum = 0;
    // y steps by 2 and each inner step writes row y and reads row y + 1, so 500,000 writes plus
    // 500,000 reads make the million; y + 1 stays at or below 999.
    for (int y = 0; y < 1000; y += 2)
      for (int x = 0; x < 1000; ++x) {
        canvas.setPixel(x, y, x ^ y);
        sum += canvas.pixel(x, y + 1);
      }
    // Summing the reads and passing the sum here keeps the reads from being optimised away.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MillionPixels)->Unit(benchmark::kMillisecond);

}  // namespace
