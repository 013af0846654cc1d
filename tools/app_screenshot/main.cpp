// Shows the calculator's main window on a real (virtual) screen, evaluates the expression in
// its editor once the deferred start has run, and saves a screenshot of the window as a PNG.
// Page 1: a script file is opened and run, and the shot is taken while it loops (Run and Check
// greyed, Stop active); the run is stopped afterwards. Other scenes by name:
//   convert    page 2 with a tree and a conversion script, "Метры в футы" converted
//   messages   page 1 with the file list and a filled message window
//   languages  the list of the script languages (a modal list viewer)
//   help       the help browser, opened on the help files of the program directory
//   about      the about box
// These show the whole screen (a box over its window) and end the program once it is written:
//   help-search   the help browser searching "Str": its first hit and the question about it
//   open-dialog   the script page's open dialog
//   save-messages the message window's save dialog
//   cleared       the editor after Ctrl+A and Backspace over a long script, then "Z" typed
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/core/script_file_list.h"
#include "app/dispatch/message_window.h"
#include "app/main_window.h"
#include "app/qt_clipboard.h"
#include "app/qt_file_dialogs.h"
#include "app/qt_translations.h"
#include "app/script_panels.h"
#include "engine/editor/memo_widget.h"
#include "engine/engine_init.h"
#include "library/base/clipboard.h"
#include "library/desktop/viewers.h"
#include "library/dialogs/qt_viewers.h"
#include "library/files/file_dialogs.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/line_list.h"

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

// The conversion scene's files (UTF-8 here, CP1251 on disk).
constexpr const char* kConversionScript =
    "function Twice(X_in : extended; NrMode : integer) : extended;\r\n"
    "begin\r\n  Result := X_in * 2 * NrMode;\r\nend;\r\n\r\nBEGIN\r\nEND.\r\n";
constexpr const char* kConversionTree =
    "Длина\r\n"
    "\tМетры в футы|X_in/0.3048\r\n"
    "\tФуты в метры|X_in*0.3048\r\n"
    "\tДюймы в сантиметры|X_in*2.54\r\n"
    "Масса\r\n"
    "\tФунты в килограммы|X_in*0.45359237\r\n"
    "\tКилограммы в фунты|X_in/0.45359237\r\n"
    "Температура\r\n"
    "\tЦельсий в Фаренгейт|X_in*9/5+32\r\n"
    "\tФаренгейт в Цельсий|(X_in-32)*5/9\r\n"
    "Свои функции\r\n"
    "\tУдвоить|Twice(X_in, 1)\r\n";

// The message scene's script: a few lines into the message window.
constexpr const char* kMessagesScript =
    "var i: Integer;\r\n"
    "begin\r\n"
    "  Msg_ClearAll;\r\n"
    "  for i := 1 to 12 do\r\n"
    "    Msg_Writeln('Строка ' + IntToStr(i) + ': квадрат = ' + IntToStr(i * i));\r\n"
    "end.\r\n";

void writeFile(const std::string& name, std::string_view utf8) {
  kv::writeFileBytes(kv::osPath(kv::programDir() + name), kv::cp1251::fromUtf8(utf8));
}

void selectNode(QTreeWidget& tree, const QString& prefix) {
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    if ((*it)->text(0).startsWith(prefix)) {
      tree.setCurrentItem(*it);
      return;
    }
}

// The window a shot shows: the open modal form, else the main window.
QWidget& shown(QWidget& form) {
  if (QWidget* modal = QApplication::activeModalWidget()) return *modal;
  return form;
}

}  // namespace

int main(int argc, char** argv) {
  kv::engine::EngineScope engine;
  QApplication app(argc, argv);
  const std::unique_ptr<QTranslator> qtTexts = kv::app::InstallQtTranslations();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "kvoran.png";
  // A second argument names another page or a scene to show instead of the evaluation.
  const std::string scene = argc > 2 ? argv[2] : "0";
  int page = -1;  // a modal form's scene
  if (scene == "convert")
    page = 2;
  else if (scene == "messages")
    page = 1;
  else if (std::isdigit(static_cast<unsigned char>(scene[0])))
    page = std::atoi(scene.c_str());
  if (scene == "convert") {
    writeFile("Kvoran_UM_Script.pas", kConversionScript);
    writeFile("Kvoran_UM_Func_Tree.txt", kConversionTree);
  }
  kv::app::QtClipboard clipboard;
  kv::lib::setClipboard(&clipboard);
  kv::lib::dialogs::installQtViewers();  // the language list
  const bool wholeScreen = scene == "help-search" || scene == "open-dialog" ||
                           scene == "save-messages" || scene == "cleared";
  int code = 1;
  {
    kv::app::TForm1 form({kv::programDir(), {}});
    kv::app::QtFileDialogs fileDialogs(&form);
    kv::lib::setFileDialogs(&fileDialogs);
    form.showMessage = [](std::string_view) {};  // the stop's box would wait for a click
    form.show();
    QTimer::singleShot(600, [&] {
      auto* pages = form.findChild<QTabWidget*>("TN1");
      if (scene == "convert") {
        pages->setCurrentIndex(2);
        selectNode(*form.findChild<QTreeWidget*>("TV_Func_UM"), QString::fromUtf8("Метры в футы"));
        form.findChild<QLineEdit*>("Edit_UM_X")->setText("1,5");
        form.findChild<QToolButton*>("SB_Calc_UM")->click();
        return;
      }
      if (scene == "messages") {
        pages->setCurrentIndex(1);
        for (const char* name : {"counter.pas", "squares.pas", "report.js", "table.vbs"}) {
          const std::string file = kv::programDir() + name;
          kv::writeFileBytes(kv::osPath(file), kv::cp1251::fromUtf8(kMessagesScript));
          form.fileList().AddFile(file);
        }
        form.N21Click();
        form.N47Click();
        const std::string file = kv::programDir() + "squares.pas";
        form.scriptPage().LoadScriptIntoEditor(file);
        form.scriptPage().AdoptScriptFile(file);
        form.fileList().SelectFile(file);
        form.findChild<QAction*>("N11")->trigger();
        return;
      }
      if (scene == "help-search") return form.ShowHelpBrowser("Str");
      if (scene == "open-dialog") {
        pages->setCurrentIndex(1);
        return form.N7Click();
      }
      if (scene == "save-messages") {
        pages->setCurrentIndex(1);
        form.N47Click();
        for (int i = 1; i <= 8; ++i) form.messageWindow().append("line " + std::to_string(i));
        form.messagePanel().mirror();
        return form.messagePanel().N44Click();
      }
      if (scene == "cleared") {
        pages->setCurrentIndex(1);
        const std::string name = kv::programDir() + "long.pas";
        std::string text = "\r\n";  // a script that starts with an empty line
        for (int i = 1; i <= 60; ++i)
          text += "  Msg_Writeln('line " + std::to_string(i) + "');\r\n";
        kv::writeFileBytes(kv::osPath(name), text);
        form.scriptPage().LoadScriptIntoEditor(name);
        auto* memo = form.findChild<kv::editor::TfsSyntaxMemo*>("fsSyntaxMemo1");
        memo->setFocus();
        const auto key = [memo](int k, Qt::KeyboardModifiers m, const QString& t = {}) {
          QKeyEvent press(QEvent::KeyPress, k, m, t);
          QCoreApplication::sendEvent(memo, &press);
        };
        key(Qt::Key_End, Qt::ControlModifier);  // the view scrolled to the end
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace, Qt::NoModifier);
        key(Qt::Key_Z, Qt::ShiftModifier, "Z");
        return;
      }
      // The modal forms run from here until the shot closes them.
      if (scene == "languages") return form.N52Click();
      if (scene == "help") return form.ShowHelpBrowser({});
      if (scene == "about") return form.findChild<QAction*>("N_About")->trigger();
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
      QWidget& window = shown(form);
      const QRect frame =
          wholeScreen ? QGuiApplication::primaryScreen()->geometry() : window.frameGeometry();
      const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
          0, frame.x(), frame.y(), frame.width(), frame.height());
      const bool ok = shot.save(out, "PNG");
      std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
      code = ok ? 0 : 1;
      // A box still waits in its own loop: the picture is all these scenes are for.
      if (wholeScreen) _exit(code);
      if (page == 1 && scene != "messages") form.findChild<QAction*>("N_Stop")->trigger();
      if (&window != &form) window.close();
      app.exit(code);
    });
    app.exec();
  }
  kv::lib::setViewers(nullptr);
  kv::lib::setFileDialogs(nullptr);
  kv::lib::setClipboard(nullptr);
  return code;
}
