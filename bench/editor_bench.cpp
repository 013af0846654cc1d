// Typing and scrolling in the script editor with a 10,000-line Pascal script. Every keystroke
// re-colours the whole text and takes an undo snapshot; each must stay well under a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/editor/memo_model.h"

#ifdef KVORAN_BENCH_GUI
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "engine/editor/memo_widget.h"
#endif

namespace {

using kv::editor::SyntaxMemoModel;

// Builds `lines` lines by cycling through the ten templates, each formatted with its line index
// and ended by CRLF; any line longer than 127 bytes would be cut by snprintf.
std::string BigScript(int lines) {
  static const char* const kBlock[] = {
      "procedure Step%d(var x: Integer; const s: String);",
      "var",
      "  i: Integer; // \xF1\xF7\xE5\xF2\xF7\xE8\xEA",
      "begin",
      "  { \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9 } x := x + Length(s) * 2;",
      "  for i := 1 to 10 do",
      "    if i mod 2 = 0 then ShowMessage('\xD7\xE5\xF2\xED\xEE: ' + IntToStr(i));",
      "  (* block comment *) Result := x;",
      "end;",
      "",
  };
  std::string text;
  char buf[128];
  for (int i = 0; i < lines; ++i) {
    // i % 10 picks the template, and only the first one has %d, so the others ignore the extra
    // argument; i = 23 gives kBlock[3], "begin", and i = 30 gives "procedure Step30(...)".
    std::snprintf(buf, sizeof buf, kBlock[i % 10], i);
    text += buf;
    text += "\r\n";
  }
  return text;
}

// Every model benchmark starts from this same state, so that their timings compare.
void Prepare(SyntaxMemoModel& m) {
  m.SetText(BigScript(10000));
  m.SetMetrics(8, 16);
  m.SetViewSize(100, 45);
  m.SetPos(10, 5000);
}

void BM_TypeCharacter(benchmark::State& state) {
  SyntaxMemoModel m;
  Prepare(m);
  for (auto _ : state) {
    // The character and the Backspace that follows it leave the text at its former length, so
    // every iteration edits a text of the same size.
    m.KeyPress('x');
    m.KeyDown(kv::editor::kKeyBackspace, 0);
  }
  // Two keystrokes per iteration, so the items rate is keystrokes per second.
  state.SetItemsProcessed(state.iterations() * 2);  // keystrokes
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMillisecond);

void BM_EnterAndJoin(benchmark::State& state) {
  SyntaxMemoModel m;
  Prepare(m);
  for (auto _ : state) {
    // Enter, Home and Backspace are meant to split a line and join it back, so the text does not
    // grow from one iteration to the next.
    m.KeyDown(kv::editor::kKeyEnter, 0);
    m.KeyDown(kv::editor::kKeyHome, 0);
    m.KeyDown(kv::editor::kKeyBackspace, 0);
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_EnterAndJoin)->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state) {
  SyntaxMemoModel m;
  Prepare(m);
  for (auto _ : state) {
    // Once the caret has reached the last line, Ctrl+Home goes back to the top, so each timed
    // PageDown still moves through the text.
    if (m.GetPos().Y >= m.LineCount()) m.KeyDown(kv::editor::kKeyHome, kv::editor::kCtrl);
    m.KeyDown(kv::editor::kKeyPageDown, 0);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

#ifdef KVORAN_BENCH_GUI
QApplication& App() {
  // These are static because QApplication keeps a reference to argc and argv for its whole
  // lifetime.
  static int argc = 1;
  static char name[] = "kvoran_bench";
  static char* argv[] = {name, nullptr};
  // The offscreen platform is chosen only when the caller has not set one, so the benchmark runs
  // without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Left alive to the end of the process: Qt's own statics go first.
  static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
  return *app;
}

// One line scrolled and one page painted, as the wheel does.
void BM_ScrollAndPaint(benchmark::State& state) {
  // Called for its side effect: widgets can only be created once an application exists.
  App();
  kv::editor::TfsSyntaxMemo memo;
  memo.resize(900, 700);
  memo.Model().SetText(BigScript(10000));
  // The image has the widget's size, so each render paints the full visible page.
  QImage image(memo.size(), QImage::Format_ARGB32);
  int top = 0;
  for (auto _ : state) {
    // top runs 1, 2, ..., 8999, then 0, always within the 10,000 lines, so every step is a
    // one-line scroll apart from the wrap.
    top = (top + 1) % 9000;
    memo.Model().ScrollTo(top);
    memo.render(&image);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollAndPaint)->Unit(benchmark::kMillisecond);

// A keystroke with its repaint.
void BM_TypeAndPaint(benchmark::State& state) {
  App();
  kv::editor::TfsSyntaxMemo memo;
  memo.resize(900, 700);
  memo.Model().SetText(BigScript(10000));
  memo.SetPos(10, 5000);
  QImage image(memo.size(), QImage::Format_ARGB32);
  for (auto _ : state) {
    // A render follows each of the two keystrokes, so each keystroke is timed together with its
    // repaint.
    memo.Model().KeyPress('x');
    memo.render(&image);
    memo.Model().KeyDown(kv::editor::kKeyBackspace, 0);
    memo.render(&image);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeAndPaint)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
