// Shows the calculator's main window on a real (virtual) screen, evaluates the expression in
// its editor once the deferred start has run, and saves a screenshot of the window as a PNG.
// Page 1: a script file is opened and run, and the shot is taken while it loops (Run and Check
// greyed, Stop active); the run is stopped afterwards.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "app/qt_clipboard.h"
#include "engine/runtime/engine_init.h"
#include "library/clipboard.h"
#include "platform/file_io.h"

namespace {

// The script of the page-1 shot: a loop that calls nothing, so only the engine's poll keeps
// the window live.
constexpr const char* kLoopScript =
    "// Counts until it is stopped\r\n"
    "var\r\n"
    "  n: Integer;\r\n"
    "  s: String;\r\n"
    "begin\r\n"
    "  s := 'running';\r\n"
    "  try\r\n"
    "    while true do\r\n"
    "      n := n + 1;\r\n"
    "  finally\r\n"
    "    ShowMessage(s + ' ' + IntToStr(n));\r\n"
    "  end;\r\n"
    "end.\r\n";

}  // namespace

int main(int argc, char** argv) {
  kv::engine::EngineScope engine;
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "kvoran.png";
  // A second argument names another page to show instead of the evaluation.
  const int page = argc > 2 ? std::atoi(argv[2]) : 0;
  kv::app::QtClipboard clipboard;
  kv::lib::setClipboard(&clipboard);
  int code = 1;
  {
    kv::app::TForm1 form({kv::programDir(), {}});
    form.showMessage = [](std::string_view) {};  // the stop's box would wait for a click
    form.show();
    QTimer::singleShot(600, [&] {
      if (page == 1) {
        const std::string name = kv::programDir() + "counter.pas";
        kv::writeFileBytes(kv::osPath(name), kLoopScript);
        form.findChild<QTabWidget*>("TN1")->setCurrentIndex(1);
        form.scriptPage().LoadScriptIntoEditor(name);
        form.scriptPage().AdoptScriptFile(name);
        form.findChild<QAction*>("N11")->trigger();  // returns when the run is stopped
        return;
      }
      // Keep the expression in the editor so that both it and the result show.
      if (page != 0) {
        form.findChild<QTabWidget*>("TN1")->setCurrentIndex(page);
        return;
      }
      form.findChild<QCheckBox*>("CheckBox1")->setChecked(false);
      form.findChild<QToolButton*>("SpeedButton1")->click();
    });
    QTimer::singleShot(1400, [&] {
      const QRect frame = form.frameGeometry();
      const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
          0, frame.x(), frame.y(), frame.width(), frame.height());
      const bool ok = shot.save(out, "PNG");
      std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
      code = ok ? 0 : 1;
      if (page == 1) form.findChild<QAction*>("N_Stop")->trigger();
      app.exit(code);
    });
    app.exec();
  }
  kv::lib::setClipboard(nullptr);
  return code;
}
