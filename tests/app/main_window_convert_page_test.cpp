// The conversion page in the main window, offscreen: entries with and without the user's
// conversion script, conversions through the tree, the clipboard watch, and the selection
// remembered across a restart.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "app/convert_page.h"
#include "app/core/conversion.h"
#include "app/main_window.h"
#include "app/qt_clipboard.h"
#include "engine/editor/memo_widget.h"
#include "library/base/clipboard.h"
#include "library/files/ini_file.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "tests/app/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

std::string cp(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

const char* const kScript =
    "function Twice(X_in : extended; NrMode : integer) : extended;\r\n"
    "begin\r\n  Result := X_in * 2 * NrMode;\r\nend;\r\nbegin\r\nend.\r\n";
const char* const kTree =
    "Длина\r\n\tМетры в футы|X_in/0.3048\r\n\tfeet lower|x_in*0.3048\r\n"
    "Свои\r\n\tДвойное|Twice(X_in, 1)\r\n\tОшибка|1 div (X_in - X_in)\r\n";

class ConvertPageTest : public test::WindowFixture {
 protected:
  ConvertPageTest() { messagesInUtf8 = true; }
  void answerQuestions(TForm1& form) override {
    form.confirm = [this](std::string_view q) {
      questions.emplace_back(cp1251::toUtf8(q));
      return answer;
    };
  }
  static void enter(TForm1& form) {
    auto* tabs = child<QTabWidget>(form, "TN1");
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(TForm1::kPageConvert);
  }
  // Nodes by their text up to the first bar.
  static std::string name(const QTreeWidgetItem* item) {
    const std::string t = item->text(0).toStdString();
    return t.substr(0, t.find('|'));
  }
  static std::vector<std::string> nodes(TForm1& form) {
    std::vector<std::string> texts;
    for (QTreeWidgetItemIterator it(child<QTreeWidget>(form, "TV_Func_UM")); *it; ++it)
      texts.push_back(name(*it));
    return texts;
  }
  static void select(TForm1& form, const char* utf8) {
    auto* tree = child<QTreeWidget>(form, "TV_Func_UM");
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (name(*it) == utf8) {
        tree->setCurrentItem(*it);
        return;
      }
    ADD_FAILURE() << "no node " << utf8;
  }
  static std::string text(TForm1& form, const char* name) {
    if (auto* edit = form.findChild<QLineEdit*>(name)) return edit->text().toStdString();
    return child<QLabel>(form, name)->text().toStdString();
  }
  static void convert(TForm1& form, const char* input) {
    child<QLineEdit>(form, "Edit_UM_X")->setText(QString::fromUtf8(input));
    child<QToolButton>(form, "SB_Calc_UM")->click();
  }
  std::string key(const char* name) {
    return cp1251::toUtf8(
        lib::GetFromINI_StringParamDef(dir / "Kvoran.ini", "UM", name, "<none>", false));
  }
  void files() {
    dir.file("Kvoran_UM_Script.pas", kScript);
    dir.file("Kvoran_UM_Func_Tree.txt", cp(kTree));
  }

  std::vector<std::string> questions;
  bool answer = true;
};

TEST_F(ConvertPageTest, TheControlsAsDesigned) {
  auto form = start();
  EXPECT_EQ(child<QToolButton>(*form, "SB_Calc_UM")->text(), "=>");
  EXPECT_TRUE(child<QLineEdit>(*form, "Edit_UM_Res")->isReadOnly());
  EXPECT_EQ(child<QLabel>(*form, "Label_UM_FuncName")->palette().color(QPalette::WindowText),
            QColor(0x80, 0, 0));
  auto* precision = child<QSpinBox>(*form, "SE_UM_Precis");
  EXPECT_EQ(precision->value(), 5);
  EXPECT_EQ(precision->maximum(), 18);
  EXPECT_EQ(precision->minimum(), 0);
  // Without a tree file the first tick leaves the "not found" node, selected with index 0.
  EXPECT_EQ(nodes(*form), std::vector<std::string>{"Не найден файл : Kvoran_UM_Func_Tree.txt"});
  EXPECT_NE(child<QTreeWidget>(*form, "TV_Func_UM")->currentItem(), nullptr);
}

TEST_F(ConvertPageTest, MetresToFeetRoundedAndALowerCasePlaceholder) {
  files();
  auto form = start();
  enter(*form);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(nodes(*form), (std::vector<std::string>{"Длина", "feet lower", "Метры в футы", "Свои",
                                                    "Двойное", "Ошибка"}));
  child<QCheckBox>(*form, "CB_UM_YesRound")->setChecked(true);
  child<QSpinBox>(*form, "SE_UM_Precis")->setValue(3);
  select(*form, "Метры в футы");
  convert(*form, "1,5");
  EXPECT_EQ(text(*form, "Label_UM_FuncName"), "Метры в футы");
  EXPECT_EQ(text(*form, "Edit_UM_Res"), "4.921");  // 1.5/0.3048 = 4.92126
  EXPECT_EQ(key("Tree_UM_SelectedIndex"), "2");
  EXPECT_EQ(key("UM_FuncName"), "Метры в футы");
  EXPECT_EQ(key("UM_X"), "1,5");
  EXPECT_EQ(key("UM_Res"), "4.921");
  EXPECT_EQ(key("UM_YesRound"), "1");

  select(*form, "feet lower");
  convert(*form, "10");
  EXPECT_EQ(text(*form, "Edit_UM_Res"), "3.048");
  // A function of the conversion script.
  select(*form, "Двойное");
  convert(*form, "1,25");
  EXPECT_EQ(text(*form, "Edit_UM_Res"), "2.5");
  // A group heading and no number: nothing.
  select(*form, "Длина");
  convert(*form, "7");
  EXPECT_EQ(text(*form, "Edit_UM_Res"), "");
  EXPECT_EQ(key("UM_X"), "1,25");
  EXPECT_TRUE(messages.empty());
  // A run-time error that the user started shows the box.
  select(*form, "Ошибка");
  convert(*form, "1");
  ASSERT_EQ(messages.size(), 1u);
}

TEST_F(ConvertPageTest, EntryWithoutTheScriptOffersTheTemplate) {
  dir.file("Kvoran_UM_Func_Tree.txt", cp(kTree));
  auto form = start();
  messages.clear();
  enter(*form);
  EXPECT_EQ(nodes(*form), (std::vector<std::string>{"Не найден файл : Kvoran_UM_Func_Tree.txt",
                                                    "Не найден файл : Kvoran_UM_Script.pas"}));
  EXPECT_EQ(questions, std::vector<std::string>{"Не найден файл: Kvoran_UM_Script.pas. Создать ?"});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "Готово! Перейдите на вкладку \"Выполнить\", откройте файл Kvoran_UM_Script.pas и "
            "отредактируйте его !");
  // Written in CP1251 with CR LF; the date line masked.
  auto bytes = readFileBytes(osPath(dir / "Kvoran_UM_Script.pas"));
  ASSERT_TRUE(bytes);
  kv::LineList written;
  written.setText(*bytes);
  ASSERT_EQ(written.count(), 37);
  EXPECT_EQ(written[5].substr(0, 11), "Date     : ");
  written.set(5, "Date     : ");
  EXPECT_EQ(written.text(), ConversionScriptTemplate("").text());
  EXPECT_EQ(bytes->substr(0, 24), "#language PascalScript\r\n");
  // The next entry compiles it and loads the tree.
  messages.clear();
  enter(*form);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(nodes(*form).size(), 6u);
}

TEST_F(ConvertPageTest, ACompileErrorClearsTheLoadOptionForTheRun) {
  files();
  dir.file("Kvoran_UM_Script.pas", "begin x := ; end.");
  auto form = start();
  EXPECT_EQ(nodes(*form).size(), 6u);  // the first tick compiles nothing
  enter(*form);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Ошибки в скрипте: ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("  (файл: Kvoran_UM_Script.pas)"), std::string::npos);
  EXPECT_FALSE(child<QCheckBox>(*form, "CB_UM_YesLoadFunc")->isChecked());
  EXPECT_EQ(key("UM_YesLoadFunc"), "0");
  EXPECT_EQ(nodes(*form), std::vector<std::string>{"Не найден файл : Kvoran_UM_Func_Tree.txt"});
  // Mended, the script compiles, but the tree stays unloaded for the rest of the run.
  dir.file("Kvoran_UM_Script.pas", kScript);
  enter(*form);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(nodes(*form), std::vector<std::string>{"Не найден файл : Kvoran_UM_Func_Tree.txt"});
  // An unknown language is a compile error too.
  dir.file("Kvoran_UM_Script.pas", "#language NoSuchScript\r\nbegin end.");
  enter(*form);
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ConvertPageTest, TheClipboardWatch) {
  files();
  auto form = start();
  enter(*form);
  child<QCheckBox>(*form, "CB_UM_YesRound")->setChecked(false);
  select(*form, "Метры в футы");
  child<QCheckBox>(*form, "CB_UM_YesClipboard")->click();
  EXPECT_EQ(key("YesClipboard"), "1");
  auto* timer = form->findChild<QTimer*>("Timer2");
  ASSERT_NE(timer, nullptr);
  child<QCheckBox>(*form, "CB_UM_YesClipboard_Auto")->click();
  EXPECT_TRUE(timer->isActive());
  // 12,5 is a number: converted, and the result replaces the clipboard.
  lib::clipboard().setText("12,5");
  QMetaObject::invokeMethod(timer, "timeout");
  const std::string result = text(*form, "Edit_UM_Res");
  EXPECT_EQ(result.substr(0, 8), "41.01049");
  EXPECT_EQ(lib::clipboard().text(), result);
  EXPECT_EQ(text(*form, "Edit_UM_X"), "12,5");
  // Equal to the result, or no number: nothing.
  child<QLineEdit>(*form, "Edit_UM_X")->setText("x");
  QMetaObject::invokeMethod(timer, "timeout");
  EXPECT_EQ(text(*form, "Edit_UM_X"), "x");
  lib::clipboard().setText("abc");
  QMetaObject::invokeMethod(timer, "timeout");
  EXPECT_EQ(text(*form, "Edit_UM_X"), "x");
  EXPECT_EQ(lib::clipboard().text(), "abc");
  // A failing expression: its error in the field, "*Error*" on the clipboard, no box, and
  // the watch goes on.
  select(*form, "Ошибка");
  lib::clipboard().setText("3");
  QMetaObject::invokeMethod(timer, "timeout");
  EXPECT_EQ(lib::clipboard().text(), "*Error*");
  EXPECT_NE(text(*form, "Edit_UM_Res"), "");
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(timer->isActive());
  select(*form, "Метры в футы");
  lib::clipboard().setText("0,3048");
  QMetaObject::invokeMethod(timer, "timeout");
  EXPECT_EQ(lib::clipboard().text(), "1");
  child<QCheckBox>(*form, "CB_UM_YesClipboard_Auto")->click();
  EXPECT_FALSE(timer->isActive());
}

// The system clipboard of Qt, its text fetches counted; signalled = false hides its change
// count, as on a platform that does not signal changes.
class CountingClipboard : public lib::Clipboard {
 public:
  explicit CountingClipboard(bool signalled) : signalled_(signalled) {}
  bool hasText() const override { return board_.hasText(); }
  std::string text() const override {
    ++reads;
    return board_.text();
  }
  void setText(std::string_view text) override { board_.setText(text); }
  void clear() override { board_.clear(); }
  std::optional<std::uint64_t> changeCount() const override {
    return signalled_ ? board_.changeCount() : std::nullopt;
  }
  mutable int reads = 0;

 private:
  QtClipboard board_;
  bool signalled_;
};

// Installs a clipboard for one test and puts the one before it back.
struct ClipboardScope {
  explicit ClipboardScope(lib::Clipboard& board) { lib::setClipboard(&board); }
  ~ClipboardScope() { lib::setClipboard(previous); }
  lib::Clipboard* previous = &lib::clipboard();
};

TEST_F(ConvertPageTest, TheWatchFetchesTheClipboardOnlyAfterItChanged) {
  files();
  for (const bool signalled : {true, false}) {
    SCOPED_TRACE(signalled ? "changes signalled" : "changes not signalled");
    CountingClipboard board(signalled);
    const ClipboardScope scope(board);
    auto form = start();
    enter(*form);
    child<QCheckBox>(*form, "CB_UM_YesRound")->setChecked(false);
    select(*form, "Метры в футы");
    child<QCheckBox>(*form, "CB_UM_YesClipboard")->setChecked(true);
    child<QCheckBox>(*form, "CB_UM_YesClipboard_Auto")->setChecked(true);
    auto* page = form->findChild<ConvertPage*>("TabSheet_Convert");
    ASSERT_NE(page, nullptr);
    page->Timer2.stop();  // ticks by hand only
    const auto tick = [&] {
      page->Timer2Timer();
      page->Timer2.stop();
    };
    // Another program copies a number: the next tick fetches it once, for the comparison and
    // the paste (twice where it cannot tell), converts it and puts the result on the
    // clipboard.
    QGuiApplication::clipboard()->setText("0,3048");
    board.reads = 0;
    tick();
    EXPECT_EQ(board.reads, signalled ? 1 : 2);
    EXPECT_EQ(text(*form, "Edit_UM_Res"), "1");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1");
    // The tick after fetches the result it wrote once; then nothing is fetched or converted
    // while the clipboard stays (where changes are not signalled, every tick fetches).
    child<QLineEdit>(*form, "Edit_UM_X")->setText("x");
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(board.reads, signalled ? 2 : 7);
    EXPECT_EQ(text(*form, "Edit_UM_X"), "x");
    // The next change is seen at the next tick.
    QGuiApplication::clipboard()->setText("12,5");
    tick();
    EXPECT_EQ(text(*form, "Edit_UM_X"), "12,5");
    EXPECT_EQ(text(*form, "Edit_UM_Res").substr(0, 8), "41.01049");
    EXPECT_EQ(board.reads, signalled ? 3 : 9);
    form->close();
  }
}

TEST_F(ConvertPageTest, TheSelectionIsRememberedAcrossARestart) {
  files();
  {
    auto form = start();
    enter(*form);
    select(*form, "Двойное");
    convert(*form, "4");
    EXPECT_EQ(text(*form, "Edit_UM_Res"), "8");
    child<QSpinBox>(*form, "SE_UM_Precis")->setValue(7);
    form->close();
  }
  EXPECT_EQ(key("UM_Res_Precis"), "7");
  EXPECT_EQ(key("Tree_UM_Expanded"), "0");
  auto form = start();
  auto* tree = child<QTreeWidget>(*form, "TV_Func_UM");
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(name(tree->currentItem()), "Двойное");
  EXPECT_EQ(text(*form, "Label_UM_FuncName"), "Двойное");
  EXPECT_EQ(text(*form, "Edit_UM_X"), "4");
  EXPECT_EQ(text(*form, "Edit_UM_Res"), "8");
  EXPECT_EQ(child<QSpinBox>(*form, "SE_UM_Precis")->value(), 7);
  EXPECT_TRUE(tree->currentItem()->parent()->isExpanded());
}

TEST_F(ConvertPageTest, ABrokenTreeAtStartIsShownAndTheClockRuns) {
  dir.file("Kvoran_UM_Func_Tree.txt", cp("Длина\r\n\t\tМетры в футы|X_in/0.3048\r\n"));
  auto form = open();
  // The box comes once the start is over and the service is up: an open box holds back
  // neither.
  bool serviceUp = false;
  std::vector<bool> upAtBox;
  form->onFirstTickDone = [&serviceUp] { serviceUp = true; };
  form->showError = [&upAtBox, &serviceUp, shown = form->showError](std::string_view m) {
    upAtBox.push_back(serviceUp);
    shown(m);
  };
  form->show();
  form->Timer1Timer();
  EXPECT_EQ(upAtBox, std::vector<bool>{true});
  EXPECT_EQ(child<QSpinBox>(*form, "SE_UM_Precis")->value(), 5);  // the start went on
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Invalid level (2) for item \"Метры в футы|X_in/0.3048\"");
  EXPECT_EQ(nodes(*form), std::vector<std::string>{"Длина"});
  EXPECT_TRUE(form->findChild<QTimer*>("Timer1")->isActive());
  // A stored index that names no node selects nothing.
  dir.file("Kvoran.ini", "[UM]\r\nTree_UM_SelectedIndex=5\r\n");
  auto again = start();
  EXPECT_EQ(child<QTreeWidget>(*again, "TV_Func_UM")->currentItem(), nullptr);
}

TEST_F(ConvertPageTest, OpeningTheConversionScriptAsksForUnsavedText) {
  auto form = start();
  messages.clear();
  form->N37Click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "файл не найден: " + dir.dir() + "Kvoran_UM_Script.pas");
  dir.file("Kvoran_UM_Script.pas", kScript);
  form->N37Click();
  EXPECT_EQ(form->currentScriptFile(), dir.dir() + "Kvoran_UM_Script.pas");
  EXPECT_EQ(child<QTabWidget>(*form, "TN1")->currentIndex(), TForm1::kPageRun);
  // Unsaved text: Cancel keeps the editor, OK loads.
  auto* memo = child<editor::TfsSyntaxMemo>(*form, "fsSyntaxMemo1");
  kv::LineList edited;
  edited.add("unsaved");
  memo->SetLines(edited);
  memo->SetModified(true);
  lib::Answer reply = lib::Answer::Cancel;
  form->ask = [&](std::string_view q, lib::QuestionButtons) {
    questions.emplace_back(cp1251::toUtf8(q));
    return reply;
  };
  form->N37Click();
  EXPECT_EQ(questions, std::vector<std::string>{"Текст был модифицирован. Продолжим ?"});
  EXPECT_EQ(memo->Lines()[0], "unsaved");
  reply = lib::Answer::Ok;
  form->N37Click();
  EXPECT_EQ(memo->Lines()[0], "function Twice(X_in : extended; NrMode : integer) : extended;");
  EXPECT_FALSE(memo->Modified());
}

}  // namespace
}  // namespace kv::app
