// Connects the client, lists files and evaluates the proposed expression, then writes the
// window to a PNG (run it under Xvfb through tools/testclient_screenshot.sh).
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "prompts.h"
#include "tform1.h"

// Exits with 2 when no output path is given, 1 when the PNG cannot be written, and 0 when it is.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: testclient_screenshot OUT.png\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Test_Kvoran_ole"));
  QString shown;
  auto& p = testclient::prompts();
  // Messages and errors are recorded instead of shown, and each input box accepts its proposal, so
  // no dialog blocks the clicks below.
  p.showMessage = [&shown](const QString& t) { shown = t; };
  p.showError = [&shown](const QString& t) { shown = t; };
  p.inputQuery = [](const QString&, const QString&, const QString& proposal) {
    return std::optional<QString>(proposal);
  };
  testclient::TForm1 form;
  form.show();
  int rc = 1;
  // Runs 300 ms after the event loop starts. Each click runs its handler to the end before the
  // next one, and only the last message shown is printed.
  QTimer::singleShot(300, [&] {
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton6"}) {
      form.findChild<QPushButton*>(QLatin1String(name))->click();
    }
    std::printf("%s\n", shown.toUtf8().constData());
    // Pending paint events are handled first, so the grab shows the filled list.
    QApplication::processEvents();
    rc = form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    QApplication::quit();
  });
  QApplication::exec();
  return rc;
}
