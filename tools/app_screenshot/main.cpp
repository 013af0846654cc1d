// Shows the calculator's main window on a real (virtual) screen, evaluates the expression in
// its editor once the deferred start has run, and saves a screenshot of the window as a PNG.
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
    form.show();
    QTimer::singleShot(600, [&] {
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
      app.exit(code);
    });
    app.exec();
  }
  kv::lib::setClipboard(nullptr);
  return code;
}
