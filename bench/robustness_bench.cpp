// What hostile state files and long declarations cost: the calculator's start with a 10 MB
// one-line stored expression (the editor takes its first 64 KiB; under a second), the start
// settings read from a settings file of huge values (one reading, linear), and the compile
// of one declaration of 20,000 names in each language (linear: under 0.3 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/engine_init.h"
#include "engine/runtime/script.h"
#include "platform/file_io.h"

#include "library/files/ini_file.h"

#ifdef KVORAN_BENCH_APP
#include <QApplication>

#include "app/main_window.h"
#endif

namespace {

using namespace kv::engine;

std::string declaration(const std::string& language, int names) {
  std::string list;
  for (int i = 0; i < names; ++i) list += (i ? ", v" : "v") + std::to_string(i);
  if (language == "PascalScript") return "var " + list + ": Integer;\nbegin\n  v1 := 1;\nend.\n";
  if (language == "C++Script") return "int " + list + ";\n{\n  v1 = 1;\n}\n";
  if (language == "JScript") return "var " + list + ";\nv1 = 1;\n";
  return "Dim " + list + "\nv1 = 1\n";
}

void compileDeclaration(benchmark::State& state, const std::string& language) {
  StartEngine();
  const std::string text = declaration(language, static_cast<int>(state.range(0)));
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

void BM_DeclarationPascal(benchmark::State& s) {
  compileDeclaration(s, "PascalScript");
}
void BM_DeclarationCpp(benchmark::State& s) {
  compileDeclaration(s, "C++Script");
}
void BM_DeclarationJScript(benchmark::State& s) {
  compileDeclaration(s, "JScript");
}
void BM_DeclarationBasic(benchmark::State& s) {
  compileDeclaration(s, "BasicScript");
}
BENCHMARK(BM_DeclarationPascal)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclarationCpp)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclarationJScript)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclarationBasic)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The twenty start settings read from a settings file holding range(0) values of 10 MB: one
// reading of the file for all of them, linear in its size (a reading per key made the work
// grow with the keys times the file).
void BM_StartSettingsWithHugeValues(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "kv_bench_XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string ini = dir + "/Kvoran.ini";
  std::string text = "[EVAL]\r\n";
  for (int i = 0; i < state.range(0); ++i)
    text += "Big" + std::to_string(i) + "=" + std::string(10 << 20, 'v') + "\r\n";
  kv::writeFileBytes(ini, text);
  static const char* const kKeys[] = {"EvalExprRes_Last", "Yes_taLeftJustify_EvalExprRes",
                                      "YesClear_EvalExpr", "YesToClipboard_EvalExprRes"};
  for (auto _ : state) {
    const kv::lib::IniReads reads(ini);
    for (int round = 0; round < 5; ++round)
      for (const char* key : kKeys)
        benchmark::DoNotOptimize(reads.getString("EVAL", key, "", true));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StartSettingsWithHugeValues)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

#ifdef KVORAN_BENCH_APP
// Created, shown and through the deferred start, with the events of the first paint run.
void BM_StartWithHugeStoredExpression(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "kvoran_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QCoreApplication::instance()) new QApplication(argc, argv);  // kept to the end
  StartEngine();
  std::string dir = (std::filesystem::temp_directory_path() / "kv_bench_XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("no temporary directory");
    return;
  }
  dir += '/';
  kv::writeFileBytes(dir + "~EvalExpr_Last.txt",
                     std::string(static_cast<std::size_t>(state.range(0)) << 20, '1'));
  for (auto _ : state) {
    kv::app::TForm1 form({kv::fromOsPath(dir), kv::app::CommandLine{}});
    form.show();
    form.Timer1Timer();
    QCoreApplication::processEvents();
    form.repaint();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StartWithHugeStoredExpression)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
