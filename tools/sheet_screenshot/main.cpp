// Shows the sheet window of a visible spreadsheet application that a few channel calls fill
// (a bold, bordered heading row in Cyrillic, numbers, a date, a fill colour, widths, a
// picture), with one cell typed in place and another being typed, on a real (virtual) screen
// and saves a screenshot of it (run it under Xvfb through tools/sheet_screenshot.sh).
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/dialogs/sheet_window.h"
#include "library/servers/excel_server.h"
#include "library/servers/server_registration.h"
#include "platform/cp1251.h"

namespace {

using kv::engine::Variant;

// Calls with both the method and property-get flags, so one helper reads properties such as
// Workbooks or Font and invokes methods such as Add or Select, and its result can be chained.
Variant call(const Variant& obj, std::string_view member, std::vector<Variant> args = {}) {
  return kv::engine::CallMember(
      obj, member, kv::engine::kDispatchMethod | kv::engine::kDispatchPropertyGet, args);
}
// Property put with the value as the only argument; the result is discarded.
void put(const Variant& obj, std::string_view member, std::vector<Variant> args) {
  kv::engine::CallMember(obj, member, kv::engine::kDispatchPropertyPut, args, 0, false);
}

// Pumps the Qt event queue for ms milliseconds, in slices of at most 20 ms, so windows lay out,
// paint and open editors before the next step; a plain sleep would process no events.
void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "sheet_window.png";
  kv::lib::dialogs::installQtSheetView();
  kv::lib::servers::SpreadsheetServersScope servers;
  // Created after the servers scope above, which keeps serving the application until main returns.
  Variant app = kv::engine::CreateOleObject("Excel.Application");
  call(call(app, "Workbooks"), "Add");
  // Sheet 1 of the workbook just added, since Add makes it the active one.
  Variant sheet = call(call(app, "ActiveWorkbook"), "Worksheets", {Variant(1)});
  // Rows and columns are 1-based here, as in the channel's Cells.
  auto cell = [&](int r, int c) { return call(sheet, "Cells", {Variant(r), Variant(c)}); };
  const char* heads[] = {"Код", "Наименование", "Цена", "Дата"};
  for (int c = 1; c <= 4; ++c) {
    Variant h = cell(1, c);
    // The literal is UTF-8 and is converted to CP1251 for the engine; the leading apostrophe makes
    // each heading text.
    put(h, "Value", {Variant(kv::cp1251::fromUtf8(std::string("'") + heads[c - 1]))});
    put(call(h, "Font"), "Bold", {Variant(1)});
    put(call(h, "Interior"), "Color", {Variant(0xCCFFCC)});
    for (int j = 1; j <= 4; ++j) put(call(h, "Borders", {Variant(j)}), "LineStyle", {Variant(1)});
  }
  const char* names[] = {"Гайка М8", "Болт М8х40", "Шайба 8"};
  // Rows 2 to 4 hold items 1 to 3; for r = 3 the row gets code "2", price "9,25" (a comma decimal)
  // and date "13.02.2024".
  for (int r = 2; r <= 4; ++r) {
    put(cell(r, 1), "Value", {Variant(std::to_string(r - 1))});
    put(cell(r, 2), "Value", {Variant(kv::cp1251::fromUtf8(names[r - 2]))});
    put(cell(r, 3), "Value", {Variant(std::to_string(r * 3) + ",25")});
    put(cell(r, 4), "Value", {Variant("1" + std::to_string(r) + ".02.2024")});
  }
  put(call(cell(3, 3), "Font"), "Color", {Variant(0x0000FF)});  // red in the script's layout
  put(call(sheet, "Columns", {Variant(2)}), "ColumnWidth", {Variant(20)});
  // A picture at F2.
  QTemporaryDir dir;
  QImage picture(120, 80, QImage::Format_RGB32);
  picture.fill(QColor(0xFF, 0xF4, 0xD0));
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x30, 0x80, 0xD0));
    p.drawEllipse(QRect(10, 10, 60, 60));
    p.setBrush(QColor(0xE0, 0x40, 0x30));
    p.drawRect(QRect(60, 30, 50, 40));
  }
  const QString png = dir.filePath("picture.png");
  picture.save(png);
  // F2 is selected first because the picture is inserted at the selection.
  call(cell(2, 6), "Select");
  call(call(sheet, "Pictures"), "Insert", {Variant(png.toStdString())});
  put(app, "Visible", {Variant(true)});
  // The cast assumes the dispatch object behind app is the ExcelApplication; without a window the
  // run fails with 1.
  auto* window = kv::lib::dialogs::sheetWindowOf(
      static_cast<kv::lib::servers::ExcelApplication&>(kv::engine::DispatchOf(app)));
  if (!window) return 1;
  settle(400);
  // A cell typed in place (B5), and one being typed (C5).
  auto* table = window->findChild<QTableView*>("Cells");
  // typeInto turns the 1-based cell into a 0-based model index and opens its editor; Return
  // commits the text, otherwise the editor stays open with it. If the editor is not a QLineEdit,
  // nothing is typed.
  auto typeInto = [&](int row, int col, const QString& text, bool commit) {
    const QModelIndex at = table->model()->index(row - 1, col - 1);
    table->setCurrentIndex(at);
    table->edit(at);
    if (auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(at))) {
      editor->setText(text);
      if (commit) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
      }
    }
    settle(200);
  };
  typeInto(5, 2, QStringLiteral("Шплинт 2х20"), true);
  typeInto(5, 3, QStringLiteral("'0012"), false);
  settle(400);
  // frameGeometry includes the title bar, and grabbing window 0 takes that rectangle of the whole
  // screen.
  const QRect frame = window->frameGeometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(),
                                                                    frame.width(), frame.height());
  const bool saved = shot.save(out);
  std::printf("%s %s\n", saved ? "saved" : "could not save", out.toLocal8Bit().constData());
  // Alerts are turned off so that Quit raises no question about the unsaved workbook.
  put(app, "DisplayAlerts", {Variant(false)});
  call(app, "Quit");
  // Undoes the install at the start; the exit code depends only on whether the screenshot was
  // saved.
  kv::lib::dialogs::removeQtSheetView();
  return saved ? 0 : 1;
}
