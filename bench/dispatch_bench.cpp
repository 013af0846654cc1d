// Preparing the main window's script object and evaluating the expression page's sample.
#include <benchmark/benchmark.h>

#include <exception>

#include "app/dispatch/function_table.h"
#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"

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

// For comparison: the same registration reading every prototype text anew.
void BM_ResetAndRegisterFromText(benchmark::State& state) {
  ensureEngine();
  kv::app::ScriptDispatcher dispatcher;
  kv::engine::TfsScript script;
  const kv::engine::TfsMethodCallEvent event =
      [&dispatcher](kv::HandleObject*, const kv::engine::HostClass*, std::string_view name,
                    kv::engine::Variant& params) {
        return dispatcher.DispatchScriptCall(name, params);
      };
  for (auto _ : state) {
    script.Clear();
    for (const auto& f : kv::app::scriptFunctions()) script.AddMethod(f.prototype, event);
    benchmark::DoNotOptimize(script.Count());
  }
}
BENCHMARK(BM_ResetAndRegisterFromText);

void BM_ResetRegisterEvaluate(benchmark::State& state) {
  ensureEngine();
  kv::app::ScriptHost host;
  constexpr const char* kSample = "10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))";
  host.reset();
  // A compile error comes back as text: measure only a real evaluation.
  if (!host.script().Evaluate(kSample).isFloat()) {
    state.SkipWithError("the sample expression does not evaluate");
    return;
  }
  for (auto _ : state) {
    host.reset();
    try {
      auto v = host.script().Evaluate(kSample);
      benchmark::DoNotOptimize(v);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
}
BENCHMARK(BM_ResetRegisterEvaluate);

}  // namespace
