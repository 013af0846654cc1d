// Preparing the main window's script object and evaluating the expression page's sample.
#include <benchmark/benchmark.h>

#include <exception>

#include "app/dispatch/script_host.h"
#include "engine/runtime/engine_init.h"

namespace {

// The engine lives for the whole benchmark program.
void ensureEngine() {
  static kv::engine::EngineScope scope;
}

void BM_ResetAndRegister(benchmark::State& state) {
  ensureEngine();
  kv::app::ScriptHost host;
  for (auto _ : state) {
    host.reset();
    benchmark::DoNotOptimize(host.script().Count());
  }
}
BENCHMARK(BM_ResetAndRegister);

void BM_ResetRegisterEvaluate(benchmark::State& state) {
  ensureEngine();
  kv::app::ScriptHost host;
  for (auto _ : state) {
    host.reset();
    try {
      auto v = host.script().Evaluate("10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))");
      benchmark::DoNotOptimize(v);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
}
BENCHMARK(BM_ResetRegisterEvaluate);

}  // namespace
