// The help browser and the about box offscreen: opened from the main window as the user opens
// them, acted on while they run modally.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/about_box.h"
#include "app/core/help_index.h"
#include "app/help_browser.h"
#include "app/main_window.h"
#include "engine/editor/memo_widget.h"
#include "library/base/clipboard.h"
#include "library/dialogs/modal.h"
#include "platform/cp1251.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using namespace help_text;
using lib::test::TempDir;

QString qt(std::string_view cp1251Text) {
  const std::u16string utf16 = cp1251::toUtf16(cp1251Text);
  return QString(reinterpret_cast<const QChar*>(utf16.data()),
                 static_cast<qsizetype>(utf16.size()));
}

class HelpWindows : public ::testing::Test {
 protected:
  HelpWindows() {
    std::ofstream(dir.dir() + std::string(kListFile), std::ios::binary)
        << "Get_WordFromString\r\nList_Get_Word\r\nIntToStr\r\n";
    std::ofstream(dir.dir() + std::string(kFuncFile), std::ios::binary)
        << "[Get_WordFromString]\r\nfunction Get_WordFromString(...)\r\n\r\n"
           "[List_Get_Word]\r\nfunction List_Get_Word(...)\r\n\r\n[IntToStr]\r\nfunction "
           "IntToStr(i: Integer): String\r\n";
    form = std::make_unique<TForm1>(TForm1::Options{dir.dir(), {}, shipped.dir()});
    form->showMessage = [](std::string_view) {};
    form->showError = form->showMessage;  // errors are kept with the messages
    lib::clipboard().clear();
    HelpPrompts& prompts = form->helpBrowser().model().prompts();
    prompts.ask = [this](std::string_view text) {
      asked.emplace_back(text);
      return HelpAnswer::No;
    };
    prompts.show = [this](std::string_view text) { shown.emplace_back(text); };
  }
  // Runs the browser's modal part: lets its timer fire, then acts and gives the result.
  void whileOpen(std::function<int(TDlg_ListFunc_Scripts&)> act) {
    TDlg_ListFunc_Scripts& browser = form->helpBrowser();
    browser.runModal = [act, &browser](QDialog& d) {
      d.show();
      // The browser's work starts on its timer's one tick: wait for it, however slow the build.
      auto* timer = browser.findChild<QTimer*>("Timer1");
      EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }, 10000));
      QTest::qWait(20);
      const int result = act(browser);
      d.hide();
      return result;
    };
  }
  QListWidget* list() { return form->helpBrowser().findChild<QListWidget*>("ListFunc"); }
  QPlainTextEdit* description() {
    return form->helpBrowser().findChild<QPlainTextEdit*>("RE_Func");
  }

  TempDir dir;
  TempDir shipped;  // beside the executable
  std::unique_ptr<TForm1> form;
  std::vector<std::string> asked, shown;
};

TEST_F(HelpWindows, CtrlF1SearchesTheEditorsSelection) {
  kv::LineList lines(std::vector<std::string>{"Get_WordFromString"});
  editor::TfsSyntaxMemo* memo = form->findChild<editor::TfsSyntaxMemo*>("fsSyntaxMemo1");
  ASSERT_NE(memo, nullptr);
  memo->SetLines(lines);
  memo->Model().SelectAll();
  int selectedWhenOpen = -2;
  whileOpen([&](TDlg_ListFunc_Scripts& b) {
    selectedWhenOpen = b.model().selectedIndex;
    return int(QDialog::Rejected);
  });
  form->findChild<QAction*>("N_HelpFind")->trigger();
  // The first entry is shown, then the search asks at its one hit, then says it is done.
  EXPECT_EQ(selectedWhenOpen, 0);
  EXPECT_EQ(asked, std::vector<std::string>{std::string(kFound)});
  EXPECT_EQ(shown, std::vector<std::string>{std::string(kListExhausted) + "Get_WordFromString"});
  EXPECT_EQ(form->helpBrowser().windowTitle(), qt(kCaption));
  EXPECT_EQ(form->helpBrowser().size(), QSize(608, 437));
}

TEST_F(HelpWindows, OkAfterAClickInTheDescriptionCopiesItsSelection) {
  whileOpen([&](TDlg_ListFunc_Scripts& b) {
    QPlainTextEdit* text = description();
    text->setFocus();
    QTest::qWait(20);
    QTextCursor c = text->textCursor();
    c.setPosition(1);
    c.setPosition(19, QTextCursor::KeepAnchor);
    text->setTextCursor(c);
    EXPECT_EQ(b.model().ChosenIndex, -1);
    return int(QDialog::Accepted);
  });
  form->findChild<QAction*>("N_HelpList")->trigger();
  EXPECT_EQ(lib::clipboard().text(), "Get_WordFromString");
}

TEST_F(HelpWindows, ADoubleClickClosesWithTheNameOnTheClipboard) {
  whileOpen([&](TDlg_ListFunc_Scripts&) {
    QListWidget* names = list();
    const QRect row = names->visualItemRect(names->item(2));
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(names->viewport(), Qt::LeftButton, {}, row.center());
    QTest::qWait(20);
    return form->helpBrowser().result();
  });
  form->findChild<QToolButton*>("SpeedButton7")->click();
  EXPECT_EQ(lib::clipboard().text(), "IntToStr");
}

TEST_F(HelpWindows, WithoutFilesTheDesignTextsShowAtEveryOpening) {
  std::filesystem::remove(dir.dir() + std::string(kListFile));
  std::filesystem::remove(dir.dir() + std::string(kFuncFile));
  for (int opening = 0; opening < 2; ++opening) {
    QString listText, descriptionText;
    whileOpen([&](TDlg_ListFunc_Scripts&) {
      listText = list()->item(0)->text() + "|" + list()->item(2)->text();
      descriptionText = description()->toPlainText();
      return int(QDialog::Rejected);
    });
    form->ShowHelpBrowser("");
    EXPECT_EQ(listText, qt(kNotFound) + "|" + qt(kListFileLine));
    EXPECT_EQ(descriptionText, qt(kNotFound) + "\n\n" + qt(kFuncFileLine));
  }
}

TEST_F(HelpWindows, HelpFilesTheProgramDirectoryLacksAreReadFromBesideTheExecutable) {
  // The program directory is the user's (KVORAN_PROGRAM_DIR): it holds no help files.
  for (std::string_view name : {kListFile, kFuncFile})
    std::filesystem::rename(dir / std::string(name), shipped / std::string(name));
  QString first, heading;
  whileOpen([&](TDlg_ListFunc_Scripts&) {
    first = list()->item(0)->text();
    heading = description()->textCursor().selectedText();
    return int(QDialog::Rejected);
  });
  form->ShowHelpBrowser("");
  EXPECT_EQ(first, "Get_WordFromString");
  EXPECT_EQ(heading, "[Get_WordFromString]");
  // A file of the program directory's own comes first.
  dir.file(std::string(kListFile), "IntToStr\r\n");
  form->ShowHelpBrowser("");
  EXPECT_EQ(first, "IntToStr");
  EXPECT_EQ(heading, "[IntToStr]");
}

TEST_F(HelpWindows, EachHitShowsBeforeTheQuestionAsksAboutIt) {
  // At each question: the list's selected row, the description's selection and whether the
  // heading lies in the description's visible part.
  struct Seen {
    int row;
    QString selected;
    bool visible;
  };
  std::vector<Seen> seen;
  TDlg_ListFunc_Scripts& browser = form->helpBrowser();
  // A description long enough to scroll: the last entry's heading starts below the view.
  std::string text = "[Get_WordFromString]\r\n";
  for (int i = 0; i < 200; ++i) text += "line\r\n";
  text += "[IntToStr]\r\nfunction IntToStr(i: Integer): String\r\n";
  dir.file(std::string(kFuncFile), text);
  browser.model().prompts().ask = [&](std::string_view) {
    QPlainTextEdit* d = description();
    seen.push_back({list()->currentRow(), d->textCursor().selectedText(),
                    d->viewport()->rect().contains(d->cursorRect())});
    return HelpAnswer::No;
  };
  whileOpen([&](TDlg_ListFunc_Scripts&) { return int(QDialog::Rejected); });
  form->ShowHelpBrowser("Str");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].row, 0);
  EXPECT_EQ(seen[0].selected, "[Get_WordFromString]");
  EXPECT_EQ(seen[1].row, 2);
  EXPECT_EQ(seen[1].selected, "[IntToStr]");
  EXPECT_TRUE(seen[1].visible);
}

TEST_F(HelpWindows, TheAboutBoxShowsTheVersionAndOpensTheAddress) {
  TAboutBox& about = form->aboutBox();
  EXPECT_EQ(about.Version->text(), QString::fromUtf8("Версия 1.00 от 25.01.2007"));
  EXPECT_EQ(about.size(), QSize(249, 275));
  EXPECT_EQ(about.windowTitle(), "About");
  std::string opened;
  about.openAddress = [&opened](std::string_view address) { opened = address; };
  // The box is clicked on its own event loop, as a user would.
  lib::dialogs::ScopedModalHandler live(lib::dialogs::execModal);
  QTimer::singleShot(100, &about, [&about] {
    QTest::mouseClick(about.Label3, Qt::LeftButton);
    about.accept();
  });
  form->findChild<QAction*>("N_About")->trigger();
  EXPECT_EQ(about.Version->text(), "Version 1.58  (19.05.2009)");
  EXPECT_EQ(opened, about.Label3->text().toStdString());
  EXPECT_FALSE(opened.empty());
}

}  // namespace
}  // namespace kv::app
