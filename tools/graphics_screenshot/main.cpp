// Shows the graphics window on a real (virtual) screen, runs a script that draws shapes, text
// and a plot on it, and saves a screenshot of the window as a PNG.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "library/dialogs/image_view.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"

int main(int argc, char** argv) {
  kv::engine::EngineScope engine;
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "graphics.png";
  kv::lib::TDlg_ImageView window;
  kv::lib::setCanvas(&window.canvas());
  kv::lib::setGraphicsWindow(&window);

  // A sine wave for the plot, as a list the script receives by its id.
  std::vector<std::string> points;
  for (int i = 0; i <= 40; ++i)
    points.push_back(std::to_string(i) + " " + std::to_string(std::sin(i / 6.0)));
  const auto list = kv::HandleTable::instance().add(std::make_unique<kv::LineList>(points));

  kv::app::ScriptHost host;
  host.reset();
  host.script().Lines.setText(
      "var L: Variant;\nbegin\n"
      "  L := " +
      std::to_string(list) +
      ";\n"
      "  BMP_SetWidth(320); BMP_SetHeight(220);\n"
      "  BMP_Clear('clWhite');\n"
      "  BMP_SetPenColor('clNavy'); BMP_SetBrushColor('clYellow');\n"
      "  BMP_Rectangle(10, 10, 110, 70);\n"
      "  BMP_SetBrushColor('clAqua'); BMP_Ellipse(130, 10, 230, 70);\n"
      "  BMP_SetPenWidth(3); BMP_SetPenColor('clRed');\n"
      "  BMP_MoveTo(250, 10); BMP_LineTo(310, 70);\n"
      "  BMP_SetPenWidth(1); BMP_SetBrushColor('clWhite'); BMP_SetFontColor('clMaroon');\n"
      "  BMP_SetFontSize(12); BMP_TextOut(10, 80, 'Kvoran: ' + ColorToString(123));\n"
      "  BMP_ListToGraphic('', L, nil, true, 10, 110, 310, 210);\n"
      "  BMP_Show;\n"
      "end.");
  if (!host.script().Compile()) {
    std::fprintf(stderr, "compile: %s\n", host.script().ErrorMsg.c_str());
    return 1;
  }
  host.script().Execute();
  int code = 1;
  QTimer::singleShot(800, [&] {
    const QRect frame = window.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    code = shot.save(out, "PNG") ? 0 : 1;
    std::fprintf(stderr, "%s %s\n", code == 0 ? "wrote" : "could not write", qPrintable(out));
    app.exit(code);
  });
  app.exec();
  kv::lib::setGraphicsWindow(nullptr);
  kv::lib::setCanvas(nullptr);
  return code;
}
