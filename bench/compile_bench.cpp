// Compiling scripts of 1,000 to 10,000 lines in each language (translation and building);
// time must grow linearly. And running the statement kinds' hot paths.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine_init.h"
#include "engine/runtime/script.h"

#include "script_corpus.h"

namespace {

using namespace kv::engine;

// The script text is built once. Each iteration then builds a fresh script under the global
// script, sets the language and compiles it, so only translation and building are timed. The first
// failure reports its message and position and stops the run. The line count is passed to
// SetComplexityN so that Complexity() can fit the growth.
void compile(benchmark::State& state, const std::string& language) {
  StartEngine();
  const std::string text = kv::bench::benchScript(language, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TfsScript s;
    s.Parent = GlobalScript();
    s.SyntaxType = language;
    s.Lines.setText(text);
    if (!s.Compile()) {
      state.SkipWithError((s.ErrorMsg + " at " + s.ErrorPos).c_str());
      break;
    }
    benchmark::DoNotOptimize(s.Count());
  }
  state.SetComplexityN(state.range(0));
}

void BM_CompilePascal(benchmark::State& s) {
  compile(s, "PascalScript");
}
void BM_CompileCpp(benchmark::State& s) {
  compile(s, "C++Script");
}
void BM_CompileJScript(benchmark::State& s) {
  compile(s, "JScript");
}
void BM_CompileBasic(benchmark::State& s) {
  compile(s, "BasicScript");
}

// Each language is compiled at 1000, 5000 and 10000 lines, reported in milliseconds, with a
// complexity fit over the three sizes.
#define KV_COMPILE_BENCH(fn) \
  BENCHMARK(fn)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity()

KV_COMPILE_BENCH(BM_CompilePascal);
KV_COMPILE_BENCH(BM_CompileCpp);
KV_COMPILE_BENCH(BM_CompileJScript);
KV_COMPILE_BENCH(BM_CompileBasic);

// One compiled script run per iteration: state.range(0) passes of the loop body.
void run(benchmark::State& state, const char* body) {
  // Compilation happens once, before the loop, so each iteration times Execute alone. No
  // SyntaxType is set, unlike in compile.
  StartEngine();
  TfsScript s;
  s.Parent = GlobalScript();
  s.Lines.setText(body);
  if (!s.Compile()) {
    state.SkipWithError((s.ErrorMsg + " at " + s.ErrorPos).c_str());
    return;
  }
  // Every body declares n, and it is set here after Compile. Items are iterations × n, so the rate
  // is per loop pass: 50 iterations at 100000 give 5,000,000 items.
  s.FindLocal("n")->Value = Variant(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) s.Execute();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_RunIntegerLoop(benchmark::State& state) {
  run(state, "var n, i, s: Integer; begin s := 0; for i := 1 to n do s := s + i * 2; end.");
}
BENCHMARK(BM_RunIntegerLoop)->Arg(100000);

void BM_RunArrayLoop(benchmark::State& state) {
  run(state,
      "var n, i, s: Integer; a: array[0..99] of Integer; begin for i := 1 to n do begin "
      "a[i mod 100] := i; s := s + a[i mod 100]; end; end.");
}
BENCHMARK(BM_RunArrayLoop)->Arg(100000);

void BM_RunRoutineCalls(benchmark::State& state) {
  run(state,
      "var n, i, s: Integer; function F(a, b: Integer): Integer; begin Result := a + b; end; "
      "begin for i := 1 to n do s := F(s, i) mod 1000; end.");
}
// Only 10000 passes here, one routine call per pass.
BENCHMARK(BM_RunRoutineCalls)->Arg(10000);

void BM_RunWhileAndCase(benchmark::State& state) {
  run(state,
      "var n, i, s: Integer; begin i := n; while i > 0 do begin case i mod 4 of 0: s := s + 1; "
      "1, 2: s := s - 1; else s := s + 2; end; i := i - 1; end; end.");
}
BENCHMARK(BM_RunWhileAndCase)->Arg(100000);

}  // namespace
