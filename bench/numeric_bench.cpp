// The numeric methods on long lists: a convolution of 100,000 signal lines with a 31-line
// kernel (events pumped by a no-op), and a parabola through 100,000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "library/base/message_pump.h"
#include "library/strings/numeric.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"

namespace {

// Hands the list to the shared handle table and returns its id; the caller must release the id
// when it is done.
kv::HandleTable::Id listOf(std::vector<std::string> lines) {
  return kv::HandleTable::instance().add(std::make_unique<kv::LineList>(std::move(lines)));
}

void BM_Treat_Signal_100k_Kernel31(benchmark::State& state) {
  std::vector<std::string> signal;
  // Each signal line is sin(i * 0.01) * 100 as text, so the values lie between -100 and 100.
  for (int i = 0; i < 100000; ++i) signal.push_back(std::to_string(std::sin(i * 0.01) * 100));
  std::vector<std::string> kernel;
  // 31 equal weights make a moving average; to_string gives 0.032258 each, so the kernel sums to
  // 0.999998 rather than exactly 1.
  for (int j = 0; j < 31; ++j) kernel.push_back(std::to_string(1.0 / 31));
  const auto in = listOf(std::move(signal));
  const auto k = listOf(std::move(kernel));
  const auto out = listOf({});
  // A no-op pump keeps event handling out of the measurement while still letting the convolution
  // call it.
  kv::lib::setMessagePump([] {});
  for (auto _ : state) benchmark::DoNotOptimize(kv::lib::Treat_Signal_with_Convolution(in, k, out));
  // The empty function clears the pump again before the lists are released.
  kv::lib::setMessagePump({});
  for (auto id : {in, k, out}) kv::HandleTable::instance().release(id);
}
BENCHMARK(BM_Treat_Signal_100k_Kernel31)->Unit(benchmark::kMillisecond);

void BM_Regress_Square_100k(benchmark::State& state) {
  std::vector<std::string> points;
  for (int i = 0; i < 100000; ++i) {
    const double x = i * 0.001;
    // Points on y = 2x^2 - 3x + 1 for x from 0 to 99.999; x = 1 gives "1.000000;0.000000".
    points.push_back(std::to_string(x) + ";" + std::to_string(2 * x * x - 3 * x + 1));
  }
  const auto id = listOf(std::move(points));
  for (auto _ : state) {
    // The three coefficients are output parameters, fresh for each call.
    double a = 0, b = 0, c = 0;
    benchmark::DoNotOptimize(kv::lib::Regress_Square(id, a, b, c));
  }
  kv::HandleTable::instance().release(id);
}
BENCHMARK(BM_Regress_Square_100k)->Unit(benchmark::kMillisecond);

}  // namespace
