// What hostile state files and long declarations cost: the calculator's start with a 10 MB
// one-line stored expression (the editor takes its first 64 KiB; under a second) and with a
// large settings file (huge values, a million lines, 300,000 sections: under a second), the
// start settings read from a settings file of huge values (one reading, linear), and the
// compile of one declaration of 20,000 names in each language (linear: under 0.3 s).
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
// The window's application (kept to the end) and the engine, then a fresh program directory
// with its trailing '/': empty when none can be made (the benchmark is then skipped).
std::string prepareWindowStart(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "kvoran_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  StartEngine();
  std::string dir = (std::filesystem::temp_directory_path() / "kv_bench_XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("no temporary directory");
    return {};
  }
  return dir + '/';
}

// One start of the window on `dir`: created, shown and through the deferred start, with the
// events of the first paint run.
void startWindow(const std::string& dir) {
  kv::app::TForm1 form({kv::fromOsPath(dir), kv::app::CommandLine{}});
  form.show();
  form.Timer1Timer();
  QCoreApplication::processEvents();
  form.repaint();
}

// The start with a one-line stored expression of range(0) MB.
void BM_StartWithHugeStoredExpression(benchmark::State& state) {
  const std::string dir = prepareWindowStart(state);
  if (dir.empty()) return;
  kv::writeFileBytes(dir + "~EvalExpr_Last.txt",
                     std::string(static_cast<std::size_t>(state.range(0)) << 20, '1'));
  for (auto _ : state) {
    startWindow(dir);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StartWithHugeStoredExpression)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// The start on a large "Kvoran.ini": created, shown and through the deferred start, which is
// where the automation service takes its name, with the events of the first paint run. The
// file holds three values of 10 MB in [UM] (0), 1,000,000 keys in [UM] (1) or 300,000
// sections (2); (3) is a small file, the start's own cost. Each reading of the file costs
// about what reading it costs, the ABOUT section is written in one pass, and a label given a
// value of megabytes measures only what it shows: each under a second.
void BM_StartWithLargeSettings(benchmark::State& state) {
  const std::string dir = prepareWindowStart(state);
  if (dir.empty()) return;
  std::string text = "[UM]\r\nUM_Res_Precis=3\r\n";
  switch (state.range(0)) {
    case 0:
      state.SetLabel("three 10 MB values");
      for (const char* key : {"UM_FuncName", "UM_X", "UM_Res"})
        text += std::string(key) + "=" + std::string(10 << 20, 'v') + "\r\n";
      break;
    case 1:
      state.SetLabel("1,000,000 lines");
      for (int i = 0; i < 1'000'000; ++i) text += "Key" + std::to_string(i) + "=1\r\n";
      break;
    case 2:
      state.SetLabel("300,000 sections");
      for (int i = 0; i < 300'000; ++i) text += "[S" + std::to_string(i) + "]\r\nK=1\r\n";
      break;
    default:
      state.SetLabel("a small file, for comparison");
      break;
  }
  const std::string ini = dir + "Kvoran.ini";
  for (auto _ : state) {
    state.PauseTiming();
    kv::writeFileBytes(ini, text);  // each start finds the file as it was
    state.ResumeTiming();
    startWindow(dir);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StartWithLargeSettings)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
#endif

}  // namespace
