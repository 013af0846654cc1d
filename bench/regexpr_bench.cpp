// Regular expressions called from a script in a loop: the compiled expression comes from the
// cache on every call after the first.
#include <benchmark/benchmark.h>

#include <exception>

#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"

namespace {

void BM_RegExprExec_100000_FromAScript(benchmark::State& state) {
  static kv::engine::EngineScope scope;
  kv::app::ScriptHost host;
  host.reset();
  host.script().Lines.setText(
      "var i, n: Integer;\n"
      "begin\n"
      "  n := 0;\n"
      "  for i := 1 to 100000 do\n"
      "    if RegExpr_Exec('[0-9]+-\\w+', 'order 12345-abc') then n := n + 1;\n"
      "end.");
  if (!host.script().Compile()) {
    state.SkipWithError(host.script().ErrorMsg.c_str());
    return;
  }
  for (auto _ : state) {
    try {
      host.script().Execute();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
}
BENCHMARK(BM_RegExprExec_100000_FromAScript)->Unit(benchmark::kMillisecond);

}  // namespace
