// The database forms without a display, on the fixture's database: each modal run goes
// through the hook, whose handler acts on the live form by object name and closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "db_fixture.h"
#include "library/base/clipboard.h"
#include "library/db/db_dialogs.h"
#include "library/dialogs/db_forms.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/spin_edit.h"
#include "platform/cp1251.h"
#include "tests/support/qt_application.h"

namespace kv::lib::test {
namespace {

using kv::fromQt;
using kv::toQt;

// The forms' texts, once passed through fromQt, are compared as cp1251, so UTF-8 literals are
// converted first.
std::string cp(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

template <class T>
T* child(QWidget& form, const char* name) {
  // A missing widget records a non-fatal failure that names it, and null is still returned.
  T* w = form.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}
std::vector<std::string> listLines(QListWidget* l) {
  std::vector<std::string> v;
  for (int i = 0; i < l->count(); ++i) v.push_back(fromQt(l->item(i)->text()));
  return v;
}

class Forms : public Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    // If the database setup skipped or failed fatally, no handler or dialogs are installed.
    if (IsSkipped() || HasFatalFailure()) return;
    // Every modal run is logged by object name in ran; a form without a handler is accepted
    // without any interaction.
    previous_ = dialogs::setModalHandler([this](QDialog& d) {
      const std::string name = d.objectName().toStdString();
      ran.push_back(name);
      const auto it = handlers.find(name);
      if (it == handlers.end()) return int(QDialog::Accepted);
      return it->second(d);
    });
    forms_ = std::make_unique<dialogs::QtDatabaseDialogs>();
    // Routes Query_View and DB_Table_Edit to the Qt forms.
    setDatabaseDialogs(forms_.get());
  }
  void TearDown() override {
    // Unregisters the dialogs before destroying them, the reverse of SetUp.
    setDatabaseDialogs(nullptr);
    forms_.reset();
    dialogs::setModalHandler(previous_);
    Database::TearDown();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> v;
    for (const auto& e : messages_.log) v.push_back(e.text);
    return v;
  }
  std::map<std::string, std::function<int(QDialog&)>> handlers;
  std::vector<std::string> ran;
  std::unique_ptr<dialogs::QtDatabaseDialogs> forms_;
  dialogs::ModalHandler previous_;
};

TEST_F(Forms, AQueryWithTwoParametersIsEditedAndRefreshed) {
  db::Query q;
  q.DatabaseName = "TEST";
  q.SQL.assignLines({"SELECT ID, B FROM T", "WHERE A = :a AND ID > :lo ORDER BY ID"});
  q.params().set("a", "10");
  q.params().set("lo", "0");
  // Opened with a = 10 and lo = 0, the query returns only row ID 1.
  q.open();
  // Reached through editParams below: after the text edit only :a remains, so the grid has one
  // row, and 20 is typed into it.
  handlers["Dlg_Input_In_List"] = [](QDialog& d) {
    auto* grid = child<QTableWidget>(d, "SG_Info");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(fromQt(grid->item(0, 0)->text()), "a");
    grid->item(0, 1)->setText("20");
    return int(QDialog::Accepted);
  };
  handlers["DlgView_Query_1"] = [&](QDialog& d) {
    auto& v = static_cast<dialogs::TDlgView_Query_1&>(d);
    auto* params = child<QListWidget>(d, "ListBox_Params");
    // The test expects the initial list to show both parameters with blank values, even though 10
    // and 0 were set.
    EXPECT_EQ(listLines(params), (std::vector<std::string>{"a= ", "lo= "}));
    EXPECT_EQ(fromQt(child<QLabel>(d, "Label_CountRec")->text()), cp("Кол-во строк = 1"));
    auto* sql = child<QPlainTextEdit>(d, "RE_SQL");
    EXPECT_TRUE(sql->isReadOnly());
    v.unlockSql();
    EXPECT_FALSE(sql->isReadOnly());
    sql->setPlainText("SELECT ID, B FROM T\n/* the rows of one A */\nWHERE A = :a ORDER BY ID");
    v.editParams();
    EXPECT_EQ(listLines(params), (std::vector<std::string>{"a=20"}));
    // With A = 20, rows 2 and 3 match, so the count label and the grid both show 2.
    v.refresh();
    EXPECT_EQ(fromQt(child<QLabel>(d, "Label_CountRec")->text()), cp("Кол-во строк = 2"));
    EXPECT_EQ(child<QTableView>(d, "DBGrid1")->model()->rowCount(), 2);
    // A parameter the text gains shows blank; the typed value stays.
    sql->setPlainText("SELECT ID FROM T WHERE A = :a AND B <> :b");
    v.refreshParams();
    EXPECT_EQ(listLines(params), (std::vector<std::string>{"a=20", "b= "}));
    // Restores a single-parameter text but without refresh, so the final q.SQL checked below is
    // the text refresh last ran minus its comment line.
    sql->setPlainText("SELECT ID, B FROM T WHERE A = :a ORDER BY ID");
    v.refreshParams();
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(Query_View(" Head ", &q));
  EXPECT_TRUE(q.active());
  EXPECT_EQ(q.recordCount(), 2);
  EXPECT_EQ(q.SQL.lines(),
            (std::vector<std::string>{"SELECT ID, B FROM T", "WHERE A = :a ORDER BY ID"}));
  ASSERT_EQ(q.params().count(), 1);
  EXPECT_EQ(q.params()[0].value, "20");
  // The streamed message is evaluated only when the check fails, which means the vector is not
  // empty.
  EXPECT_TRUE(messages().empty()) << messages()[0];
}

// Column widths, the field-list viewers, and the messages raised when the data set is closed.
TEST_F(Forms, ColumnSettingsFieldListsAndAClosedDataSet) {
  exec("DROP TABLE IF EXISTS M");
  exec("CREATE TABLE M (NAME VARCHAR(30), ID INTEGER, NOTE TEXT)");
  exec("INSERT INTO M VALUES ('Ivanov', 1, 'long note')");
  db::Query q;
  q.DatabaseName = "TEST";
  q.SQL.add("SELECT NAME, ID, NOTE FROM M");
  q.open();
  handlers["DlgView_Query_1"] = [&](QDialog& d) {
    auto& v = static_cast<dialogs::TDlgView_Query_1&>(d);
    auto* check = child<QCheckBox>(d, "CB_Yes_COL_DispW");
    auto* spin = child<dialogs::SpinEdit>(d, "SE_COL_DispW");
    check->setChecked(true);
    // Text that is not a number leaves the width at 30 and DisplayWidth at 0.
    spin->setText("x");
    v.ApplyColumnSettings();
    EXPECT_EQ(v.MaxColDispWidth, 30);
    EXPECT_EQ(q.field(0)->DisplayWidth, 0);
    // 1 is raised to 2, which becomes both the spin text and the width applied to every field.
    spin->setText("1");
    v.ApplyColumnSettings();
    EXPECT_EQ(fromQt(spin->text()), "2");
    EXPECT_EQ(v.MaxColDispWidth, 2);
    for (int i = 0; i < q.fieldCount(); ++i) EXPECT_EQ(displayWidthOf(q, *q.field(i)), 2);
    spin->setText("x");
    v.ApplyColumnSettings();
    EXPECT_EQ(v.MaxColDispWidth, 2);
    v.showFieldNames(true);
    v.showFieldNames(false);
    // Expects NAME and ID but not NOTE, the TEXT column.
    v.showCurrentValues();
    // After close, showFieldNames and exportDialog each produce the "not open" message and add no
    // viewer record, hence three records and two messages.
    q.close();
    v.showFieldNames(true);
    v.exportDialog();
    return int(QDialog::Rejected);
  };
  // A rejected form makes Query_View return false.
  EXPECT_FALSE(Query_View("", &q));
  ASSERT_EQ(viewers_.log.size(), 3u);
  EXPECT_EQ(viewers_.log[0].lines,
            (std::vector<std::string>{"NAME=STRING[30]", "ID=INTEGER", "NOTE=MEMO"}));
  EXPECT_EQ(viewers_.log[1].lines, (std::vector<std::string>{"NAME", "ID", "NOTE"}));
  EXPECT_EQ(viewers_.log[2].lines, (std::vector<std::string>{"NAME=Ivanov", "ID=1"}));
  EXPECT_EQ(messages(),
            (std::vector<std::string>{cp("Набор данных не открыт"), cp("Набор данных не открыт")}));
}

TEST_F(Forms, TheViewerWithoutAQueryAndWithoutForms) {
  // With no query, the form still runs once and the call returns false.
  EXPECT_FALSE(Query_View("x", nullptr));
  EXPECT_EQ(ran, std::vector<std::string>{"DlgView_Query_1"});
  // A query freed while the form is up leaves commands that do nothing.
  auto q = std::make_unique<db::Query>();
  q->DatabaseName = "TEST";
  q->SQL.add("SELECT ID FROM T");
  q->open();
  handlers["DlgView_Query_1"] = [&](QDialog& d) {
    // Frees the query while the form is up; refresh must then do nothing.
    q.reset();
    static_cast<dialogs::TDlgView_Query_1&>(d).refresh();
    return int(QDialog::Accepted);
  };
  EXPECT_FALSE(Query_View("x", q.get()));
  // Without registered dialogs, neither call runs a form, so ran stays at two.
  setDatabaseDialogs(nullptr);
  EXPECT_FALSE(Query_View("x", nullptr));
  EXPECT_FALSE(DB_Table_Edit("x", "TEST", "T", "", ""));
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Forms, TheTableEditorFiltersOrdersAndEditsAMemo) {
  // A blank table name returns false before any form opens.
  EXPECT_FALSE(DB_Table_Edit("Head", "TEST", "  ", "", ""));
  EXPECT_TRUE(ran.empty());
  std::vector<std::string> shown;
  handlers["Dlg_EditMemo"] = [](QDialog& d) {
    auto* info = child<QPlainTextEdit>(d, "INFO");
    EXPECT_EQ(fromQt(info->toPlainText()), "z");
    EXPECT_EQ(fromQt(d.windowTitle()), cp("Содержание MEMO-поля"));
    info->setPlainText("new note");
    // Esc counts as OK.
    QTest::keyClick(&d, Qt::Key_Escape);
    // After the Esc key the dialog's own result is returned, and the memo text is then saved to
    // row ID 3.
    return d.result();
  };
  handlers["DlgEdit_Table_2"] = [&](QDialog& d) {
    auto& t = static_cast<dialogs::TDlgEdit_Table_2&>(d);
    auto* grid = child<QTableView>(d, "DBGrid1");
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
      shown.push_back(fromQt(m->data(m->index(r, 2)).toString()));
    // The memo of the third row (C), then an integer column (A).
    grid->setCurrentIndex(m->index(2, 3));
    // Row 2 ordered by B is Sidorov, whose C holds 'z'.
    t.editMemo();
    grid->setCurrentIndex(m->index(0, 1));
    // Column 1 is A, an integer, so the "not a MEMO field" message is produced instead of an
    // editor.
    t.editMemo();
    return int(QDialog::Accepted);
  };
  // The filter matches all three rows, and ordering by B puts the names in order in column 2.
  EXPECT_TRUE(DB_Table_Edit("Head", "TEST", "T", "B", "A=20 OR ID=1"));
  EXPECT_EQ(shown, (std::vector<std::string>{"Ivanov", "Petrov", "Sidorov"}));
  EXPECT_EQ(value("SELECT C FROM T WHERE ID = 3"), "new note");
  EXPECT_EQ(messages(), std::vector<std::string>{cp("Это - не MEMO-поле ...")});
  EXPECT_EQ(ran, (std::vector<std::string>{"DlgEdit_Table_2", "Dlg_EditMemo"}));
  ran.clear();
  shown.clear();
  handlers["DlgEdit_Table_2"] = [&](QDialog& d) {
    const QAbstractItemModel* m = child<QTableView>(d, "DBGrid1")->model();
    for (int r = 0; r < m->rowCount(); ++r)
      shown.push_back(fromQt(m->data(m->index(r, 0)).toString()));
    return int(QDialog::Rejected);
  };
  // Filtered to A = 20 and ordered by ID, leaving IDs 2 and 3; a rejected editor returns false.
  EXPECT_FALSE(DB_Table_Edit("", "TEST", "T", "ID", "A = 20"));
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "3"}));
}

TEST_F(Forms, ARefusedValueKeepsTheRecordInEdit) {
  exec("DROP TABLE IF EXISTS K");
  exec("CREATE TABLE K (ID INTEGER PRIMARY KEY, N INTEGER CHECK (N < 100))");
  exec("INSERT INTO K VALUES (1, 5)");
  handlers["DlgEdit_Table_2"] = [&](QDialog& d) {
    auto& t = static_cast<dialogs::TDlgEdit_Table_2&>(d);
    QAbstractItemModel* m = child<QTableView>(d, "DBGrid1")->model();
    // 500 breaks the CHECK: setData fails, one message is produced, and the record stays in dsEdit
    // showing 500.
    EXPECT_FALSE(m->setData(m->index(0, 1), "500", Qt::EditRole));
    EXPECT_EQ(t.table().state(), db::DataSetState::dsEdit);
    EXPECT_EQ(fromQt(m->data(m->index(0, 1)).toString()), "500");
    // 50 passes the check and is what the table holds afterwards.
    EXPECT_TRUE(m->setData(m->index(0, 1), "50", Qt::EditRole));
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(DB_Table_Edit("", "TEST", "K", "", ""));
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(value("SELECT N FROM K"), "50");
}

TEST_F(Forms, TheMemoEditorAndItsClipboardButtons) {
  dialogs::TDlg_EditMemo& memo = forms_->memoEditor();
  handlers["Dlg_EditMemo"] = [](QDialog&) { return int(QDialog::Rejected); };
  // On rejection the editor returns false and its text is empty rather than the text passed in.
  EXPECT_FALSE(memo.Execute("text", true));
  EXPECT_EQ(memo.text(), "");
  handlers["Dlg_EditMemo"] = [](QDialog& d) {
    EXPECT_FALSE(child<QWidget>(d, "SpeedButton2")->isEnabled());
    return int(QDialog::Accepted);
  };
  // With true as the second argument, SpeedButton2 is disabled.
  EXPECT_TRUE(memo.Execute("text", true));
  EXPECT_EQ(memo.text(), "text");

  // Copy puts the lines on the clipboard; paste takes its text of any size as one line, and
  // an empty clipboard says so.
  MemoryClipboard board;
  setClipboard(&board);
  const std::string big(200000, 'q');
  handlers["Dlg_EditMemo"] = [&](QDialog& d) {
    auto& m = static_cast<dialogs::TDlg_EditMemo&>(d);
    m.copyToClipboard();
    // Copy ends every line with CRLF, including the last.
    EXPECT_EQ(board.text(), "one\r\ntwo\r\n");
    // A whitespace-only clipboard counts as empty: the message appears and the text stays as it
    // was.
    board.setText("  ");
    m.pasteFromClipboard();
    EXPECT_EQ(m.text(), "one\ntwo");
    // The text is trimmed and its line breaks collapse into single spaces, giving "a b " plus the
    // 200000 characters.
    board.setText(" a\r\n\r\nb " + big);
    m.pasteFromClipboard();
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(memo.Execute("one\ntwo", false));
  EXPECT_EQ(memo.text(), "a b " + big);
  EXPECT_EQ(messages(), std::vector<std::string>{cp("Clipboard пуст ...")});
  setClipboard(nullptr);
}

TEST_F(Forms, InputInListFillsRowsAndKeepsNamedValues) {
  dialogs::TDlg_Input_In_List form;
  // The test expects the grid rows to be: the empty line skipped, " a = 1" as a with no value, c
  // as 3, "=x" as a name, and C showing 3.
  LineList list({"", " a = 1", "b", "c=3", "=x", "C=9"});
  std::vector<std::pair<std::string, std::string>> rows;
  handlers["Dlg_Input_In_List"] = [&](QDialog& d) {
    auto* grid = child<QTableWidget>(d, "SG_Info");
    for (int r = 0; r < grid->rowCount(); ++r)
      rows.emplace_back(fromQt(grid->item(r, 0)->text()), fromQt(grid->item(r, 1)->text()));
    EXPECT_EQ(fromQt(child<QLabel>(d, "Label_Head")->text()), "Head");
    EXPECT_EQ(fromQt(d.windowTitle()), "Caption");
    // Row 1 is b, set to " 2 ", and row 2 is c, emptied.
    grid->item(1, 1)->setText(" 2 ");
    grid->item(2, 1)->setText("");
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(dialogs::InputInList(form, " Caption ", " Head ", "", &list));
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                      {"a", ""}, {"b", ""}, {"c", "3"}, {"=x", ""}, {"C", "3"}}));
  // The empty values disappear.
  EXPECT_EQ(list.lines(), (std::vector<std::string>{"b=2", "C=3"}));
  EXPECT_EQ(form.SG_Info->rowCount(), 1);
  LineList empty;
  // An empty list and a null list both return false without a form, so ran holds only the first
  // run.
  EXPECT_FALSE(dialogs::InputInList(form, "", "", "", &empty));
  EXPECT_FALSE(dialogs::InputInList(form, "", "", "", nullptr));
  EXPECT_EQ(ran.size(), 1u);
}

}  // namespace
}  // namespace kv::lib::test

namespace kv::lib::test {
namespace {

// Pictures of the forms as they open, for a look at their layout: run with KV_SCREENSHOT_DIR
// set (under a display, or offscreen).
TEST_F(Forms, Screenshots) {
  const char* dir = std::getenv("KV_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  const auto shoot = [&](QDialog& d, const std::string& name) {
    d.show();
    // Processing events lets the shown form lay out and paint before it is grabbed.
    QApplication::processEvents();
    d.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    d.hide();
  };
  db::Query q;
  q.DatabaseName = "TEST";
  q.SQL.assignLines({"SELECT ID, A, B, C, D FROM T", "WHERE A >= :lo ORDER BY ID"});
  q.params().set("lo", "0");
  q.open();
  handlers["DlgView_Query_1"] = [&](QDialog& d) {
    auto* grid = child<QTableView>(d, "DBGrid1");
    grid->setCurrentIndex(grid->model()->index(1, 2));
    shoot(d, "query_viewer_data");
    // Tab 1 of TN1 is the SQL page.
    child<QTabWidget>(d, "TN1")->setCurrentIndex(1);
    shoot(d, "query_viewer_sql");
    return int(QDialog::Accepted);
  };
  Query_View(cp("Сотрудники отдела"), &q);
  handlers["Dlg_EditMemo"] = [&](QDialog& d) {
    shoot(d, "memo_editor");
    return int(QDialog::Rejected);
  };
  handlers["DlgEdit_Table_2"] = [&](QDialog& d) {
    shoot(d, "table_editor");
    auto* grid = child<QTableView>(d, "DBGrid1");
    grid->setCurrentIndex(grid->model()->index(0, 3));
    // Opens the memo editor from the table editor, so the memo handler takes its shot while the
    // table editor is still up.
    static_cast<dialogs::TDlgEdit_Table_2&>(d).editMemo();
    return int(QDialog::Rejected);
  };
  DB_Table_Edit(cp("Таблица T"), "TEST", "T", "B", "");
}

}  // namespace
}  // namespace kv::lib::test
