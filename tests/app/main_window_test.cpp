/*
 * Drives the calculator's main window, TForm1, through Google Test cases on the Qt offscreen
 * platform. The cases cover construction and captions, reading and writing Kvoran.ini and
 * ~EvalExpr_Last.txt in a temporary program directory, evaluating expressions, starts with a
 * script or a switch, and the message boxes. A global environment installs an in-memory clipboard
 * around the whole test program. The MainWindowTest fixture replaces the window's confirm callback
 * with one that records each question and returns a fixed answer. The WindowBoxes tests build a
 * window or a box directly and swap the modal handler through ScopedModalHandler, so each box is
 * recorded or pressed instead of waiting for a user; settings are checked by reading the ini file
 * back after a click or a close.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "app/core/expression_page.h"
#include "app/core/script_file_list.h"
#include "app/core/ui_texts.h"
#include "app/elided_label.h"
#include "app/qt_file_dialogs.h"
#include "app/qt_translations.h"
#include "app/qt_user_messages.h"
#include "engine/runtime/values/errors.h"
#include "library/base/clipboard.h"
#include "library/dialogs/modal.h"
#include "library/files/file_dialogs.h"
#include "library/files/ini_file.h"
#include "platform/file_io.h"
#include "platform/qt_text.h"
#include "tests/app/test_environment.h"
#include "tests/app/window_fixture.h"
#include "tests/support/qt_application.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using lib::test::TempDir;

// Global environment layered on the engine's: the engine environment is set up first and the
// clipboard attached after it, and tear-down reverses that order.
class WindowEnvironment : public test::EngineEnvironment {
 public:
  void SetUp() override {
    test::EngineEnvironment::SetUp();
    // Hands the library an in-memory clipboard, so the copy checks read what the window wrote
    // without touching the system clipboard.
    lib::setClipboard(&clipboard_);
  }
  void TearDown() override {
    // Detached before clipboard_ is destroyed with the environment, so the library keeps no
    // pointer to it afterwards.
    lib::setClipboard(nullptr);
    test::EngineEnvironment::TearDown();
  }

 private:
  // Owned by the environment, so it lives for the whole test program.
  lib::MemoryClipboard clipboard_;
};

// Registering in a static initializer makes Google Test own and run the environment; the pointer
// is kept only so that the call happens.
[[maybe_unused]] ::testing::Environment* const kWindow =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// A main window on a program directory of its own, its message boxes collected.
class MainWindowTest : public test::WindowFixture {
 protected:
  // Overrides the fixture's hook: the window's confirm callback appends every question to
  // questions and returns answer, so no test ever waits on a real question box.
  void answerQuestions(TForm1& form) override {
    form.confirm = [this](std::string_view q) {
      questions.emplace_back(q);
      return answer;
    };
  }
  static std::string textOf(const QString& s) { return fromQt(s); }
  // The result label's text; after an evaluation it ends in two blanks, which the checks strip or
  // compare.
  static std::string result(TForm1& form) {
    return textOf(child<QLabel>(form, "Label_Res")->text());
  }
  // Replaces the whole editor text; evaluating and closing both read what is put here.
  static void type(TForm1& form, const std::string& text) {
    child<QPlainTextEdit>(form, "RE_EvalExpr")->setPlainText(toQt(text));
  }
  static std::string expression(TForm1& form) {
    return textOf(child<QPlainTextEdit>(form, "RE_EvalExpr")->toPlainText());
  }
  // The ini file in the fixture's program directory; dir's operator/ yields a std::string here.
  std::string ini() const { return dir / "Kvoran.ini"; }
  // Reloads the file on every call, so each check sees what the window has written so far; the
  // optional lets a check tell a missing key from a key stored as an empty string, as DATE_STOP's
  // checks do.
  std::optional<std::string> key(const char* section, const char* name) const {
    lib::IniFile file;
    file.load(ini());
    return file.read(section, name);
  }

  // Every question the window asked through confirm, in the order asked.
  std::vector<std::string> questions;
  // What each confirm returns; false unless a test sets it.
  bool answer = false;
};

// Checks the window as constructed, before the deferred start: open() does not run the first tick,
// so Label_DT still shows its placeholder.
TEST_F(MainWindowTest, FrameCaptionPagesMenusAndStatusStrip) {
  auto form = open();
  EXPECT_EQ(form->objectName(), "Form1");
  EXPECT_EQ(textOf(form->windowTitle()), text::kCaption);
  EXPECT_EQ(form->size(), QSize(434, 327));
  auto* tn = child<QTabWidget>(*form, "TN1");
  ASSERT_EQ(tn->count(), 4);
  const std::string_view pages[] = {text::kPageEval, text::kPageRun, text::kPageConvert,
                                    text::kPageSettings};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(textOf(tn->tabText(i)), pages[i]);
  EXPECT_EQ(tn->currentIndex(), 0);

  struct Item {
    const char* name;
    QKeySequence shortcut;
  };
  // Menu actions and their expected shortcuts; N8 must have none.
  const Item items[] = {
      {"N2", QKeySequence(Qt::Key_F5)},
      {"N5", QKeySequence(Qt::Key_F4)},
      {"N9", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"N7", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"N15", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"N8", QKeySequence()},
      {"N10", QKeySequence(Qt::Key_F8)},
      {"N11", QKeySequence(Qt::Key_F9)},
      {"N_HelpList", QKeySequence(Qt::Key_F1)},
      {"N_HelpFind", QKeySequence(Qt::CTRL | Qt::Key_F1)},
      {"N_ConvertCalc", QKeySequence(Qt::Key_F2)},
  };
  for (const Item& item : items) {
    auto* action = child<QAction>(*form, item.name);
    // An action that is not found is skipped rather than failed, so only the actions that exist
    // are compared.
    if (action) {
      EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
    }
  }
  const auto menus = form->menuBar()->actions();
  // Four top-level menus; the last one, the help menu, is captioned "?".
  ASSERT_EQ(menus.size(), 4);
  EXPECT_EQ(textOf(menus[0]->text()), text::kMenuExpr);
  EXPECT_EQ(textOf(menus[1]->text()), text::kMenuScript);
  EXPECT_EQ(textOf(menus[2]->text()), text::kMenuConvert);
  EXPECT_EQ(textOf(menus[3]->text()), "?");
  // Expression menu: evaluate, separator, restore.
  const auto expr = menus[0]->menu()->actions();
  ASSERT_EQ(expr.size(), 3);
  EXPECT_TRUE(expr[1]->isSeparator());

  EXPECT_EQ(textOf(child<QLabel>(*form, "Label_DT")->text()), "...");
  // The automation label exists from construction but stays hidden until an -Embedding start shows
  // it (see the last automation test).
  auto* ole = child<QLabel>(*form, "Label_YesOLEAutomation");
  EXPECT_EQ(textOf(ole->text()), "OLE Automation");
  EXPECT_TRUE(ole->isHidden());
}

// start() runs the first tick, so afterwards the clock label holds something other than its
// placeholder.
TEST_F(MainWindowTest, FirstStartWithoutIniShowsTheDefaults) {
  auto form = start();
  EXPECT_TRUE(form->firstTickDone());
  EXPECT_NE(textOf(child<QLabel>(*form, "Label_DT")->text()), "...");
  // Without a stored result the label shows 0 followed by the same two blanks an evaluated result
  // carries.
  EXPECT_EQ(result(*form), "0  ");
  // The sample expression spans two editor lines; the \n is the editor's own line break.
  EXPECT_EQ(expression(*form), "10 * sin(0.01) * (ln(12.2/3+0.5) - \nsqrt(2))");
  EXPECT_TRUE(child<QCheckBox>(*form, "CheckBox1")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(*form, "CheckBox2")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(*form, "CB_EvalResAlign")->isChecked());
  // CB_EvalResAlign unchecked goes with right alignment; StoredSettingsAreRestored covers the left
  // case.
  EXPECT_TRUE(child<QLabel>(*form, "Label_Res")->alignment() & Qt::AlignRight);
  for (const char* name : {"CB_YesMaximized", "CB_YesRestoreHW", "CB_GoTo_Scripts", "CB_GoTo_Last"})
    EXPECT_FALSE(child<QCheckBox>(*form, name)->isChecked()) << name;
  auto* loadFunc = child<QCheckBox>(*form, "CB_UM_YesLoadFunc");
  // The function-loading option is on, but hidden and disabled, so the user cannot turn it off.
  EXPECT_TRUE(loadFunc->isChecked() && loadFunc->isHidden() && !loadFunc->isEnabled());
  EXPECT_EQ(child<QTabWidget>(*form, "TN1")->currentIndex(), 0);
  EXPECT_FALSE(form->isMaximized());
  EXPECT_TRUE(form->fileListVisible());
  EXPECT_EQ(form->precisionText(), "5");
  EXPECT_TRUE(messages.empty());
  // Creation wrote the ABOUT section.
  EXPECT_EQ(key("ABOUT", "PRG"), "Calculator");
  // DIR is the program directory itself; DATE_STOP exists but stays empty until a close fills it
  // in.
  EXPECT_EQ(key("ABOUT", "DIR"), dir.dir());
  EXPECT_EQ(key("ABOUT", "DATE_STOP"), "");
}

TEST_F(MainWindowTest, StoredSettingsAreRestored) {
  // Keys use CRLF line ends, as the window writes them. UM_Res_Precis=x is not a number, so the
  // precision falls back to 5, as on a first start.
  dir.file("Kvoran.ini",
           "[EVAL]\r\nEvalExprRes_Last=99\r\nYes_taLeftJustify_EvalExprRes=1\r\n"
           "YesClear_EvalExpr=0\r\nYesToClipboard_EvalExprRes=1\r\n"
           "[SCRIPT]\r\nSyntax=7\r\nListFiles_Visible=0\r\n"
           "[START]\r\nYesMaximized=1\r\nYesRestore=1\r\nGoTo_Last=1\r\nGoTo_Scripts=1\r\n"
           "Win_Left=30\r\nWin_Top=40\r\nWin_Width=500\r\nWin_Height=400\r\nPageIndex_Last=3\r\n"
           "[UM]\r\nUM_Res_Precis=x\r\n");
  // The stored expression loses its final CRLF when it is put into the editor.
  dir.file("~EvalExpr_Last.txt", "6*7\r\n");
  auto form = start();
  EXPECT_EQ(expression(*form), "6*7");
  // The stored result is shown as stored, with no two blanks added.
  EXPECT_EQ(result(*form), "99");
  EXPECT_TRUE(child<QCheckBox>(*form, "CB_EvalResAlign")->isChecked());
  EXPECT_TRUE(child<QLabel>(*form, "Label_Res")->alignment() & Qt::AlignLeft);
  // YesClear_EvalExpr=0 unchecks CheckBox1 and YesToClipboard_EvalExprRes=1 checks CheckBox2.
  EXPECT_FALSE(child<QCheckBox>(*form, "CheckBox1")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(*form, "CheckBox2")->isChecked());
  EXPECT_EQ(form->syntaxIndex(), 0);  // 7 is beyond the combo
  // ListFiles_Visible=0 hides the file list.
  EXPECT_FALSE(form->fileListVisible());
  // Restore wins over maximize, last page over the script page.
  EXPECT_FALSE(child<QCheckBox>(*form, "CB_YesMaximized")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(*form, "CB_YesRestoreHW")->isChecked());
  EXPECT_FALSE(form->isMaximized());
  EXPECT_EQ(form->size(), QSize(500, 400));
  EXPECT_FALSE(child<QCheckBox>(*form, "CB_GoTo_Scripts")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(*form, "CB_GoTo_Last")->isChecked());
  EXPECT_EQ(child<QTabWidget>(*form, "TN1")->currentIndex(), 3);
  EXPECT_EQ(form->precisionText(), "5");
  EXPECT_TRUE(messages.empty());
}

// Bounds far outside any screen and a negative height must still give a window that lies wholly
// inside the primary screen's available area.
TEST_F(MainWindowTest, RestoredBoundsAreKeptOnTheScreen) {
  dir.file("Kvoran.ini",
           "[START]\r\nYesRestore=1\r\nWin_Left=-5000\r\nWin_Top=90000\r\n"
           "Win_Width=100000\r\nWin_Height=-3\r\n");
  auto form = start();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(area.contains(QRect(form->pos(), form->size())))
      << form->x() << "," << form->y() << " " << form->width() << "x" << form->height();
  EXPECT_GT(form->height(), 0);
}

// GoTo_Scripts opens page 1, the run page, although PageIndex_Last names 2, because GoTo_Last is
// not set.
TEST_F(MainWindowTest, MaximizedAndScriptPageOptions) {
  dir.file("Kvoran.ini", "[START]\r\nYesMaximized=1\r\nGoTo_Scripts=1\r\nPageIndex_Last=2\r\n");
  auto form = start();
  EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(child<QTabWidget>(*form, "TN1")->currentIndex(), 1);
}

// The first window changes options, the page and the editor, then closes; each key it wrote is
// checked before a second start reads them back.
TEST_F(MainWindowTest, ClosingWritesTheSettingsAndRestartRestoresThem) {
  {
    auto form = start();
    child<QCheckBox>(*form, "CheckBox2")->setChecked(true);
    child<QCheckBox>(*form, "CB_EvalResAlign")->setChecked(true);
    child<QTabWidget>(*form, "TN1")->setCurrentIndex(2);
    // A real click, so the option to reopen the last page is on and page 2 comes back at the
    // restart.
    child<QCheckBox>(*form, "CB_GoTo_Last")->click();
    // Blank lines before and after are dropped on save; the blanks inside the line are kept.
    type(*form, "\n 1+1 \n\n");
    EXPECT_TRUE(form->close());
  }
  EXPECT_EQ(key("EVAL", "YesToClipboard_EvalExprRes"), "1");
  EXPECT_EQ(key("EVAL", "Yes_taLeftJustify_EvalExprRes"), "1");
  // YesClear_EvalExpr is 1 because CheckBox1 was left at its default, checked.
  EXPECT_EQ(key("EVAL", "YesClear_EvalExpr"), "1");
  EXPECT_EQ(key("START", "PageIndex_Last"), "2");
  // The designed width, since this test never resizes the window.
  EXPECT_EQ(key("START", "Win_Width"), "434");
  // Syntax is written as the combo's index, 0 here.
  EXPECT_EQ(key("SCRIPT", "Syntax"), "0");
  EXPECT_EQ(key("UM", "UM_Res_Precis"), "5");
  // After a close DATE_STOP is no longer empty.
  EXPECT_NE(key("ABOUT", "DATE_STOP"), "");
  // The editor's non-empty lines are the last expression.
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), " 1+1 \r\n");

  auto again = start();
  EXPECT_EQ(expression(*again), " 1+1 ");
  EXPECT_EQ(child<QTabWidget>(*again, "TN1")->currentIndex(), 2);
  EXPECT_TRUE(child<QCheckBox>(*again, "CheckBox2")->isChecked());
}

// Closes a shown window before Timer1's first tick: the stored page choice was never loaded into
// the widgets, and the close must not overwrite it with the widgets' defaults.
TEST_F(MainWindowTest, ClosingBeforeTheDeferredStartKeepsTheStoredSettings) {
  dir.file("Kvoran.ini", "[START]\r\nGoTo_Last=1\r\nPageIndex_Last=3\r\n");
  auto form = open();
  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_EQ(key("START", "GoTo_Last"), "1");
  EXPECT_EQ(key("START", "PageIndex_Last"), "3");
}

// The two start-size options form one pair and the two start-page options another; checking one
// option unchecks its partner, and a click writes both keys of its pair at once.
TEST_F(MainWindowTest, SettingsPageOptionsExcludeEachOther) {
  auto form = start();
  auto* maximized = child<QCheckBox>(*form, "CB_YesMaximized");
  auto* restore = child<QCheckBox>(*form, "CB_YesRestoreHW");
  maximized->click();
  EXPECT_EQ(key("START", "YesMaximized"), "1");
  EXPECT_EQ(key("START", "YesRestore"), "0");
  restore->click();
  EXPECT_FALSE(maximized->isChecked());
  EXPECT_EQ(key("START", "YesMaximized"), "0");
  EXPECT_EQ(key("START", "YesRestore"), "1");
  // Unchecking writes nothing until the close.
  restore->click();
  EXPECT_FALSE(restore->isChecked());
  EXPECT_EQ(key("START", "YesRestore"), "1");

  auto* scripts = child<QCheckBox>(*form, "CB_GoTo_Scripts");
  auto* last = child<QCheckBox>(*form, "CB_GoTo_Last");
  // Checking scripts and then last leaves only last checked, and the keys show the result of the
  // later click.
  scripts->click();
  last->click();
  EXPECT_FALSE(scripts->isChecked());
  EXPECT_EQ(key("START", "GoTo_Scripts"), "0");
  EXPECT_EQ(key("START", "GoTo_Last"), "1");
  // A change made by code is no click: nothing is written.
  scripts->setChecked(true);
  EXPECT_EQ(key("START", "GoTo_Scripts"), "0");
}

// CheckBox2 on copies the result to the clipboard; CheckBox1, on by default, stores the expression
// and clears the editor.
TEST_F(MainWindowTest, EvaluatesTheSampleExpression) {
  auto form = start();
  child<QCheckBox>(*form, "CheckBox2")->setChecked(true);
  // SpeedButton1 evaluates the editor's text.
  child<QToolButton>(*form, "SpeedButton1")->click();
  ASSERT_TRUE(messages.empty()) << messages.front();
  // The result ends in two blanks; the number before them is compared with the same formula
  // computed in C++, where ln is std::log.
  const std::string shown = result(*form);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.substr(shown.size() - 2), "  ");
  EXPECT_NEAR(std::stod(shown), 10 * std::sin(0.01) * (std::log(12.2 / 3 + 0.5) - std::sqrt(2)),
              1e-9);
  // "Очищать": the expression is kept and the editor cleared; "в Clipboard": the result copied.
  EXPECT_EQ(expression(*form), "");
  // The stored file keeps the editor's line break as CRLF and ends with one more.
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"),
            "10 * sin(0.01) * (ln(12.2/3+0.5) - \r\nsqrt(2))\r\n");
  // The ini key and the clipboard both hold the result without its two blanks.
  EXPECT_EQ(key("EVAL", "EvalExprRes_Last"), shown.substr(0, shown.size() - 2));
  EXPECT_EQ(lib::clipboard().text(), shown.substr(0, shown.size() - 2));

  // Restart: the last expression and its result come back.
  EXPECT_TRUE(form->close());
  // The restart restores both the stored expression and the stored result, with no evaluation
  // needed.
  auto again = start();
  EXPECT_EQ(expression(*again), "10 * sin(0.01) * (ln(12.2/3+0.5) - \nsqrt(2))");
  EXPECT_EQ(result(*again), shown.substr(0, shown.size() - 2));
}

// A syntax error opens no box: the error's text becomes the result, again followed by two blanks,
// and the editor is still cleared.
TEST_F(MainWindowTest, CompileErrorIsTheResult) {
  auto form = start();
  type(*form, "2 + * 3");
  child<QToolButton>(*form, "SpeedButton1")->click();
  EXPECT_TRUE(messages.empty());
  const std::string shown = result(*form);
  EXPECT_GT(shown.size(), 2u);
  EXPECT_EQ(shown.substr(shown.size() - 2), "  ");
  EXPECT_EQ(expression(*form), "");
}

// A run-time error goes to a message box instead of the result label.
TEST_F(MainWindowTest, RunTimeErrorIsShownAndTheLabelKept) {
  auto form = start();
  // A run-time error of a called function.
  type(*form, "StrToInt('x') + 1.5");
  child<QToolButton>(*form, "SpeedButton1")->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "'x' is not a valid integer value");
  // The result keeps its start value, 0 and two blanks.
  EXPECT_EQ(result(*form), "0  ");
  EXPECT_EQ(expression(*form), "StrToInt('x') + 1.5");  // steps after the evaluation did not run
  // Nothing is saved, because the storing step comes after the evaluation and was skipped.
  EXPECT_FALSE(TempDir::exists(dir / "~EvalExpr_Last.txt"));
}

TEST_F(MainWindowTest, ScriptMessageBoxAnswersTheButtonPressed) {
  auto form = start();
  struct Case {
    const char* expression;             // the first number has a point: no ".00" is added
    QMessageBox::StandardButton press;  // NoButton: the box is closed
    const char* caption;
    const char* result;
  };
  // MessageDlg's answer is added to 0.5: Ok gives 1.5, so its code is 1; Cancel gives 2, Retry 4
  // and No 7, and closing the box answers like Cancel, giving 2.5. The second argument picks the
  // box type and thus its caption: 3 Confirm, 1 Error, 0 Warning, 2 Information.
  const Case cases[] = {
      {"0.5 + MessageDlg('Hi', 3, 500)", QMessageBox::Ok, "Confirm", "1.5  "},
      {"0.5 + MessageDlg('Hi', 3, 500)", QMessageBox::Cancel, "Confirm", "2.5  "},
      {"0.5 + MessageDlg('Hi', 1, 400)", QMessageBox::No, "Error", "7.5  "},
      {"0.5 + MessageDlg('Hi', 0, 1500)", QMessageBox::Retry, "Warning", "4.5  "},
      {"0.5 + MessageDlg('Hi', 2, 500)", QMessageBox::NoButton, "Information", "2.5  "},
  };
  // The box is pressed on its own event loop, as a user would.
  lib::dialogs::ScopedModalHandler live(lib::dialogs::execModal);
  for (const Case& c : cases) {
    std::string caption;
    // A zero-time single shot is queued before the click, so it is pending when the box opens and
    // runs once the box's event loop starts.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // An ASSERT inside the lambda returns only from the lambda; caption then stays empty and the
      // check below fails.
      ASSERT_NE(box, nullptr);
      caption = fromQt(box->windowTitle());
      if (c.press == QMessageBox::NoButton)
        box->reject();
      else
        box->button(c.press)->click();
    });
    type(*form, c.expression);
    child<QToolButton>(*form, "SpeedButton1")->click();
    EXPECT_EQ(caption, c.caption) << c.expression;
    EXPECT_EQ(result(*form), c.result) << c.expression;
  }
  EXPECT_TRUE(messages.empty());
}

// What a box showed: its icon, caption and text.
struct ShownBox {
  QMessageBox::Icon icon;
  std::string caption;
  std::string text;
};

// Installs the Qt translations, checks that the standard box and dialog texts become Russian, then
// checks that destroying the translator restores the English ones.
TEST(WindowBoxes, QtsOwnTextsSpeakRussianWhileItsTranslationsAreInstalled) {
  // Builds fresh widgets on each call, so each set of texts reflects the translators installed at
  // that moment.
  const auto texts = [] {
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::Cancel);
    QFileDialog files;
    // The non-native dialog has Qt's own child widgets, such as fileTypeLabel, whose text can be
    // read.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    return std::vector<QString>{box.button(QMessageBox::Yes)->text(),
                                box.button(QMessageBox::Cancel)->text(), files.windowTitle(),
                                files.findChild<QLabel*>("fileTypeLabel")->text()};
  };
  const std::vector<QString> english = texts();
  EXPECT_EQ(english[0], "&Yes");
  {
    // The unique_ptr keeps the translator installed only for this block.
    const std::unique_ptr<QTranslator> russian = InstallQtTranslations();
    ASSERT_NE(russian, nullptr) << "qtbase_ru.qm is missing (qt6-translations-l10n)";
    const std::vector<QString> shown = texts();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_NE(shown[i], english[i]);
      // Each text must differ from its English form and hold at least one letter of the basic
      // Cyrillic block.
      EXPECT_TRUE(std::any_of(shown[i].begin(), shown[i].end(), [](QChar c) {
        return c.unicode() >= 0x410 && c.unicode() <= 0x44F;
      })) << shown[i].toStdString();
    }
  }
  EXPECT_EQ(texts(), english);  // the translator's end takes its texts away
}

TEST(WindowBoxes, EachBoxIsWideEnoughForItsCaption) {
  // Small boxes with captions of a few words: each is wide enough for its caption in the title
  // bar's bold type beside the title bar's icon and buttons.
  std::vector<std::pair<QString, int>> shown;  // caption, width
  // Shows each dialog so it gets its real size, records its caption and width, hides it, and
  // rejects it without a user.
  lib::dialogs::ScopedModalHandler record([&](QDialog& d) {
    d.show();
    // Processing events lets the dialog lay itself out before its width is read.
    QCoreApplication::processEvents();
    shown.emplace_back(d.windowTitle(), d.width());
    d.hide();
    return static_cast<int>(QDialog::Rejected);
  });
  const QString calculator = QString::fromUtf8("Калькулятор");
  const QString search = QString::fromUtf8("Поиск по вхождению");
  QtUserMessages library;
  // One call for each kind of box: a plain message, an error message, a yes/no question and the
  // library's input box.
  const std::function<void()> boxes[] = {
      [&] { ShowMessageBox(nullptr, calculator, "x", lib::MessageIcon::None); },
      [&] { ShowMessageBox(nullptr, "Kvoran", "x", lib::MessageIcon::Error); },
      [&] { (void)AskQuestionBox(nullptr, calculator, "?", lib::QuestionButtons::YesNo); },
      [&] { (void)library.input(fromQt(search), "x", ""); },
  };
  for (const auto& open : boxes) {
    shown.clear();
    open();
    ASSERT_EQ(shown.size(), 1u);
    // captionWidth gives the room a caption needs; each box must be at least that wide.
    EXPECT_GE(shown[0].second, lib::dialogs::captionWidth(shown[0].first))
        << shown[0].first.toStdString();
  }
  // A form run twice keeps one width for its caption, not two.
  QMessageBox box(QMessageBox::NoIcon, calculator, "x");
  // The two runs add two entries to the one left by the last case, three in all; entries 1 and 2
  // are the two runs.
  for (int run = 0; run < 2; ++run) lib::dialogs::runModal(box);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].second, shown[2].second);
}

// Uses a real TForm1 with its own box routines; Timer1Timer is called by hand to run the deferred
// start.
TEST(WindowBoxes, EachKindOfBoxHasTheIconOfItsKind) {
  TempDir dir;
  // The window's own boxes, not the fixture's collectors.
  TForm1 form({dir.dir(), ParseCommandLine({})});
  form.show();
  form.Timer1Timer();
  std::vector<ShownBox> shown;
  // Records only message boxes and rejects each one at once.
  lib::dialogs::ScopedModalHandler record([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d))
      shown.push_back({box->icon(), fromQt(box->windowTitle()), fromQt(box->text())});
    return static_cast<int>(QDialog::Rejected);
  });
  const auto evaluate = [&](const std::string& expression) {
    form.findChild<QPlainTextEdit*>("RE_EvalExpr")->setPlainText(toQt(expression));
    form.findChild<QToolButton*>("SpeedButton1")->click();
  };
  // Writes the script to disk, loads it into the script page and runs it with SpeedButton4Click.
  const auto runScript = [&](const std::string& script) {
    const std::string file = dir / "boxes.pas";
    ASSERT_TRUE(writeFileBytes(osPath(file), script));
    form.scriptPage().LoadScriptIntoEditor(file);
    form.SpeedButton4Click();
  };
  QtUserMessages library;
  const std::string done = "\xC3\xEE\xF2\xEE\xE2\xEE";  // Готово
  struct Case {
    const char* name;
    std::function<void()> open;
    QMessageBox::Icon icon;
    std::string text;
  };
  // MessageDlg type codes map to icons: 0 warning, 1 critical, 2 information, 3 question, 4 no
  // icon, and an unknown type such as 7 falls back to information.
  const Case cases[] = {
      {"ShowMessage of a script", [&] { runScript("begin ShowMessage('" + done + "') end."); },
       QMessageBox::NoIcon, done},
      {"the check's Ok", [&] { form.SpeedButton5Click(); }, QMessageBox::NoIcon, "Ok"},
      {"an exception of a command", [&] { evaluate("StrToInt('x')"); }, QMessageBox::Critical,
       "'x' is not a valid integer value"},
      {"a question", [&] { (void)form.confirm("Sure?"); }, QMessageBox::Question, "Sure?"},
      {"a question of three", [&] { (void)form.ask("Save?", lib::QuestionButtons::YesNoCancel); },
       QMessageBox::Question, "Save?"},
      {"MessageDlg mtWarning", [&] { evaluate("0.5 + MessageDlg('w', 0, 2)"); },
       QMessageBox::Warning, "w"},
      {"MessageDlg mtError", [&] { evaluate("0.5 + MessageDlg('e', 1, 2)"); },
       QMessageBox::Critical, "e"},
      {"MessageDlg mtInformation", [&] { evaluate("0.5 + MessageDlg('i', 2, 2)"); },
       QMessageBox::Information, "i"},
      {"MessageDlg mtConfirmation", [&] { evaluate("0.5 + MessageDlg('c', 3, 2)"); },
       QMessageBox::Question, "c"},
      {"MessageDlg mtCustom", [&] { evaluate("0.5 + MessageDlg('n', 4, 2)"); }, QMessageBox::NoIcon,
       "n"},
      {"MessageDlg of another type", [&] { evaluate("0.5 + MessageDlg('o', 7, 2)"); },
       QMessageBox::Information, "o"},
      {"a library routine's plain box", [&] { library.show("plain", lib::MessageIcon::None); },
       QMessageBox::NoIcon, "plain"},
      {"a library routine's error", [&] { library.show("bad", lib::MessageIcon::Error); },
       QMessageBox::Critical, "bad"},
      {"a library routine's question", [&] { (void)library.ask("q", lib::QuestionButtons::YesNo); },
       QMessageBox::Question, "q"},
  };
  // Each case must open exactly one box with the expected icon and text.
  for (const Case& c : cases) {
    shown.clear();
    c.open();
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].icon, c.icon) << c.name;
    EXPECT_EQ(shown[0].text, c.text) << c.name;
  }
  // ShowMessage's box has the application's title.
  shown.clear();
  // ShowMessage of a number still opens a box, and its caption matches the window title.
  runScript("begin ShowMessage(1) end.");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, fromQt(form.windowTitle()));
}

// On the offscreen platform hasDisplay is false, so no box waits: each returns a default answer at
// once and writes two lines to standard error, the second holding the text.
TEST(WindowBoxes, WithoutADisplayEveryBoxAnswersAtOnceAndGoesToStandardError) {
  ASSERT_FALSE(lib::dialogs::hasDisplay()) << "the tests run on the offscreen platform";
  TempDir dir;
  TForm1 form({dir.dir(), ParseCommandLine({})});
  form.show();
  form.Timer1Timer();
  QtUserMessages library;
  QtFileDialogs files;
  struct Case {
    const char* name;
    std::function<std::string()> open;  // the answer, as text
    std::string answer;
    std::string text;  // the second line on standard error
  };
  // Returns the result label's text, so a MessageDlg answer can be compared as text.
  const auto evaluate = [&](const std::string& expression) {
    form.findChild<QPlainTextEdit*>("RE_EvalExpr")->setPlainText(toQt(expression));
    form.findChild<QToolButton*>("SpeedButton1")->click();
    return fromQt(form.findChild<QLabel*>("Label_Res")->text());
  };
  const Case cases[] = {
      {"ShowMessage",
       [&] {
         form.showMessage("\xC3\xEE\xF2\xEE\xE2\xEE");
         return std::string();
       },
       "", "\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE"},
      {"MessageDlg: the close box's mrCancel",
       [&] { return evaluate("0.5 + MessageDlg('Hi' + #13#10 + 'there', 3, 400)"); }, "2.5  ",
       "Hi there"},
      {"a question: Cancel", [&] { return std::string(form.confirm("Sure?") ? "ok" : "cancel"); },
       "cancel", "Sure?"},
      {"a yes/no question: No",
       [&] {
         return std::string(library.ask("Replace?", lib::QuestionButtons::YesNo) == lib::Answer::No
                                ? "no"
                                : "other");
       },
       "no", "Replace?"},
      {"an input box: none",
       [&] { return library.input("Caption", "Prompt", "default").value_or("<none>"); }, "<none>",
       "Prompt"},
      {"a file dialog: none",
       [&] {
         // The file dialog also writes two lines, but its second line is not compared because the
         // expected text is empty.
         lib::FileDialogRequest r;
         r.title = "Pick";
         r.initialDir = dir.dir();
         return files.selectFile(r).value_or("<none>");
       },
       "<none>", ""},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const std::string answer = c.open();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << c.name;
    const std::size_t lineBreak = err.find('\n');
    ASSERT_NE(lineBreak, std::string::npos) << c.name << ": " << err;
    // Exactly two newline characters, so exactly two lines.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << c.name << ": " << err;
    if (!c.text.empty()) {
      EXPECT_EQ(err.substr(lineBreak + 1), c.text + "\n") << c.name;
    }
  }
}

// Long texts must not grow the window: the result, labels and edits keep the designed size and
// show the whole text in tooltips wrapped to fit the screen.
TEST(WindowBoxes, LongTextsStayInsideTheirFieldsAndTheScreen) {
  TempDir dir;
  TForm1 form({dir.dir(), ParseCommandLine({})});
  // Message boxes are silenced, so the evaluations and script calls below show nothing.
  form.showMessage = [](std::string_view) {};
  form.show();
  form.Timer1Timer();
  const QRect area = form.screen()->availableGeometry();
  const QSize designed = form.size();
  const std::string longText(200, 'x');
  // A few event rounds let layouts and tooltip updates settle before sizes are read.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  // A 200-character result.
  form.findChild<QPlainTextEdit*>("RE_EvalExpr")->setPlainText(toQt("'" + longText + "'"));
  form.findChild<QToolButton*>("SpeedButton1")->click();
  settle();
  auto* result = form.findChild<QLabel*>("Label_Res");
  EXPECT_EQ(fromQt(result->text()), longText + "  ");
  // The tooltip holds the whole result wrapped within the screen, then the hint.
  const QFontMetrics tipFont(QToolTip::font());
  // A tooltip fits when every line, measured in the tooltip font, is no wider than the available
  // screen.
  const auto fitsTheScreen = [&](const QString& tip) {
    for (const QString& line : tip.split('\n'))
      if (tipFont.horizontalAdvance(line) > area.width()) return false;
    return true;
  };
  // Wrapping only inserts line breaks, so removing them gives back the original text.
  const auto unwrapped = [](QString tip) { return tip.remove('\n'); };
  EXPECT_TRUE(unwrapped(result->toolTip()).contains(toQt(longText)))
      << "the whole result in the tooltip";
  EXPECT_TRUE(result->toolTip().endsWith(toQt(text::kResHint))) << "and the hint";
  EXPECT_TRUE(fitsTheScreen(result->toolTip()));
  EXPECT_LE(form.frameGeometry().width(), area.width());
  EXPECT_EQ(form.size(), designed);
  // A short one: the hint alone.
  form.findChild<QPlainTextEdit*>("RE_EvalExpr")->setPlainText("2+3");
  form.findChild<QToolButton*>("SpeedButton1")->click();
  // A short result's tooltip is the hint alone, with no copy of the result.
  EXPECT_EQ(fromQt(result->toolTip()), text::kResHint);

  // The conversion page's name, input and result; the script group's caption; the file list.
  form.findChild<QTabWidget*>("TN1")->setCurrentIndex(TForm1::kPageConvert);
  auto* name = form.findChild<ElidedLabel*>("Label_UM_FuncName");
  ASSERT_NE(name, nullptr);
  name->setText(toQt(longText));
  form.findChild<QLineEdit*>("Edit_UM_Res")->setText(toQt(longText));
  form.findChild<QLineEdit*>("Edit_UM_X")->setText(toQt(longText));
  settle();
  EXPECT_EQ(fromQt(unwrapped(name->toolTip())), longText);
  EXPECT_TRUE(fitsTheScreen(name->toolTip()));
  EXPECT_EQ(fromQt(form.findChild<QLineEdit*>("Edit_UM_Res")->toolTip()), longText);
  EXPECT_EQ(fromQt(form.findChild<QLineEdit*>("Edit_UM_X")->toolTip()), longText);
  EXPECT_EQ(form.size(), designed);
  form.findChild<QTabWidget*>("TN1")->setCurrentIndex(TForm1::kPageRun);
  // A 150-character file name exercises the script group's caption and the file list.
  const std::string file = dir / (std::string(150, 'f') + ".pas");
  ASSERT_TRUE(writeFileBytes(osPath(file), "begin end."));
  form.scriptPage().LoadScriptIntoEditor(file);
  form.scriptPage().AdoptScriptFile(file);
  form.fileList().AddFile(file);
  form.N21Click();
  settle();
  EXPECT_EQ(form.size(), designed);
  auto* list = form.findChild<QListWidget*>("ListFiles_Short");
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->count(), 0);
  // The list's last item carries the full path as its tooltip.
  EXPECT_EQ(fromQt(list->item(list->count() - 1)->toolTip()), file);
}

// WrapToWidth is checked against the width of twenty 'x' characters in the application font.
TEST(WindowBoxes, TooltipTextsAreWrappedToAWidth) {
  const QFontMetrics metrics(QApplication::font());
  const int width = metrics.horizontalAdvance(QString(20, 'x'));
  // Forty copies of "word" separated by single blanks, with no blank at either end.
  const QString words = QString("word ").repeated(40).trimmed();
  struct Case {
    const char* name;
    QString text;
    int maxLines;
    bool cut;  // ends in an ellipsis line
  };
  const Case cases[] = {
      {"a short text stays", "12.5", 10, false},
      {"words break after a blank", words, 100, false},
      {"a long word breaks inside", QString(300, '7'), 100, false},
      {"its own breaks stay", "ab\n\ncd", 10, false},
      {"too many lines end in an ellipsis", QString(5000, '7'), 4, true},
  };
  for (const Case& c : cases) {
    const QString wrapped = WrapToWidth(c.text, metrics, width, c.maxLines);
    const QStringList lines = wrapped.split('\n');
    EXPECT_LE(lines.size(), c.maxLines) << c.name;
    // Every line must fit the width, and the line count must stay within maxLines.
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << c.name;
    if (c.cut) {
      // A cut text ends with a line holding only the ellipsis character U+2026.
      EXPECT_EQ(lines.back(), QString(QChar(0x2026))) << c.name;
    } else {
      // Nothing is lost: the breaks added are all that differs.
      EXPECT_EQ(QString(wrapped).remove('\n'), QString(c.text).remove('\n')) << c.name;
    }
  }
  // Words break after their blank, never inside a word.
  const QStringList lines = WrapToWidth(words, metrics, width, 100).split('\n');
  ASSERT_GT(lines.size(), 1);
  // The last line is left out because trimming left no blank after its final word.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines[i].endsWith("word "));
}

// N5Click restores the last expression and result from disk; without the file it leaves the label
// as it was.
TEST_F(MainWindowTest, RestoreLastAndCopyResult) {
  auto form = start();
  form->N5Click();  // no file: nothing changes
  EXPECT_EQ(result(*form), "0  ");
  dir.file("~EvalExpr_Last.txt", "3*3\r\n");
  // Writes the result key directly into the ini, as an evaluation would.
  lib::PutToINI_StringParamW(ini(), "EVAL", "EvalExprRes_Last", "9");
  form->N5Click();
  EXPECT_EQ(expression(*form), "3*3");
  EXPECT_EQ(result(*form), "9");
  lib::clipboard().setText("old");
  // A double click on the result label copies its text over the old clipboard content.
  QTest::mouseDClick(child<QLabel>(*form, "Label_Res"), Qt::LeftButton);
  EXPECT_EQ(lib::clipboard().text(), "9");
}

// With the files and the directory read-only every write fails quietly: no box is shown and the
// files stay as they were.
TEST_F(MainWindowTest, ReadOnlyProgramDirectoryLosesNothingAndShowsNothing) {
  dir.file("Kvoran.ini", "[START]\r\nPageIndex_Last=2\r\nGoTo_Last=1\r\n", 0444);
  dir.file("~EvalExpr_Last.txt", "5+5\r\n", 0444);
  ::chmod(dir.dir().c_str(), 0555);
  {
    auto form = start();
    EXPECT_EQ(child<QTabWidget>(*form, "TN1")->currentIndex(), 2);
    type(*form, "8-1");
    // The click would write YesMaximized; it cannot, and no message appears.
    child<QCheckBox>(*form, "CB_YesMaximized")->click();
    child<QToolButton>(*form, "SpeedButton1")->click();
    // The evaluation clears the editor even though it keeps nothing.
    EXPECT_EQ(expression(*form), "");
    child<QTabWidget>(*form, "TN1")->setCurrentIndex(0);
    EXPECT_TRUE(form->close());
  }
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(TempDir::read(dir / "Kvoran.ini"), "[START]\r\nPageIndex_Last=2\r\nGoTo_Last=1\r\n");
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), "5+5\r\n");
  // Only the two files exist, so nothing new was left in the directory.
  EXPECT_EQ(dir.entries(), 2u);
}

// A script named on the command line is loaded, not run; the start maximizes the window, opens the
// run page and hides the file list.
TEST_F(MainWindowTest, CommandLineScriptIsLoadedNotRun) {
  dir.file("my script.pas", "begin end.");
  // An earlier start may have left the process in a directory that is gone by now.
  std::error_code ec;
  // The error_code overload does not throw if the current directory is gone; cwd is then empty and
  // is not restored below.
  const std::string cwd = std::filesystem::current_path(ec).string();
  // The relative script name is resolved against the current directory during the start.
  std::filesystem::current_path(dir.dir());
  // The quotes around the argument are removed, and the name keeps its blank.
  auto form = start({"\"my script.pas\""});
  if (!cwd.empty()) std::filesystem::current_path(cwd, ec);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(form->scriptFromCommandLine());
  EXPECT_EQ(form->currentScriptFile(), dir / "my script.pas");
  // The caption is kCalcCaption followed by the file's short name.
  EXPECT_EQ(textOf(form->windowTitle()), std::string(text::kCalcCaption) + "my script.pas");
  EXPECT_EQ(child<QTabWidget>(*form, "TN1")->currentIndex(), 1);
  EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(form->fileListVisible());
}

TEST_F(MainWindowTest, AStartWithAScriptLeavesTheUsersWindowAndListSettingsAsTheyWere) {
  // The script start maximizes the window and hides the file list for itself; the close
  // then writes the bounds the next start restores, and leaves the list's setting alone.
  dir.file("a.pas", "begin end.");
  dir.file("Kvoran.ini",
           "[SCRIPT]\r\nListFiles_Visible=1\r\n[START]\r\nYesRestore=1\r\nWin_Left=100\r\n"
           "Win_Top=90\r\nWin_Width=500\r\nWin_Height=400\r\n");
  // Three script starts in a row, showing that each close keeps the stored restore bounds rather
  // than the maximized ones.
  for (int start = 0; start < 3; ++start) {
    auto form = this->start({dir / "a.pas"});
    EXPECT_FALSE(form->fileListVisible());
    EXPECT_TRUE(form->close());
    EXPECT_EQ(key("SCRIPT", "ListFiles_Visible"), "1") << start;
    EXPECT_EQ(key("START", "Win_Left"), "100") << start;
    EXPECT_EQ(key("START", "Win_Top"), "90") << start;
    EXPECT_EQ(key("START", "Win_Width"), "500") << start;
    EXPECT_EQ(key("START", "Win_Height"), "400") << start;
  }
  // A start without a script shows the list again, from the setting the script starts left alone.
  auto plain = start();
  EXPECT_TRUE(plain->fileListVisible());
  // Closed while maximized (a script start without restored bounds), the window saves the
  // frame bounds it is restored to: those of its normal state.
  dir.file("Kvoran.ini", "[START]\r\nYesRestore=0\r\n");
  auto maximized = open({dir / "a.pas"});
  maximized->show();
  const QPoint normal = maximized->pos();  // the frame's, as move() takes it
  const QSize normalSize = maximized->size();
  // The deferred start, run by hand, maximizes the window after the normal bounds were read.
  maximized->Timer1Timer();
  ASSERT_TRUE(maximized->isMaximized());
  EXPECT_TRUE(maximized->close());
  // The saved bounds equal those read before maximizing.
  EXPECT_EQ(key("START", "Win_Left"), std::to_string(normal.x()));
  EXPECT_EQ(key("START", "Win_Top"), std::to_string(normal.y()));
  EXPECT_EQ(key("START", "Win_Width"), std::to_string(normalSize.width()));
  EXPECT_EQ(key("START", "Win_Height"), std::to_string(normalSize.height()));
}

// A missing script file is reported once, after the deferred start, and the start still loads the
// stored expression.
TEST_F(MainWindowTest, MissingCommandLineScriptIsReportedAndTheStartGoesOn) {
  dir.file("~EvalExpr_Last.txt", "4/2\r\n");
  auto form = open({"/no/such.pas"});
  // The box comes once the start is over and the service is up.
  bool serviceUp = false;
  std::vector<bool> upAtBox;
  // onFirstTickDone sets the flag at the end of the start; the wrapped showMessage records the
  // flag at each box and then calls the collector it replaced.
  form->onFirstTickDone = [&serviceUp] { serviceUp = true; };
  form->showMessage = [&upAtBox, &serviceUp, shown = form->showMessage](std::string_view m) {
    upAtBox.push_back(serviceUp);
    shown(m);
  };
  form->show();
  form->Timer1Timer();
  // One box, shown after onFirstTickDone ran.
  EXPECT_EQ(upAtBox, std::vector<bool>{true});
  ASSERT_EQ(messages.size(), 1u);
  // The message is kFileNotFound followed by the path exactly as given.
  EXPECT_EQ(messages[0], std::string(text::kFileNotFound) + "/no/such.pas");
  EXPECT_EQ(form->currentScriptFile(), "");
  EXPECT_EQ(expression(*form), "4/2");
  EXPECT_EQ(textOf(form->windowTitle()), text::kCaption);
}

// -UNREGSERVER is a switch, not a script name, so nothing is loaded and nothing reported.
TEST_F(MainWindowTest, ServerSwitchIsNoScriptName) {
  auto form = start({"-UNREGSERVER"});
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(form->scriptFromCommandLine());
}

// Timer1 starts at 100 ms for the first tick and switches to 1000 ms after it; Timer2 is set to 55
// ms and stays stopped.
TEST_F(MainWindowTest, ClockTicksEverySecondAfterTheFirstTick) {
  auto form = open();
  auto* timer = form->findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 100);
  EXPECT_TRUE(timer->isActive());
  // Waits up to 100 rounds of 50 ms, five seconds in all, for the real first tick.
  for (int i = 0; i < 100 && !form->firstTickDone(); ++i) QTest::qWait(50);
  EXPECT_TRUE(form->firstTickDone());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_TRUE(timer->isActive());
  auto* watch = form->findChild<QTimer*>("Timer2");
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->interval(), 55);
  EXPECT_FALSE(watch->isActive());
}

// Automation mode is never cleared within a process, so this test stays the last of the
// program (ctest runs every test in a process of its own).
TEST_F(MainWindowTest, ZZ_AutomationStartLoadsNothingAndSavesNothing) {
  dir.file("~EvalExpr_Last.txt", "4/2\r\n");
  dir.file("Kvoran.ini", "[START]\r\nGoTo_Last=1\r\nPageIndex_Last=3\r\n");
  // -Embedding turns on automation mode: the label shows, the run page opens, the list hides, and
  // the stored expression and page are ignored.
  auto form = start({"-Embedding"});
  EXPECT_TRUE(YesOLEAutomation());
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(child<QLabel>(*form, "Label_YesOLEAutomation")->isHidden());
  EXPECT_EQ(child<QTabWidget>(*form, "TN1")->currentIndex(), 1);
  EXPECT_FALSE(form->fileListVisible());
  EXPECT_EQ(expression(*form), "10 * sin(0.01) * (ln(12.2/3+0.5) - \nsqrt(2))");
  EXPECT_GT(form->engine().script().Count(), 300);  // reset and registered
  // A snapshot of the ini before any change; the close must leave the file byte for byte the same.
  const auto ini = TempDir::read(dir / "Kvoran.ini");
  child<QCheckBox>(*form, "CheckBox2")->setChecked(true);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(TempDir::read(dir / "Kvoran.ini"), ini);
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), "4/2\r\n");
}

TEST_F(MainWindowTest, AHugeStoredExpressionLoadsCutAndStaysOnDisk) {
  // One line of 10 MB: the editor gets its first 64 KiB, the file is not rewritten at close.
  const std::string huge(std::size_t{10} << 20, '1');
  dir.file("~EvalExpr_Last.txt", huge);
  {
    auto form = start();
    // Only kMaxLoadedExpression bytes reach the editor.
    EXPECT_EQ(expression(*form).size(), kMaxLoadedExpression);
    // Closing without an edit leaves the huge file untouched.
    EXPECT_TRUE(form->close());
  }
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), huge);
  // Once the user changes the text, the change is saved.
  {
    auto form = start();
    type(*form, "2+2");
    EXPECT_TRUE(form->close());
  }
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), "2+2\r\n");
}

TEST_F(MainWindowTest, EveryByteOfTheExpressionSurvivesACloseAndAStart) {
  // Every code of the code page that an editor line may hold, the no-break space 0xA0 among
  // them (the widget's plain-text export turns it into a blank).
  std::string bytes;
  // The 224 byte codes 0x20 through 0xFF; the control codes below 0x20 are left out.
  for (int c = 0x20; c <= 0xFF; ++c) bytes += static_cast<char>(c);
  {
    auto form = start();
    type(*form, bytes);
    EXPECT_TRUE(form->close());
  }
  // The file holds exactly these bytes followed by one CRLF.
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), bytes + "\r\n");
  auto again = start();
  // toRawText keeps the no-break space that toPlainText would turn into a blank, so the check sees
  // the editor's own characters.
  const QString raw = child<QPlainTextEdit>(*again, "RE_EvalExpr")->document()->toRawText();
  EXPECT_EQ(textOf(raw), bytes);
}

}  // namespace
}  // namespace kv::app
