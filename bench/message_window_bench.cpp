// 100,000 Msg_Writeln from a PascalScript loop run from the script page, into the message
// window shown offscreen: the model takes every line at once, the widget mirrors it once a
// frame and when the run ends. Target: at or under 1 s.
#include <benchmark/benchmark.h>

#ifdef KVORAN_BENCH_APP
#include "app/dispatch/message_window.h"
#include "app/main_window.h"
#include "bench/app_bench_support.h"
#include "engine/editor/memo_widget.h"
#include "platform/line_list.h"

namespace {

constexpr const char* kLoop =
    "var i: integer;\r\n"
    "begin\r\n"
    "  Msg_ClearAll;\r\n"
    "  for i := 1 to 100000 do Msg_Writeln('line ' + IntToStr(i));\r\n"
    "end.";

void BM_MessageWindowWriteln100k(benchmark::State& state) {
  kv::bench::ensureQtApplication();
  const kv::bench::ProgramDir dir;
  if (!dir.ok()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  kv::app::TForm1 form({dir.dir(), kv::app::CommandLine{}});
  form.showMessage = [&state](std::string_view m) { state.SkipWithError(std::string(m).c_str()); };
  form.showError = form.showMessage;
  form.confirm = [](std::string_view) { return true; };
  form.show();
  form.Timer1Timer();
  form.N47Click();
  auto* memo = form.findChild<kv::editor::TfsSyntaxMemo*>("fsSyntaxMemo1");
  if (!memo) {
    state.SkipWithError("no editor");
    return;
  }
  kv::LineList lines;
  lines.setText(kLoop);
  memo->SetLines(lines);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    form.SpeedButton4Click();
    QCoreApplication::processEvents();  // the last frame painted
  }
  if (form.messageWindow().count() != 100000) state.SkipWithError("lines missing");
}
BENCHMARK(BM_MessageWindowWriteln100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
#endif
