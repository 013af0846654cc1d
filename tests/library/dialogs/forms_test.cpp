// The viewers' forms without a display: each modal run goes through the hook, whose handler
// finds the controls by name, acts as the user and closes the form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "library/base/clipboard.h"
#include "library/base/user_messages.h"
#include "library/desktop/viewer_texts.h"
#include "library/dialogs/export_dialog.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/qt_viewers.h"
#include "library/dialogs/spin_edit.h"
#include "platform/cp1251_text.h"
#include "tests/support/qt_application.h"
#include "tests/support/temp_dir.h"

namespace kv::lib::dialogs {
namespace {

namespace vt = viewer_text;

template <class T>
T* child(QWidget& form, const char* name) {
  // The name is converted to a QString implicitly, and a missing control is reported with its
  // name.
  T* w = form.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// The Qt viewers, a recording message sink and a handler per form name.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    previousViewers_ = setViewers(&viewers_);
    previousMessages_ = setUserMessages(&messages);
    // The hook's previous handler, like the viewers and the message sink, is saved here and
    // restored in TearDown.
    previousHandler_ = setModalHandler([this](QDialog& d) {
      const auto it = handlers.find(d.objectName().toStdString());
      if (it == handlers.end()) {
        ADD_FAILURE() << "unexpected form " << d.objectName().toStdString();
        return int(QDialog::Rejected);
      }
      ran.push_back(it->first);
      return it->second(d);
    });
  }
  void TearDown() override {
    setViewers(previousViewers_);
    setUserMessages(previousMessages_);
    setModalHandler(previousHandler_);
  }
  std::map<std::string, std::function<int(QDialog&)>> handlers;
  std::vector<std::string> ran;
  RecordingUserMessages messages;

 private:
  QtViewers viewers_;
  Viewers* previousViewers_ = nullptr;
  UserMessages* previousMessages_ = nullptr;
  ModalHandler previousHandler_;
};

// The form's own result when a control closed it, else the default.
int closedWith(QDialog& d, int otherwise = QDialog::Rejected) {
  // A control that closed the form hid it and set a non-zero result, which is returned; a form
  // still visible, or one whose result is 0 (rejected or never set), yields the default. For
  // example, OK gives Accepted, and Esc gives 0 and so Rejected.
  return d.isVisible() || d.result() == 0 ? otherwise : d.result();
}

// What a form shows in a memo is what it reads back, an empty first line included.
TEST(MemoLines, ShownLinesReadBack) {
  using namespace cp1251::literals;
  // An empty first line and an empty middle line are the cases a plain text join and split could
  // lose; the last case uses code-page text.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"one"},
      {"one", "two"},
      {"", "after an empty first line"},
      {"a", "", "c"},
      {std::string("Строка"_cp1251), std::string("вторая"_cp1251)}};
  QPlainTextEdit memo;
  for (const auto& lines : cases) {
    setLines(memo, lines);
    EXPECT_EQ(linesOf(memo), lines) << memo.toPlainText().toStdString();
  }
  setLines(memo, {"", "b"});
  // The leading empty line survives as a newline before b.
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("\nb"));
}

TEST_F(Forms, ListViewerPicksALineAndCopiesTheList) {
  // The second line keeps its spaces in the list, but the chosen value comes back trimmed; the
  // caption is trimmed in the same way.
  LineList list({"one", "  two  ", "three"});
  handlers["TDlgView_List_1"] = [](QDialog& d) {
    EXPECT_EQ(child<QLabel>(d, "LabelHead")->text(), "Head");
    EXPECT_EQ(child<QLabel>(d, "Label_Count")->text(), toQt(vt::kListChoice));
    EXPECT_TRUE(child<QPlainTextEdit>(d, "RE_Buf")->isHidden());
    EXPECT_TRUE(child<QPushButton>(d, "SpeedButton1")->isHidden());
    EXPECT_FALSE(child<QPushButton>(d, "CancelButton")->isHidden());
    auto* lv = child<QListWidget>(d, "ListView");
    EXPECT_EQ(lv->count(), 3);
    EXPECT_EQ(lv->currentRow(), 2) << "the default line";
    child<QToolButton>(d, "SpeedButton2")->click();
    // The copy ends every line with CR LF, the last line included, and leaves the hidden memo
    // empty.
    EXPECT_EQ(clipboard().text(), "one\r\n  two  \r\nthree\r\n");
    EXPECT_TRUE(child<QPlainTextEdit>(d, "RE_Buf")->toPlainText().isEmpty());
    lv->setCurrentRow(1);
    child<QPushButton>(d, "OKButton")->click();
    return closedWith(d);
  };
  std::string sel;
  // The 2 is the line selected on opening, and OK returns 1.
  EXPECT_EQ(Sel_from_List(" Head ", &list, 2, sel), 1);
  EXPECT_EQ(sel, "two");

  handlers["TDlgView_List_1"] = [](QDialog& d) {
    // The plain viewer selects no line, hides Cancel and shows the line count instead of the
    // choice prompt.
    EXPECT_EQ(child<QListWidget>(d, "ListView")->currentRow(), -1);
    EXPECT_TRUE(child<QPushButton>(d, "CancelButton")->isHidden());
    EXPECT_EQ(child<QLabel>(d, "Label_Count")->text(),
              toQt(std::string(vt::kListCountPrefix) + "3"));
    QTest::keyClick(&d, Qt::Key_Escape);
    return closedWith(d);
  };
  // Esc rejects, so closedWith yields Rejected and List_View returns false.
  EXPECT_FALSE(List_View("h", &list)) << "Esc closes as Cancel";
}

TEST_F(Forms, TextViewerControlsAndEditMode) {
  LineList text({"line"});
  handlers["TDlg_TextView"] = [](QDialog& d) {
    // The file, font, colour, open and save dialogs are found as children by name, as are the
    // buttons.
    for (const char* name :
         {"Label_Head", "RE_Text", "OKBtn", "CancelBtn", "CB_Edition", "SpeedButton1",
          "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5", "SpeedButton6",
          "SpeedButton7", "CB_YesWordWrap", "RG_Scroll", "FD", "CD", "OD", "SD"})
      EXPECT_NE(d.findChild<QObject*>(name), nullptr) << name;
    auto* re = child<QPlainTextEdit>(d, "RE_Text");
    auto* edition = child<QCheckBox>(d, "CB_Edition");
    EXPECT_TRUE(re->isReadOnly());
    EXPECT_TRUE(child<QPushButton>(d, "CancelBtn")->isHidden());
    EXPECT_FALSE(child<QToolButton>(d, "SpeedButton1")->isEnabled());
    EXPECT_EQ(child<QToolButton>(d, "SpeedButton3")->toolTip(), toQt(vt::kHintFromFile));
    // Turning on edit mode makes the memo writable, shows Cancel, enables loading from file and
    // stops OK from being the default; turning it off makes the memo read-only again.
    edition->click();
    EXPECT_FALSE(re->isReadOnly());
    EXPECT_FALSE(child<QPushButton>(d, "CancelBtn")->isHidden());
    EXPECT_TRUE(child<QToolButton>(d, "SpeedButton3")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d, "OKBtn")->isDefault());
    edition->click();
    EXPECT_TRUE(re->isReadOnly());
    // Scroll bars and word wrap.
    child<QRadioButton>(d, "RG_Scroll_1")->click();
    EXPECT_EQ(re->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(re->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    child<QRadioButton>(d, "RG_Scroll_3")->click();
    EXPECT_EQ(re->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    child<QCheckBox>(d, "CB_YesWordWrap")->click();
    EXPECT_EQ(re->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(Text_View("Cap", "Head", &text, nullptr));
}

TEST_F(Forms, EnterClosesWithOkOrTypesALineBreak) {
  // OK the default: Enter in the text closes with OK.
  handlers["TDlg_TextView"] = [](QDialog& d) {
    // With OK as the default, Return in the memo closes the form with Accepted.
    QTest::keyClick(child<QPlainTextEdit>(d, "RE_Text"), Qt::Key_Return);
    return closedWith(d);
  };
  LineList text({"a"});
  EXPECT_TRUE(Text_View("", "", &text, nullptr));

  // OK not the default: Enter types a line break, the form stays.
  bool stayedOpen = false;
  handlers["TDlg_TextView"] = [&](QDialog& d) {
    auto* re = child<QPlainTextEdit>(d, "RE_Text");
    re->moveCursor(QTextCursor::End);
    QTest::keyClicks(re, "x");
    QTest::keyClick(re, Qt::Key_Return);
    QTest::keyClicks(re, "y");
    // A result still 0 means Return did not close the form.
    stayedOpen = d.result() == 0;
    return int(QDialog::Accepted);
  };
  // Edit mode, OK not the default and returned text: the typed x and line break turn the one line
  // a into two lines, ax and y.
  LineList options({"YesEdit_Checked=1", "Not_OKBtn_Default=1", "YesReturn_Text=1"});
  EXPECT_TRUE(Text_View("", "", &text, &options));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(text.lines(), (std::vector<std::string>{"ax", "y"}));
}

TEST_F(Forms, TextViewerLoadsRegularFilesOnly) {
  test::TempDir dir;
  const std::string good = dir.file("good.txt", "1\r\n2\r\n");
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The open dialog handler takes one path from the front of this list each time, so the three
  // loads try the FIFO, then the folder, then the regular file.
  std::vector<std::string> picks{fifo, dir.dir(), good};
  handlers["OD"] = [&](QDialog& d) {
    auto& fd = static_cast<QFileDialog&>(d);
    fd.selectFile(QString::fromStdString(picks.front()));
    picks.erase(picks.begin());
    return int(QDialog::Accepted);
  };
  handlers["TDlg_TextView"] = [&](QDialog& d) {
    auto* load = child<QToolButton>(d, "SpeedButton3");
    load->click();  // the FIFO: an error, no block
    load->click();  // the folder: an error
    EXPECT_EQ(child<QPlainTextEdit>(d, "RE_Text")->toPlainText(), "kept");
    load->click();
    // The file's CR LF line ends become plain newlines, and the final line end adds no empty line.
    EXPECT_EQ(child<QPlainTextEdit>(d, "RE_Text")->toPlainText(), "1\n2");
    return int(QDialog::Accepted);
  };
  LineList text({"kept"});
  LineList options({"YesEdit_Checked=1", "YesReturn_Text=1"});
  EXPECT_TRUE(Text_View("", "", &text, &options));
  // One error message for the FIFO and one for the folder.
  EXPECT_EQ(messages.log.size(), 2u);
  EXPECT_EQ(text.lines(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(Forms, TextViewerClipboardAndSaving) {
  test::TempDir dir;
  const std::string saved = dir / "saved.txt";
  // The save, font and colour dialogs are answered here, each with one fixed choice that the
  // checks below look for.
  handlers["SD"] = [&](QDialog& d) {
    static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(saved));
    return int(QDialog::Accepted);
  };
  handlers["FD"] = [](QDialog& d) {
    QFont f("Monospace", 15);
    static_cast<QFontDialog&>(d).setCurrentFont(f);
    return int(QDialog::Accepted);
  };
  handlers["CD"] = [](QDialog& d) {
    static_cast<QColorDialog&>(d).setCurrentColor(Qt::red);
    return int(QDialog::Accepted);
  };
  handlers["TDlg_TextView"] = [&](QDialog& d) {
    auto* re = child<QPlainTextEdit>(d, "RE_Text");
    clipboard().setText("c1\r\nc2");
    child<QToolButton>(d, "SpeedButton2")->click();
    // Pasting turns CR LF into plain newlines in the memo.
    EXPECT_EQ(re->toPlainText(), "c1\nc2");
    re->selectAll();
    // Copying the selection puts CR LF after every line and clears the selection.
    child<QToolButton>(d, "SpeedButton5")->click();
    EXPECT_EQ(clipboard().text(), "c1\r\nc2\r\n");
    EXPECT_FALSE(re->textCursor().hasSelection());
    // Saving writes the memo to the file picked in the save dialog; the file is checked after the
    // run.
    child<QToolButton>(d, "SpeedButton6")->click();
    child<QToolButton>(d, "SpeedButton4")->click();
    EXPECT_EQ(re->font().pointSize(), 15);
    child<QToolButton>(d, "SpeedButton7")->click();
    EXPECT_EQ(re->palette().color(QPalette::Base), QColor(Qt::red));
    // The clear button empties the memo.
    child<QToolButton>(d, "SpeedButton1")->click();
    EXPECT_TRUE(re->toPlainText().isEmpty());
    return int(QDialog::Accepted);
  };
  LineList text({"t"});
  LineList options({"YesEdit_Checked=1"});
  EXPECT_TRUE(Text_View("", "", &text, &options));
  EXPECT_EQ(readFileBytes(saved), "c1\r\nc2\r\n");
  // The saved path is recorded in the options under SaveToFile.
  EXPECT_EQ(options.value("SaveToFile"), saved);
  EXPECT_EQ(text.lines(), std::vector<std::string>{"t"}) << "no YesReturn_Text";
}

StringGrid sample() {
  // setCell takes the column first and then the row; the third column's header is empty.
  StringGrid g;
  g.setColCount(3);
  g.setRowCount(3);
  const char* cells[3][3] = {{"No", "Name", ""}, {"1", "a", "x"}, {"2", "b", "y"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) g.setCell(c, r, cells[r][c]);
  return g;
}

TEST_F(Forms, GridViewerCommands) {
  StringGrid sg = sample();
  std::vector<QString> recordLines;
  handlers["TDlgView_List_1"] = [&](QDialog& d) {
    auto* lv = child<QListWidget>(d, "ListView");
    for (int i = 0; i < lv->count(); ++i) recordLines.push_back(lv->item(i)->text());
    EXPECT_EQ(child<QLabel>(d, "LabelHead")->text(), toQt(vt::kRecordHead));
    return int(QDialog::Accepted);
  };
  handlers["TDlgView_StringGrid_0"] = [&](QDialog& d) {
    for (const char* name : {"Label_Head", "OKBtn", "CancelBtn", "Memo_1", "Memo_2", "StringGrid",
                             "Label_CountRec", "CB_Yes_COL_DispW", "SE_COL_DispW", "Label1",
                             "N_AutoFormat", "N_FixedWidth", "N_Interactive", "N_Record"})
      EXPECT_NE(d.findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(child<QLabel>(d, "Label_CountRec")->text(),
              toQt(std::string(vt::kGridCountPrefix) + "3"));
    EXPECT_TRUE(child<QPushButton>(d, "CancelBtn")->isHidden());
    auto* grid = child<QTableWidget>(d, "StringGrid");
    EXPECT_EQ(grid->item(1, 1)->text(), "a");
    auto* spin = child<SpinEdit>(d, "SE_COL_DispW");
    EXPECT_EQ(spin->text(), "30");
    // The column width spin starts at 30 and one step raises it to 31.
    spin->step(1);
    EXPECT_EQ(spin->text(), "31");

    // A width that is not a number makes the fixed-width command report an error instead of
    // applying it.
    spin->setText("abc");
    child<QAction>(d, "N_FixedWidth")->trigger();
    EXPECT_EQ(messages.log.size(), 1u);
    spin->setText("1");
    child<QCheckBox>(d, "CB_Yes_COL_DispW")->click();
    // With the width set to 1 and the box checked, data column 1 is as wide as two letters in the
    // grid font, while column 0 stays at 64.
    const int twoLetters = textMeasurer().textWidth(GridFont(), "aa");
    EXPECT_EQ(grid->columnWidth(1), twoLetters);
    EXPECT_EQ(grid->columnWidth(0), 64) << "the fixed column keeps its width";

    // With no current cell, the record command reports that no row is selected; with row 2 it
    // opens the list viewer on that row.
    grid->setCurrentCell(-1, -1);
    child<QAction>(d, "N_Record")->trigger();
    EXPECT_EQ(messages.log.size(), 2u);
    grid->setCurrentCell(2, 1);
    child<QAction>(d, "N_Record")->trigger();
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(StringGrid_View("Cap", "Head", &sg));
  ASSERT_EQ(messages.log.size(), 2u);
  EXPECT_EQ(messages.log[0].text, vt::kBadColumnWidth);
  EXPECT_EQ(messages.log[1].text, vt::kNoRowSelected);
  // The record shows each header in upper case with the row's value, and the empty third header
  // becomes COL_2.
  EXPECT_EQ(recordLines, (std::vector<QString>{"NO=2", "NAME=b", "COL_2=y"}));
  // The record list opens from within the grid form, so it runs second.
  EXPECT_EQ(ran, (std::vector<std::string>{"TDlgView_StringGrid_0", "TDlgView_List_1"}));
}

TEST_F(Forms, ExportFromTheGridViewerKeepsItsChoices) {
  test::TempDir dir;
  const std::string file = dir / "out.xml";
  StringGrid sg = sample();
  int exports = 0;
  handlers["TExportDialog"] = [&](QDialog& d) {
    ++exports;
    auto* format = child<QComboBox>(d, "CB_Format");
    if (exports == 1) {
      // On the first export, the text of the grid's first memo arrives as the header; the second
      // export finds the format and file chosen the first time.
      EXPECT_EQ(child<QPlainTextEdit>(d, "Memo_Header")->toPlainText(), "before");
      format->setCurrentIndex(static_cast<int>(ExportFormat::Xml));
      child<QLineEdit>(d, "E_FileName")->setText(QString::fromStdString(file));
    } else {
      EXPECT_EQ(format->currentIndex(), static_cast<int>(ExportFormat::Xml)) << "kept";
      EXPECT_EQ(child<QLineEdit>(d, "E_FileName")->text().toStdString(), file);
    }
    child<QPushButton>(d, "OKBtn")->click();
    return closedWith(d);
  };
  handlers["TDlgView_StringGrid_0"] = [&](QDialog& d) {
    child<QPlainTextEdit>(d, "Memo_1")->setPlainText("before");
    child<QAction>(d, "N_Interactive")->trigger();
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(StringGrid_View("", "", &sg));
  const auto written = readFileBytes(file);
  ASSERT_TRUE(written);
  // The header text is written into the XML output.
  EXPECT_NE(written->find("<header>before</header>"), std::string::npos);

  // The second export asks before replacing; No leaves the file and the dialog open.
  writeFileBytes(file, "old");
  // The file now exists, so the export asks before replacing it; the queued No keeps the old
  // contents, and the only message logged is that question.
  messages.answers = {Answer::No};
  EXPECT_TRUE(StringGrid_View("", "", &sg));
  EXPECT_EQ(readFileBytes(file), "old");
  ASSERT_EQ(messages.log.size(), 1u);
  EXPECT_EQ(messages.log[0].text, vt::kExportReplace);
}

TEST_F(Forms, TheProposedFileSelectsItsFormat) {
  struct Case {
    const char* proposed;
    ExportFormat format;
    const char* shown;
  };
  // The last export was XML to "last.xml".
  const Case cases[] = {
      {"x.xlsx", ExportFormat::Xlsx, "x.xlsx"},
      {"/d/R.XLSX", ExportFormat::Xlsx, "/d/R.XLSX"},
      {"x.htm", ExportFormat::Html, "x.htm"},  // any pattern of the format
      {"x.csv", ExportFormat::Csv, "x.csv"},
      {"x.dat", ExportFormat::Xml, "x.xml"},  // no format of ours: the last one stays
      {"x", ExportFormat::Xml, "x.xml"},
      {"d.sql/x", ExportFormat::Xml, "d.sql/x.xml"},  // a dot in a folder is no extension
      {"", ExportFormat::Xml, "last.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    // The last choices are kept per owner name, and each case resets them to XML and last.xml
    // before the dialog is built.
    ExportChoices& last = exportChoices("proposed");
    last.format = ExportFormat::Xml;
    last.fileName = "last.xml";
    ExportRequest request;
    request.owner = "proposed";
    request.fileName = c.proposed;
    TExportDialog d(request);
    // A known extension chooses its format; anything else keeps the last format and appends its
    // extension, and an empty name shows the last file.
    EXPECT_EQ(child<QComboBox>(d, "CB_Format")->currentIndex(), static_cast<int>(c.format));
    EXPECT_EQ(child<QLineEdit>(d, "E_FileName")->text().toStdString(), c.shown);
    EXPECT_EQ(d.options().format, c.format);
  }
  // Another format chosen in the dialog renames the file as before.
  ExportRequest request;
  request.owner = "proposed";
  request.fileName = "x.htm";
  TExportDialog d(request);
  // Switching to SQL replaces the htm extension, so x.htm becomes x.sql.
  child<QComboBox>(d, "CB_Format")->setCurrentIndex(static_cast<int>(ExportFormat::Sql));
  EXPECT_EQ(child<QLineEdit>(d, "E_FileName")->text().toStdString(), "x.sql");
}

TEST_F(Forms, ModelTableSourceKeepsTheKinds) {
  QTableWidget table(1, 4);
  table.setHorizontalHeaderLabels({"N", "D", "T", ""});
  auto set = [&](int c, const QVariant& v) {
    auto* item = new QTableWidgetItem;
    item->setData(Qt::EditRole, v);
    table.setItem(0, c, item);
  };
  set(0, 2.5);
  set(1, QDate(2026, 12, 15));
  set(2, QString::fromUtf8("\xD0\xAF"));
  const ModelTableSource source(*table.model());
  // The empty fourth header becomes COL_3.
  EXPECT_EQ(source.columnName(3), "COL_3");
  EXPECT_EQ(exportText(source.value(0, 0)), "2.5");
  // A number exports as 2.5 and a date as day.month.year with dots.
  EXPECT_EQ(exportText(source.value(0, 1)), "15.12.2026");
  // A two-byte UTF-8 text comes back as a single byte, so text values leave in a single-byte
  // encoding.
  EXPECT_EQ(source.value(0, 2).text, "\xDF");
  // A cell with no item reads as Null.
  EXPECT_EQ(source.value(0, 3).kind, ExportValue::Kind::Null);
}

}  // namespace
}  // namespace kv::lib::dialogs
