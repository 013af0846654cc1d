// Shows the list, text and grid viewers and the export dialog on a real (virtual) screen with
// sample data, and saves a screenshot of each as OUTDIR/<form>.png.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "library/desktop/viewers.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/qt_viewers.h"
#include "library/sheets/grid_helpers.h"

namespace {

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : ".";
  kv::lib::dialogs::installQtViewers();
  int failures = 0;
  // Each form is shown, left to paint, photographed and closed with OK; the grid viewer sizes
  // its columns first and opens the export dialog from its menu before it closes.
  kv::lib::dialogs::setModalHandler([&](QDialog& d) {
    if (d.objectName() == "TDlgView_StringGrid_0")
      if (auto* action = d.findChild<QAction*>("N_AutoFormat")) action->trigger();
    d.show();
    settle(500);
    const QRect frame = d.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString out = dir + "/" + d.objectName() + ".png";
    const bool ok = shot.save(out, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
    failures += ok ? 0 : 1;
    if (d.objectName() == "TDlgView_StringGrid_0")
      if (auto* action = d.findChild<QAction*>("N_Interactive")) action->trigger();
    d.hide();
    return int(QDialog::Accepted);
  });

  // Языки
  kv::LineList languages({"PascalScript", "C++Script", "JScript", "BasicScript"});
  std::string sel;
  kv::lib::Sel_from_List("\xDF\xE7\xFB\xEA\xE8", &languages, 1, sel);

  kv::LineList text({"program Demo;", "begin", "  ShowMessage('Hello');", "end."});
  kv::LineList options({"YesEdit_Checked=1", "YesEdit_Enabled=1", "Not_OKBtn_Default=1"});
  kv::lib::Text_View("Demo.pas", "\xD2\xE5\xEA\xF1\xF2 \xF1\xEA\xF0\xE8\xEF\xF2\xE0", &text,
                     &options);  // Текст скрипта

  kv::lib::StringGrid grid;
  grid.setColCount(4);
  grid.setRowCount(6);
  const char* head[4] = {"No", "Name", "Price", "Date"};
  for (int c = 0; c < 4; ++c) grid.setCell(c, 0, head[c]);
  for (int r = 1; r < 6; ++r) {
    grid.setCell(0, r, std::to_string(r));
    grid.setCell(1, r, "Item number " + std::to_string(r * 111));
    grid.setCell(2, r, std::to_string(r * 25) + ".50");
    grid.setCell(3, r, "1" + std::to_string(r) + ".12.2026");
  }
  kv::lib::StringGrid_AutoResize(&grid);
  kv::lib::StringGrid_View("Grid", "\xD6\xE5\xED\xFB", &grid, true);  // Цены
  return failures == 0 ? 0 : 1;
}
