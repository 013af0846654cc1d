// Shows the script editor on a real (virtual) screen with a Pascal script that holds
// keywords, comments, strings, Cyrillic text, a bookmark and a selection, and saves a
// screenshot of the window as a PNG.
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "engine/editor/memo_widget.h"

namespace {

// CP1251 text, as the program holds it.
const char kScript[] =
    "program Demo; // \xE4\xE5\xEC\xEE\xED\xF1\xF2\xF0\xE0\xF6\xE8\xFF\n"
    "{ \xD1\xF7\xE8\xF2\xE0\xE5\xF2 \xF1\xF3\xEC\xEC\xF3 \xF7\xE8\xF1\xE5\xEB }\n"
    "var\n"
    "  i, s: Integer;\n"
    "  Name: String;\n"
    "begin\n"
    "  s := 0;\n"
    "  for i := 1 to 10 do\n"
    "    s := s + i; (* block\n"
    "       comment *)\n"
    "  Name := '\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2: ' + IntToStr(s);\n"
    "  if s > 50 then\n"
    "    ShowMessage(Name)\n"
    "  else\n"
    "    ShowMessage('\xEC\xE0\xEB\xEE');\n"
    "end.\n";

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "editor.png";
  kv::editor::TfsSyntaxMemo memo;
  memo.setWindowTitle("TfsSyntaxMemo");
  memo.resize(560, 340);
  memo.move(20, 20);
  memo.Model().SetText(kScript);
  memo.show();
  memo.activateWindow();
  memo.setFocus();
  // A bookmark on the loop, a selection on the string line, the caret after it.
  memo.SetPos(1, 8);
  memo.Model().ToggleBookmark(1);
  memo.SetPos(3, 11);
  memo.Model().SetSelection({3, 11}, {12, 11});
  QTimer::singleShot(700, [&] {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, memo.x(), memo.y(), memo.frameGeometry().width(), memo.frameGeometry().height());
    const bool ok = shot.save(out, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
    app.exit(ok ? 0 : 1);
  });
  return app.exec();
}
