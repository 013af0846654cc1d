// The script page's file list and message window in the main window, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>

#include "app/core/script_file_list.h"
#include "app/dispatch/message_window.h"
#include "app/main_window.h"
#include "app/qt_file_dialogs.h"
#include "app/script_panels.h"
#include "engine/editor/memo_widget.h"
#include "library/desktop/viewers.h"
#include "library/files/file_dialogs.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/qt_text.h"
#include "tests/app/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

class PanelsTest : public test::WindowFixture {
 protected:
  void answerQuestions(TForm1& form) override {
    form.confirm = [](std::string_view) { return true; };
  }
  static void run(TForm1& form, std::string_view text) {
    kv::LineList lines;
    lines.setText(text);
    child<editor::TfsSyntaxMemo>(form, "fsSyntaxMemo1")->SetLines(lines);
    form.SpeedButton4Click();
  }

  // Clicks the keys on the widget one by one, once the running script has written its first
  // line to the message window (the run's poll pumps events between any two statements, so a
  // key sent earlier could come before the script's own set-up). A run still going after
  // kWatchdog is stopped, so that a lost key fails the test instead of hanging it.
  static constexpr int kWatchdogMs = 30000;
  static void clickDuringRun(TForm1& form, QWidget* widget, QTimer& timer,
                             std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, widget,
                     [&form, widget, keys, next = std::size_t{0},
                      deadline = QDeadlineTimer(kWatchdogMs)]() mutable {
                       if (!form.scriptPage().YesScriptRunning) return;
                       if (deadline.hasExpired()) {
                         ADD_FAILURE() << "the run did not end: stopped";
                         form.StopScriptClick();
                         return;
                       }
                       if (form.messageWindow().count() == 0 || next >= keys.size()) return;
                       const auto [key, modifiers] = keys[next++];
                       QTest::keyClick(widget, key, modifiers);
                     });
    timer.start();
  }
};

TEST_F(PanelsTest, ARunWritesIntoTheHiddenMessageWindow) {
  auto form = start();
  auto* group = child<QGroupBox>(*form, "GroupBox_WM");
  auto* text = child<QPlainTextEdit>(*form, "RE_MSG");
  form->N48Click();
  EXPECT_TRUE(group->isHidden());
  run(*form,
      "var i: integer;\r\nbegin\r\n  for i := 1 to 3 do Msg_Writeln('line ' + IntToStr(i));\r\n"
      "  Message_ChangeInWindow(0, 'first');\r\n  Message_GoToInWindow(1);\r\nend.");
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_FALSE(group->isHidden());
  // The run's end mirrors the model, selection included.
  EXPECT_EQ(text->toPlainText(), "first\nline 2\nline 3");
  EXPECT_EQ(text->textCursor().selectedText(), "line 2");

  // Appends after a mirror go in after the lines shown.
  form->messageWindow().append("more");
  form->messagePanel().mirror();
  EXPECT_EQ(text->toPlainText(), "first\nline 2\nline 3\nmore");
  form->messagePanel().N40Click();
  EXPECT_EQ(text->toPlainText(), "");
  EXPECT_EQ(form->messageWindow().count(), 0);
}

// Answers every file dialog with one name and keeps the request.
class OneNameDialogs : public lib::FileDialogs {
 public:
  explicit OneNameDialogs(std::string name) : name_(std::move(name)) {}
  std::optional<std::string> selectFile(const lib::FileDialogRequest& r) override {
    request = r;
    return name_;
  }
  std::optional<std::string> selectFolder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> selectFolderWithCreate(const std::string&) override {
    return std::nullopt;
  }
  lib::FileDialogRequest request;

 private:
  std::string name_;
};

TEST_F(PanelsTest, SavingTheMessageWindowOffersEachTypeUnderItsOwnLabel) {
  auto form = start();
  form->messageWindow().append("one");
  form->messageWindow().append("two");
  OneNameDialogs dialogs(dir / "saved.txt");
  lib::setFileDialogs(&dialogs);
  form->messagePanel().N44Click();
  lib::setFileDialogs(nullptr);
  using namespace kv::cp1251::literals;
  const QStringList expected = {toQt("Файлы окна сообщений (KvoranWM*.txt)"_cp1251),
                                toQt("Текстовые файлы (*.txt)"_cp1251),
                                toQt("Все файлы (*.*)"_cp1251)};
  EXPECT_EQ(QtNameFilters(dialogs.request.filter), expected);
  EXPECT_EQ(dialogs.request.fileName, dir / "KvoranWM_001.txt");
  EXPECT_EQ(dialogs.request.initialDir, dir.dir());
  EXPECT_EQ(dialogs.request.defaultExt, "txt");
  EXPECT_EQ(lib::test::TempDir::read(dir / "saved.txt"), "one\r\ntwo\r\n");
}

TEST_F(PanelsTest, TheWindowMarksTheWholeLineOfTheSelection) {
  auto form = start();
  auto* text = child<QPlainTextEdit>(*form, "RE_MSG");
  struct Case {
    const char* call;
    const char* selected;
    int start;  // of the selection in the widget's text
  };
  const Case cases[] = {
      {"Msg_Writeln('one')", "one", 0},              // first and last line
      {"Message_AddToWindow('two')", "two", 4},      // the last line
      {"Message_AddToWindow('three')", "three", 8},  // ...
      {"Message_GoToInWindow(1)", "two", 4},         // a middle line
      {"Message_GoToInWindow(0)", "one", 0},         // the first line
      {"Msg_Writeln('')", "", 14},                   // an empty last line: the caret at its start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    run(*form, std::string("begin ") + c.call + "; end.");
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(text->textCursor().selectedText(), c.selected);
    EXPECT_EQ(text->textCursor().selectionStart(), c.start);
  }
}

TEST_F(PanelsTest, TheFileListShowsTheModel) {
  for (const char* name : {"a.pas", "b.pas"}) kv::writeFileBytes(dir / name, name);
  auto form = start();
  auto* list = child<QListWidget>(*form, "ListFiles_Short");
  ScriptFileList& model = form->fileList();
  model.AddFile(dir / "a.pas");
  model.AddFile(dir / "b.pas");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "b.pas");
  EXPECT_EQ(list->currentRow(), 1);

  // A row set by code without the list's focus switches nothing.
  list->setCurrentRow(0);
  EXPECT_EQ(model.selected(), 0);
  EXPECT_NE(form->currentScriptFile(), dir / "a.pas");

  // After removing no row is current.
  model.N24Click();
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentRow(), -1);

  // Show and hide: the group's own flag and the two checkable items.
  auto* show = child<QAction>(*form, "N_FileListShow");
  auto* hide = child<QAction>(*form, "N_FileListHide");
  form->N22Click();
  EXPECT_FALSE(form->fileListVisible());
  EXPECT_TRUE(hide->isChecked());
  EXPECT_FALSE(show->isChecked());
  form->N21Click();
  EXPECT_TRUE(form->fileListVisible());
  EXPECT_TRUE(show->isChecked());
  EXPECT_FALSE(hide->isChecked());
}

TEST_F(PanelsTest, TheLanguageListShowsTheFourNamesInOrder) {
  auto form = start();
  lib::RecordingViewers viewers;
  lib::Viewers* previous = lib::setViewers(&viewers);
  child<QAction>(*form, "N_Languages")->trigger();
  lib::setViewers(previous);
  ASSERT_EQ(viewers.log.size(), 1u);
  const std::string printed = viewers.print();
  std::size_t at = 0;
  for (const char* name : {"PascalScript", "C++Script", "JScript", "BasicScript"}) {
    const std::size_t found = printed.find(name, at);
    ASSERT_NE(found, std::string::npos) << name << " in " << printed;
    at = found + 1;
  }
  EXPECT_NE(printed.find("\xCF\xEE\xE4\xE4\xE5\xF0\xE6\xE8\xE2\xE0\xE5\xEC\xFB\xE5"),
            std::string::npos)
      << printed;
}

// A running script that waits in Application_ProcessMessages for a key.
constexpr std::string_view kKeyScript =
    "var done: boolean;\r\n"
    "procedure predefined_EventHandler_OnKeyDown(Key, Shift: integer);\r\n"
    "begin Msg_Writeln(IntToStr(Key) + ',' + IntToStr(Shift)); if Key = 65 then done := true; "
    "end;\r\n"
    "begin\r\n  done := false;\r\n  Msg_Writeln('ready');\r\n"
    "  while not done do Application_ProcessMessages;\r\nend.";

TEST_F(PanelsTest, KeysGoToTheRunningScriptsProcedure) {
  auto form = start();
  auto* editor = child<editor::TfsSyntaxMemo>(*form, "fsSyntaxMemo1");
  editor->setFocus();
  QTimer keys;
  clickDuringRun(*form, editor, keys, {{Qt::Key_A, Qt::ControlModifier}});
  run(*form, kKeyScript);
  EXPECT_TRUE(messages.empty()) << messages.front();
  // The Ctrl key comes down first, as on the platform.
  EXPECT_EQ(form->messageWindow().lines(), (std::vector<std::string>{"ready", "17,4", "65,4"}));
  // The editor did not see the key: its selection is as it was.
  EXPECT_EQ(editor->GetSelText(), "");
  // After the run the key reaches the editor again.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  EXPECT_NE(editor->GetSelText(), "");
  EXPECT_EQ(form->messageWindow().count(), 3);
}

TEST_F(PanelsTest, ARaisingKeyProcedureIsShownAndTheRunGoesOn) {
  auto form = start();
  auto* editor = child<editor::TfsSyntaxMemo>(*form, "fsSyntaxMemo1");
  editor->setFocus();
  QTimer keys;
  clickDuringRun(*form, editor, keys, {{Qt::Key_B, Qt::NoModifier}, {Qt::Key_C, Qt::NoModifier}});
  run(*form,
      "var n, z: integer;\r\n"
      "procedure predefined_EventHandler_OnKeyPress(Key: string);\r\n"
      "begin n := n + 1; Msg_Writeln(Key); if Key = 'b' then z := 1 div z; end;\r\n"
      "begin\r\n  n := 0; z := 0;\r\n  Msg_Writeln('ready');\r\n"
      "  while n < 2 do Application_ProcessMessages;\r\nend.");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Division by zero");
  EXPECT_EQ(form->messageWindow().lines(), (std::vector<std::string>{"ready", "b", "c"}));
}

}  // namespace
}  // namespace kv::app
