// One character of a text read by its index, 1,600,000 times, from texts of 640, 10,240 and
// 163,840 characters: held in a PascalScript Variant, in a JScript variable (a Variant too) and,
// for reference, in a PascalScript String. The time of a read must not grow with the text.
// The second argument chooses the executor: 0 the tree alone, 1 the lowered form.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine_init.h"
#include "engine/runtime/lowered_body.h"
#include "engine/runtime/script.h"

namespace {

using namespace kv::engine;

constexpr const char* kReads = "1600000";

std::string pascalProgram(const char* type, long length) {
  return std::string("var s: ") + type +
         "; c: String; i, n: Integer;\n"
         "begin\n"
         "  s := 'abcdefghij';\n"
         "  while Length(s) < " +
         std::to_string(length) +
         " do s := s + s;\n"
         "  n := Length(s);\n"
         "  for i := 1 to " +
         kReads +
         " do c := s[i mod n + 1];\n"
         "end.";
}

std::string jscriptProgram(long length) {
  return "#language JScript\n"
         "var s = \"abcdefghij\";\n"
         "while (Length(s) < " +
         std::to_string(length) +
         ") s = s + s;\n"
         "var n = Length(s), c;\n"
         "for (var i = 1; i <= " +
         kReads + "; i++) c = s[i % n + 1];\n";
}

void runText(benchmark::State& state, const std::string& text) {
  StartEngine();
  SetLowering(state.range(1) == 0 ? Lowering::Never : Lowering::SecondRun);
  TfsScript script;
  script.Parent = GlobalScript();
  script.Lines.setText(text);
  if (!script.Compile()) {
    state.SkipWithError(script.ErrorMsg.c_str());
    SetLowering(Lowering::SecondRun);
    return;
  }
  for (auto _ : state) script.Execute();
  SetLowering(Lowering::SecondRun);
}

void BM_TextIndexPascalVariant(benchmark::State& state) {
  runText(state, pascalProgram("Variant", static_cast<long>(state.range(0))));
}
void BM_TextIndexJScript(benchmark::State& state) {
  runText(state, jscriptProgram(static_cast<long>(state.range(0))));
}
void BM_TextIndexPascalString(benchmark::State& state) {
  runText(state, pascalProgram("String", static_cast<long>(state.range(0))));
}

#define KV_TEXT_INDEX_BENCH(name)                   \
  BENCHMARK(name)                                   \
      ->ArgNames({"chars", "lowered"})              \
      ->ArgsProduct({{640, 10240, 163840}, {0, 1}}) \
      ->Unit(benchmark::kMillisecond)
KV_TEXT_INDEX_BENCH(BM_TextIndexPascalVariant);
KV_TEXT_INDEX_BENCH(BM_TextIndexJScript);
KV_TEXT_INDEX_BENCH(BM_TextIndexPascalString);

}  // namespace
