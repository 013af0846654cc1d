// Translating scripts of 1,000 to 10,000 lines in each language; time must grow linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/frontend/translator.h"

namespace {

using kv::engine::TfsILParser;

// A script of about `lines` lines: declarations and a main part built from one block.
std::string script(const std::string& language, int lines) {
  std::string s;
  const int blocks = lines / 10;
  if (language == "PascalScript") {
    s += "var i, j: Integer; s: String;\r\nbegin\r\n";
    for (int b = 0; b < blocks; ++b) {
      s += "  i := (i + 1) * 2 - j div 3;\r\n"
           "  if (i > 10) and (j < 5) then\r\n"
           "    s := s + 'abc'\r\n"
           "  else\r\n"
           "    j := j + 1;\r\n"
           "  while i > 0 do i := i - 1; { comment }\r\n"
           "  for j := 1 to 10 do\r\n"
           "    ShowMessage(IntToStr(j), s, 1.5e3);\r\n"
           "  case i of 1, 2..3: j := 0; end;\r\n"
           "  // line comment\r\n";
    }
    s += "end.\r\n";
  } else if (language == "C++Script") {
    s += "int i, j; String s;\r\n{\r\n";
    for (int b = 0; b < blocks; ++b) {
      s += "  i = (i + 1) * 2 - j % 3;\r\n"
           "  if (i > 10 && j < 5)\r\n"
           "    s = s + \"abc\";\r\n"
           "  else\r\n"
           "    j++;\r\n"
           "  while (i > 0) i--; /* comment */\r\n"
           "  for (j = 1; j <= 10; j++)\r\n"
           "    ShowMessage(IntToStr(j), s, 1.5e3);\r\n"
           "  switch (i) { case 1, 2..3: j = 0; }\r\n"
           "  // line comment\r\n";
    }
    s += "}\r\n";
  } else if (language == "JScript") {
    for (int b = 0; b < blocks; ++b) {
      s += "i = (i + 1) * 2 - j % 3;\r\n"
           "if (i > 10 && j < 5)\r\n"
           "  s = s + \"abc\";\r\n"
           "else\r\n"
           "  j++;\r\n"
           "while (i > 0) i--; /* comment */\r\n"
           "for (j = 1; j <= 10; j++)\r\n"
           "  ShowMessage(IntToStr(j), s, 1.5e3);\r\n"
           "switch (i) { case 1, 2..3: j = 0; }\r\n"
           "// line comment\r\n";
    }
  } else {
    for (int b = 0; b < blocks; ++b) {
      s += "i = (i + 1) * 2 - j \\ 3\r\n"
           "If i > 10 And j < 5 Then\r\n"
           "  s = s & \"abc\"\r\n"
           "Else\r\n"
           "  j = j + 1\r\n"
           "End If\r\n"
           "For j = 1 To 10\r\n"
           "  ShowMessage(IntToStr(j), s, 1.5e3)\r\n"
           "Next\r\n"
           "' line comment\r\n";
    }
  }
  return s;
}

void translate(benchmark::State& state, const std::string& language) {
  const std::string text = script(language, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TfsILParser t;
    t.SelectLanguage(language);
    bool ok = t.TranslateSource(text);
    if (!ok) {
      state.SkipWithError((t.Error().ErrorMsg + " at " + t.Error().ErrorPos).c_str());
      break;
    }
    benchmark::DoNotOptimize(t.ProgramDoc.Root().Count());
  }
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
