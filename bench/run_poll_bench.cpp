// The host poll between statements: the loop and call programs of the Lua comparison run
// with no poll handler and with one (a handler that does nothing, as the window's does when
// no event is waiting), and the spacing of the polls in a tight loop, which bounds how long a
// stop takes to act.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_init.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"
#include "engine/stdlib/functions.h"

namespace {

using namespace kv::engine;

std::string program(const char* name) {
  std::ifstream in(std::string(KVORAN_BENCH_SOURCE_DIR "/pascal/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void runProgram(benchmark::State& state, const char* name) {
  StartEngine();
  SetShowMessageHook([](std::string_view) {});
  TfsScript script;
  script.Parent = GlobalScript();
  script.Lines.setText(program(name));
  if (!script.Compile()) {
    state.SkipWithError(script.ErrorMsg.c_str());
    return;
  }
  long polls = 0;
  if (state.range(0) != 0) script.OnPoll = [&] { ++polls; };
  for (auto _ : state) script.Execute();
  state.counters["polls"] =
      benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kAvgIterations);
  SetShowMessageHook(nullptr);
}

void BM_LoopSum(benchmark::State& state) {
  runProgram(state, "loop_sum.pas");
}
BENCHMARK(BM_LoopSum)->ArgName("poll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Calls(benchmark::State& state) {
  runProgram(state, "calls.pas");
}
BENCHMARK(BM_Calls)->ArgName("poll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A stop asked for between two polls acts at the next one: the gap between polls of
// `while true do ;` is the stop's latency (mean and largest, in milliseconds).
void BM_StopLatency(benchmark::State& state) {
  StartEngine();
  TfsScript script;
  script.Parent = GlobalScript();
  script.Lines.setText("begin while true do ; end.");
  if (!script.Compile()) {
    state.SkipWithError(script.ErrorMsg.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> gaps;
  for (auto _ : state) {
    Clock::time_point last{};
    int polls = 0;
    script.OnPoll = [&] {
      const Clock::time_point now = Clock::now();
      if (polls++ > 0)
        gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      if (polls == 11) script.RequestStop();
    };
    try {
      script.Execute();
    } catch (const TfsStopError&) {
    }
  }
  double sum = 0;
  for (double g : gaps) sum += g;
  state.counters["gap_ms"] = gaps.empty() ? 0 : sum / static_cast<double>(gaps.size());
  state.counters["max_gap_ms"] = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
}
BENCHMARK(BM_StopLatency)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
