// Compiling scripts of 1,000 to 10,000 lines in each language (translation and building);
// time must grow linearly. And running the statement kinds' hot paths.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/runtime/engine_init.h"
#include "engine/runtime/script.h"

namespace {

using namespace kv::engine;

// About `lines` lines: a routine, then blocks of ten lines of mixed statements.
std::string script(const std::string& language, int lines) {
  std::string s;
  const int blocks = lines / 10;
  auto repeat = [&](const char* block) {
    for (int b = 0; b < blocks; ++b) s += block;
  };
  if (language == "PascalScript") {
    s += "var i, j: Integer; s: String;\r\n"
         "function F(a, b: Integer): Integer; begin Result := a + b; end;\r\nbegin\r\n";
    repeat(
        "  i := (i + 1) * 2 - j div 3;\r\n"
        "  if (i > 10) and (j < 5) then\r\n"
        "    s := s + 'abc'\r\n"
        "  else\r\n"
        "    j := j + 1;\r\n"
        "  while i > 0 do i := i - 1; { comment }\r\n"
        "  for j := 1 to 10 do\r\n"
        "    i := F(j, i);\r\n"
        "  case i of 1, 2..3: j := 0; end;\r\n"
        "  // line comment\r\n");
    s += "end.\r\n";
  } else if (language == "C++Script") {
    s += "int i, j; String s;\r\nint F(int a; int b) { return a + b; }\r\n{\r\n";
    repeat(
        "  i = (i + 1) * 2 - j % 3;\r\n"
        "  if (i > 10 && j < 5)\r\n"
        "    s = s + \"abc\";\r\n"
        "  else\r\n"
        "    j++;\r\n"
        "  while (i > 0) i--; /* comment */\r\n"
        "  for (j = 1; j <= 10; j++)\r\n"
        "    i = F(j, i);\r\n"
        "  switch (i) { case 1, 2..3: j = 0; }\r\n"
        "  // line comment\r\n");
    s += "}\r\n";
  } else if (language == "JScript") {
    s += "var i = 0, j = 0, s = \"\";\r\nfunction F(a, b) { return a + b; }\r\n";
    repeat(
        "i = (i + 1) * 2 - j % 3;\r\n"
        "if (i > 10 && j < 5)\r\n"
        "  s = s + \"abc\";\r\n"
        "else\r\n"
        "  j++;\r\n"
        "while (i > 0) i--; /* comment */\r\n"
        "for (j = 1; j <= 10; j++)\r\n"
        "  i = F(j, i);\r\n"
        "switch (i) { case 1, 2..3: j = 0; }\r\n"
        "// line comment\r\n");
  } else {
    s += "Dim i, j, s\r\nFunction F(a, b)\r\n  Return a + b\r\nEnd Function\r\n";
    repeat(
        "i = (i + 1) * 2 - j \\ 3\r\n"
        "If i > 10 And j < 5 Then\r\n"
        "  s = s & \"abc\"\r\n"
        "Else\r\n"
        "  j = j + 1\r\n"
        "End If\r\n"
        "For j = 1 To 10\r\n"
        "  i = F(j, i)\r\n"
        "Next\r\n"
        "' line comment\r\n");
  }
  return s;
}

void compile(benchmark::State& state, const std::string& language) {
  StartEngine();
  const std::string text = script(language, static_cast<int>(state.range(0)));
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

#define KV_COMPILE_BENCH(fn) \
  BENCHMARK(fn)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity()

KV_COMPILE_BENCH(BM_CompilePascal);
KV_COMPILE_BENCH(BM_CompileCpp);
KV_COMPILE_BENCH(BM_CompileJScript);
KV_COMPILE_BENCH(BM_CompileBasic);

// One compiled script run per iteration: state.range(0) passes of the loop body.
void run(benchmark::State& state, const char* body) {
  StartEngine();
  TfsScript s;
  s.Parent = GlobalScript();
  s.Lines.setText(body);
  if (!s.Compile()) {
    state.SkipWithError((s.ErrorMsg + " at " + s.ErrorPos).c_str());
    return;
  }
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
BENCHMARK(BM_RunRoutineCalls)->Arg(10000);

void BM_RunWhileAndCase(benchmark::State& state) {
  run(state,
      "var n, i, s: Integer; begin i := n; while i > 0 do begin case i mod 4 of 0: s := s + 1; "
      "1, 2: s := s - 1; else s := s + 2; end; i := i - 1; end; end.");
}
BENCHMARK(BM_RunWhileAndCase)->Arg(100000);

}  // namespace
