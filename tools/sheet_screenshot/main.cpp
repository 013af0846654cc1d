// Shows the sheet window of a visible spreadsheet application that a few channel calls fill
// (a bold, bordered heading row in Cyrillic, numbers, a date, a fill colour, widths) on a
// real (virtual) screen and saves a screenshot of it (run it under Xvfb through
// tools/sheet_screenshot.sh).
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/dispatch.h"
#include "engine/runtime/ole_registry.h"
#include "library/dialogs/sheet_window.h"
#include "library/servers/excel_server.h"
#include "platform/cp1251.h"

namespace {

using kv::engine::Variant;

Variant call(const Variant& obj, std::string_view member, std::vector<Variant> args = {}) {
  return kv::engine::CallMember(obj, member, kv::engine::kDispatchMethod | kv::engine::kDispatchPropertyGet, args);
}
void put(const Variant& obj, std::string_view member, std::vector<Variant> args) {
  kv::engine::CallMember(obj, member, kv::engine::kDispatchPropertyPut, args, 0, false);
}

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
  Variant app = kv::engine::CreateOleObject("Excel.Application");
  call(call(app, "Workbooks"), "Add");
  Variant sheet = call(call(app, "ActiveWorkbook"), "Worksheets", {Variant(1)});
  auto cell = [&](int r, int c) { return call(sheet, "Cells", {Variant(r), Variant(c)}); };
  const char* heads[] = {"Код", "Наименование", "Цена", "Дата"};
  for (int c = 1; c <= 4; ++c) {
    Variant h = cell(1, c);
    put(h, "Value", {Variant(kv::cp1251::fromUtf8(std::string("'") + heads[c - 1]))});
    put(call(h, "Font"), "Bold", {Variant(1)});
    put(call(h, "Interior"), "Color", {Variant(0xCCFFCC)});
    for (int j = 1; j <= 4; ++j) put(call(h, "Borders", {Variant(j)}), "LineStyle", {Variant(1)});
  }
  const char* names[] = {"Гайка М8", "Болт М8х40", "Шайба 8"};
  for (int r = 2; r <= 4; ++r) {
    put(cell(r, 1), "Value", {Variant(std::to_string(r - 1))});
    put(cell(r, 2), "Value", {Variant(kv::cp1251::fromUtf8(names[r - 2]))});
    put(cell(r, 3), "Value", {Variant(std::to_string(r * 3) + ",25")});
    put(cell(r, 4), "Value", {Variant("1" + std::to_string(r) + ".02.2024")});
  }
  put(call(cell(3, 3), "Font"), "Color", {Variant(0x0000FF)});  // red in the script's layout
  put(call(sheet, "Columns", {Variant(2)}), "ColumnWidth", {Variant(20)});
  put(app, "Visible", {Variant(true)});
  auto* window = kv::lib::dialogs::sheetWindowOf(
      static_cast<kv::lib::servers::ExcelApplication&>(kv::engine::DispatchOf(app)));
  if (!window) return 1;
  settle(800);
  const QRect frame = window->frameGeometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(),
                                                                    frame.width(), frame.height());
  const bool saved = shot.save(out);
  std::printf("%s %s\n", saved ? "saved" : "could not save", out.toLocal8Bit().constData());
  put(app, "DisplayAlerts", {Variant(false)});
  call(app, "Quit");
  kv::lib::dialogs::removeQtSheetView();
  return saved ? 0 : 1;
}
