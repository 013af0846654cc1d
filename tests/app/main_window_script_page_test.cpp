// The script page in the main window, offscreen: the commands that reset the engine are off
// while a script runs, the stop ends loops that call nothing while the window stays live, the
// close question's three answers, and a close asked for during a run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <memory>

#include "app/core/script_file_list.h"
#include "app/core/ui_texts.h"
#include "app/main_window.h"
#include "app/qt_file_dialogs.h"
#include "engine/editor/memo_widget.h"
#include "engine/runtime/values/errors.h"
#include "library/dialogs/modal.h"
#include "library/files/file_dialogs.h"
#include "library/files/ini_file.h"
#include "platform/qt_text.h"
#include "tests/app/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using lib::test::TempDir;

class QueuedDialogs : public lib::FileDialogs {
 public:
  std::optional<std::string> selectFile(const lib::FileDialogRequest& request) override {
    ++asked;
    initialDir = request.initialDir;
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> selectFolder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> selectFolderWithCreate(const std::string&) override {
    return std::nullopt;
  }
  std::deque<std::optional<std::string>> answers;
  int asked = 0;
  std::string initialDir;  // the last request's
};

class ScriptWindowTest : public test::WindowFixture {
 protected:
  void SetUp() override { lib::setFileDialogs(&dialogs); }
  void TearDown() override { lib::setFileDialogs(nullptr); }

  void answerQuestions(TForm1& form) override {
    form.ask = [this](std::string_view q, lib::QuestionButtons) {
      questions.emplace_back(q);
      return answer;
    };
  }
  static editor::TfsSyntaxMemo& memo(TForm1& form) {
    return *child<editor::TfsSyntaxMemo>(form, "fsSyntaxMemo1");
  }
  static void setScript(TForm1& form, std::string_view text) {
    kv::LineList lines;
    lines.setText(text);
    memo(form).SetLines(lines);
  }
  // Enabled states of F5, F8, F9, their buttons and the stop, in that order.
  static std::vector<bool> enabled(TForm1& form) {
    std::vector<bool> states;
    for (const char* a : {"N2", "N10", "N11"})
      states.push_back(child<QAction>(form, a)->isEnabled());
    for (const char* b : {"SpeedButton1", "SpeedButton5", "SpeedButton4"})
      states.push_back(child<QToolButton>(form, b)->isEnabled());
    states.push_back(child<QAction>(form, "N_Stop")->isEnabled());
    states.push_back(child<QToolButton>(form, "SpeedButton_Stop")->isEnabled());
    return states;
  }

  QueuedDialogs dialogs;
  std::vector<std::string> questions;
  lib::Answer answer = lib::Answer::Cancel;
};

const std::vector<bool> kIdle = {true, true, true, true, true, true, false, false};
const std::vector<bool> kRunning = {false, false, false, false, false, false, true, true};

TEST_F(ScriptWindowTest, TheStopEndsLoopsWhileTimersFireAndFinallyBlocksRun) {
  auto form = start();
  EXPECT_EQ(enabled(*form), kIdle);
  const char* scripts[] = {
      "begin\r\n  try\r\n    while true do ;\r\n  finally\r\n    ShowMessage('finally');\r\n"
      "  end;\r\nend.",
      "begin\r\n  try\r\n    try repeat until false; except ShowMessage('caught'); end;\r\n"
      "  finally\r\n    ShowMessage('finally');\r\n  end;\r\nend.",
  };
  for (const char* script : scripts) {
    messages.clear();
    setScript(*form, script);
    int ticks = 0;
    std::vector<bool> during;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      if (++ticks != 5) return;
      during = enabled(*form);
      // F5, F8 and F9 do nothing now (their shortcuts may still reach the handlers).
      form->SpeedButton1Click();
      form->SpeedButton5Click();
      form->SpeedButton4Click();
      child<QToolButton>(*form, "SpeedButton_Stop")->click();
    });
    ticker.start();
    child<QAction>(*form, "N11")->trigger();
    ticker.stop();
    EXPECT_GE(ticks, 5) << script;
    EXPECT_EQ(during, kRunning) << script;
    EXPECT_EQ(messages,
              (std::vector<std::string>{"finally", std::string(engine::msg::kStoppedByUser)}))
        << script;
    EXPECT_EQ(enabled(*form), kIdle) << script;
    EXPECT_FALSE(form->scriptPage().YesScriptRunning);
  }
  // The stop key works as the button does.
  setScript(*form, "begin while true do ; end.");
  messages.clear();
  QTimer::singleShot(30, [&] { child<QAction>(*form, "N_Stop")->trigger(); });
  child<QToolButton>(*form, "SpeedButton4")->click();
  EXPECT_EQ(messages, std::vector<std::string>{std::string(engine::msg::kStoppedByUser)});
  EXPECT_EQ(child<QAction>(*form, "N_Stop")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F2));
}

// The open dialog starts in the folder of its file however the name separates its folders:
// after the start from the command line, after a pick in the file list, and at the page's
// own open command alike.
TEST_F(ScriptWindowTest, TheOpenDialogStartsInTheFileFolderWhoeverSetsIt) {
  const std::string name = "C:\\dir\\a.pas";
  std::filesystem::create_directories(dir / "C:/dir");
  dir.file(name, "begin end.");
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  std::filesystem::current_path(dir.dir());
  auto form = start({name});
  ScriptPage& page = form->scriptPage();
  EXPECT_EQ(form->currentScriptFile(), name);
  EXPECT_EQ(page.OD1.initialDir, "C:\\dir\\") << "the start";

  std::filesystem::current_path(dir.dir());  // the start went into the script's folder
  form->fileList().ListFiles_ShortClick(form->fileList().AddFile(name));
  EXPECT_EQ(page.OD1.fileName, name);
  EXPECT_EQ(page.OD1.initialDir, "C:\\dir\\") << "the file list";

  dialogs.answers.push_back(std::nullopt);
  form->N7Click();
  EXPECT_EQ(dialogs.asked, 1);
  EXPECT_EQ(dialogs.initialDir, "C:\\dir\\") << "the open command";
  EXPECT_TRUE(messages.empty());
  if (!cwd.empty()) std::filesystem::current_path(cwd, ec);
}

TEST_F(ScriptWindowTest, TheCloseQuestionHasThreeAnswers) {
  auto form = start();
  const auto modify = [&] {
    setScript(*form, "begin end.");
    memo(*form).SetModified(true);
  };
  modify();
  answer = lib::Answer::Cancel;
  EXPECT_FALSE(form->close());
  EXPECT_EQ(questions, std::vector<std::string>{std::string(text::kAskSaveScript)});

  answer = lib::Answer::Yes;  // the save dialog is cancelled: nothing saved, the window stays
  dialogs.answers.push_back(std::nullopt);
  EXPECT_FALSE(form->close());
  EXPECT_EQ(dialogs.asked, 1);

  const std::string ro = dir / "missing";  // the save fails: the window stays
  dialogs.answers.push_back(ro + "/a.pas");
  EXPECT_FALSE(form->close());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Cannot create file " + ro + "/a.pas");

  dialogs.answers.push_back(dir / "saved.pas");  // saved, then closed
  EXPECT_TRUE(form->close());
  EXPECT_EQ(TempDir::read(dir / "saved.pas"), "begin end.\r\n");

  auto again = start();
  EXPECT_EQ(again->currentScriptFile(), dir / "saved.pas");
  setScript(*again, "begin ShowMessage('x'); end.");
  memo(*again).SetModified(true);
  answer = lib::Answer::No;  // closed without saving the file
  EXPECT_TRUE(again->close());
  EXPECT_EQ(TempDir::read(dir / "saved.pas"), "begin end.\r\n");
}

TEST_F(ScriptWindowTest, ACloseDuringARunStopsItAndGoesOnAfterwards) {
  auto form = start();
  setScript(*form, "begin\r\n  try while true do ; finally ShowMessage('finally'); end;\r\nend.");
  bool closedDuring = true;
  // Closed from inside the loop (the first poll comes at the run's first statement).
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (++ticks == 3) closedDuring = form->close();
  });
  ticker.start();
  child<QAction>(*form, "N11")->trigger();
  ticker.stop();
  EXPECT_FALSE(closedDuring);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(messages,
            (std::vector<std::string>{"finally", std::string(engine::msg::kStoppedByUser)}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
  // The close wrote the state as a normal close does.
  EXPECT_EQ(TempDir::read(dir / "~Script_Last.pas"),
            "begin\r\n  try while true do ; finally ShowMessage('finally'); end;\r\nend.\r\n");
}

TEST_F(ScriptWindowTest, TheComboWritesOnlyTheUsersChoice) {
  {
    auto form = start();
    auto* combo = child<QComboBox>(*form, "CB_syntax");
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->itemText(2), "VB");
    combo->setCurrentIndex(3);  // by code: nothing written
    EXPECT_EQ(lib::GetFromINI_StringParamDef(dir / "Kvoran.ini", "SCRIPT", "Syntax", "-", false),
              "-");
    emit combo->activated(2);
    EXPECT_EQ(memo(*form).SyntaxType(), editor::TSyntaxType::stVB);
    EXPECT_EQ(lib::GetFromINI_StringParamDef(dir / "Kvoran.ini", "SCRIPT", "Syntax", "-", false),
              "2");
    combo->setCurrentIndex(2);
    form->close();
  }
  auto again = start();
  EXPECT_EQ(child<QComboBox>(*again, "CB_syntax")->currentIndex(), 2);
  EXPECT_EQ(memo(*again).SyntaxType(), editor::TSyntaxType::stVB);
  EXPECT_EQ(memo(*again).Dir_KeyWords(), dir.dir());
}

TEST_F(ScriptWindowTest, TheStartLoadsTheLastFileWithItsCaption) {
  const std::string name = dir.file("work.pas", "begin\r\n  ShowMessage('w');\r\nend.\r\n");
  dir.file("Kvoran.ini", "[SCRIPT]\r\nfnScript=" + name + "\r\n");
  dir.file("Kvoran_scr.ini", "[WORK.PAS]\r\nX=3\r\nY=2\r\n");
  auto form = start();
  EXPECT_EQ(form->currentScriptFile(), name);
  EXPECT_EQ(fromQt(child<QGroupBox>(*form, "GB_Script")->title()),
            std::string(text::kScriptCaption) + name);
  EXPECT_EQ(memo(*form).Lines().text(), "begin\r\n  ShowMessage('w');\r\nend.\r\n");
  EXPECT_EQ(memo(*form).GetPos(), (editor::TextPos{3, 2}));
  EXPECT_FALSE(memo(*form).Modified());
  EXPECT_EQ(form->scriptPage().SD1.fileName, name);
  // New clears it with the page's captions.
  form->N9Click();
  EXPECT_EQ(fromQt(form->windowTitle()), text::kCalcCaptionBare);
  EXPECT_EQ(memo(*form).Model().LineCount(), 26);
}

TEST(QtFileDialogs, FiltersAndNamesCrossToQtAndBack) {
  EXPECT_EQ(QtNameFilters(text::kScriptFilter).size(), 7);
  EXPECT_EQ(QtNameFilters("Pictures|*.bmp;*.png|All|*.*"),
            (QStringList{"Pictures (*.bmp *.png)", "All (*.*)"}));
  EXPECT_TRUE(QtNameFilters("").isEmpty());
  // Cyrillic names cross as CP1251; a name the code page cannot hold is refused, not mangled.
  EXPECT_EQ(Cp1251Name(QString::fromUtf8("/tmp/\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82.pas")),
            "/tmp/\xD2\xE5\xF1\xF2.pas");
  EXPECT_EQ(Cp1251Name(QString::fromUtf8("/tmp/\xe6\x97\xa5.pas")), std::nullopt);
  EXPECT_EQ(Cp1251Name(QString::fromUtf8("/tmp/a?.pas")), "/tmp/a?.pas");
}

// The name typed and the type picked come back as they are; the script page adds the
// extension from them.
TEST(QtFileDialogs, ASaveDialogAnswersTheNameTypedAndTheTypePicked) {
  TempDir dir;
  QtFileDialogs dialogs;
  lib::FileDialogRequest r;
  r.kind = lib::FileDialogRequest::Kind::Save;
  r.initialDir = dir.dir();
  r.filter = std::string(text::kScriptFilter);
  r.filterIndex = 1;
  r.defaultExt = "pas";
  struct Case {
    int type;  // the filter entry picked in the dialog, 0-based; -1: left as it was
    const char* saved;
  };
  // The dialog is filled on its own event loop, as a user would.
  lib::dialogs::ScopedModalHandler live(lib::dialogs::execModal);
  for (const Case c : {Case{-1, "a"}, Case{2, "a"}, Case{6, "b.txt"}}) {
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      if (c.type >= 0) {
        auto* types = d->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(c.type);
        emit types->activated(c.type);
      }
      d->findChild<QLineEdit*>("fileNameEdit")->setText(c.saved);
      static_cast<QDialog*>(d)->accept();  // the dialog's OK, through the public slot
    });
    const auto chosen = dialogs.selectFileWithFilter(r);
    ASSERT_TRUE(chosen) << c.saved;
    EXPECT_EQ(chosen->fileName, dir / c.saved);
    EXPECT_EQ(chosen->filterIndex, c.type < 0 ? 1 : c.type + 1);
  }
}

}  // namespace
}  // namespace kv::app
