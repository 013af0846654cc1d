// Translating scripts of 1,000 to 10,000 lines in each language; time must grow linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/frontend/translator.h"

#include "script_corpus.h"

namespace {

using kv::engine::TfsILParser;

void translate(benchmark::State& state, const std::string& language) {
  // The script is built once, outside the timing loop; each iteration parses it with a new
  // translator, so no state carries between runs.
  const std::string text = kv::bench::benchScript(language, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TfsILParser t;
    t.SelectLanguage(language);
    bool ok = t.TranslateSource(text);
    if (!ok) {
      // The first failure marks the run as skipped, with the message and position, and ends the
      // loop.
      state.SkipWithError((t.Error().ErrorMsg + " at " + t.Error().ErrorPos).c_str());
      break;
    }
    benchmark::DoNotOptimize(t.ProgramDoc.Root().Count());
  }
  // N is the line count, which lets Complexity() fit time against script length; bytes processed
  // is the text size times the iterations run.
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_TranslatePascal(benchmark::State& s) {
  translate(s, "PascalScript");
}
void BM_TranslateCpp(benchmark::State& s) {
  translate(s, "C++Script");
}
void BM_TranslateJScript(benchmark::State& s) {
  translate(s, "JScript");
}
void BM_TranslateBasic(benchmark::State& s) {
  translate(s, "BasicScript");
}

#define KV_TRANSLATE_BENCH(fn) \
  BENCHMARK(fn)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity()

KV_TRANSLATE_BENCH(BM_TranslatePascal);
KV_TRANSLATE_BENCH(BM_TranslateCpp);
KV_TRANSLATE_BENCH(BM_TranslateJScript);
KV_TRANSLATE_BENCH(BM_TranslateBasic);

}  // namespace
