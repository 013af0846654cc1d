// The import settings dialog offscreen, driven through the modal hook by its controls' names:
// its texts and hints, a whole run from the script function, the colours and repairs the user
// sees, and the application quit on every way the dialog closes.
#include "library/dialogs/excel_open_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <memory>

#include "library/base/user_messages.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/spin_edit.h"
#include "tests/support/onec_standin.h"
#include "tests/support/qt_application.h"
#include "tests/support/temp_dir.h"

namespace kv::lib::dialogs {
namespace {

using kv::testing::ExcelStandIn;
using kv::testing::W;

template <class W>
W* child(QWidget& form, const char* name) {
  W* w = form.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}
// Spin edits get the text and then a finished-edit signal, so the form's handler for a finished
// edit runs its repair and check as it would for a user; any other name is taken as a line edit.
void type(QWidget& form, const char* name, const std::string& text) {
  if (auto* spin = form.findChild<SpinEdit*>(QString::fromLatin1(name))) {
    spin->setText(toQt(text));
    emit spin->lineEdit()->editingFinished();
    return;
  }
  child<QLineEdit>(form, name)->setText(toQt(text));
}
// Unlike child, a missing button is skipped without a failure, and the click runs the button's
// handler at once.
void click(QWidget& form, const char* name) {
  if (auto* b = form.findChild<QAbstractButton*>(QString::fromLatin1(name))) b->click();
}

class ExcelOpenForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous sink is kept so TearDown can put it back, and later tests see the sink they
    // had.
    previous_ = setUserMessages(&messages_);
    workbook_ = dir_.file("in.xls", "x");
    // Column 1 holds ID and column 2 a quoted name; the grid later shows that name without its
    // quotes.
    xl_.setCell(1, 1, 1, Variant("ID"));
    xl_.setCell(1, 1, 2, Variant(W("'Имя'")));
    // The script function runs this very instance, so a test can read the form's controls after
    // the run has ended.
    setExcelOpenDialog(&form_);
  }
  void TearDown() override {
    setExcelOpenDialog(nullptr);
    setUserMessages(previous_);
  }
  using Variant = engine::Variant;

  // Opens the workbook, names in row 1 of columns 1..2, data in rows 2..5.
  void fill(QDialog& d) {
    // The order follows the form's flow: the sheet and file name are set before SpeedButton5 opens
    // the workbook, and the rows, columns and key are set before SpeedButton6 reads the names.
    type(d, "SE_ListNum", "1");
    type(d, "Edit_Excel_FN", workbook_);
    click(d, "SpeedButton5");
    type(d, "SE_Row_0", "1");
    type(d, "SE_ROW_1", "2");
    type(d, "SE_ROW_2", "5");
    type(d, "SE_COL_1", "1");
    type(d, "SE_COL_2", "2");
    type(d, "Edit_KeyField", "id");
    click(d, "SpeedButton6");
  }

  ExcelStandIn xl_;
  lib::test::TempDir dir_;
  std::string workbook_;
  RecordingUserMessages messages_;
  UserMessages* previous_ = nullptr;
  TDlg_Excel_Open form_;
};

TEST_F(ExcelOpenForm, TheControlsCarryTheirNamesTextsAndHints) {
  EXPECT_EQ(fromQt(form_.windowTitle()),
            W("Диалог выбора Excel-файла и настройки для импорта из него ..."));
  const std::pair<const char*, const char*> hints[] = {
      {"Edit_Excel_FN", "Имя Excel-файла"},
      {"SpeedButton4", "Выбрать Excel-файл"},
      {"SpeedButton5", "Открыть Excel-файл"},
      {"SpeedButton1", "Закрыть Excel-файл"},
      {"SE_ListNum", "Номер листа Excel, откуда импортируются данные"},
      {"SE_ROW_1", "Номер начальной строки области данных"},
      {"SE_ROW_2", "Номер конечной строки области данных"},
      {"SE_COL_1", "Номер начального столбца области данных"},
      {"SE_COL_2", "Номер конечного столбца области данных"},
      {"SE_Row_0", "Номер строки в листе Excel, где имена импортируемых полей"},
      {"SpeedButton6", "Прочитать имена полей"},
      {"Edit_KeyField", "Имя ключевого поля в таблице базы данных"},
      {"SG_Fields", "Двойной щелчок - изменить"},
      {"SpeedButton2", "Пометить ВСЕ"},
      {"SpeedButton3", "Снять пометку везде"},
      {"SpeedButton7", "Инвертировать пометку"},
      {"Yes_Insert", "Разрешить(запретить) добавление новых строк в таблицу базы данных"},
      {"Yes_UpDate", "Разрешить(запретить) обновление существующих строк в таблице базы данных"},
  };
  // child has already flagged a missing control, so only the controls that exist have their
  // tooltip compared.
  for (const auto& [name, hint] : hints)
    if (QWidget* w = child<QWidget>(form_, name)) {
      EXPECT_EQ(fromQt(w->toolTip()), W(hint)) << name;
    }
  EXPECT_EQ(fromQt(child<QCheckBox>(form_, "Yes_Insert")->text()), W("Добавлять новые строки"));
  EXPECT_TRUE(child<QCheckBox>(form_, "Yes_Insert")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(form_, "Yes_UpDate")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(form_, "CB_YesCloseExcel")->isChecked());
  EXPECT_EQ(fromQt(child<QCheckBox>(form_, "CB_YesCloseExcel")->text()),
            W("Закрывать Excel при закрытии диалога"));
  // The sheet name shows only placeholder text until a workbook is open.
  EXPECT_EQ(fromQt(child<QLabel>(form_, "ListExcel_Name")->text()), "???");
  EXPECT_EQ(child<SpinEdit>(form_, "SE_ROW_1")->text(), QStringLiteral("2"));
  EXPECT_TRUE(child<QPushButton>(form_, "OKBtn")->isDefault());
  EXPECT_EQ(child<QToolButton>(form_, "SpeedButton4")->text(), QStringLiteral("..."));
}

TEST_F(ExcelOpenForm, AWholeRunFromTheScriptFunction) {
  bool disabledWhileRunning = false;
  ScopedModalHandler modal([&](QDialog& d) {
    disabledWhileRunning = !child<QCheckBox>(d, "CB_YesCloseExcel")->isEnabled();
    fill(d);
    EXPECT_EQ(fromQt(child<QLabel>(d, "ListExcel_Name")->text()), W("Лист1"));
    auto* grid = child<QTableWidget>(d, "SG_Fields");
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(fromQt(grid->horizontalHeaderItem(1)->text()), W("Имя поля"));
    EXPECT_EQ(fromQt(grid->item(1, 1)->text()), W("Имя"));
    // The key typed as id matched the ID field, so the match does not depend on letter case, and
    // column 5 of that row gets the plus mark.
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("+")) << "the key found";
    // A double click on the mark of the second row takes it off the import.
    emit grid->cellDoubleClicked(1, 0);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral(""));
    click(d, "OKBtn");
    return QDialog::Accepted;
  });
  LineList params, fields;
  EXPECT_TRUE(Excel_SelectFile(&params, &fields));
  EXPECT_TRUE(disabledWhileRunning);
  EXPECT_TRUE(child<QCheckBox>(form_, "CB_YesCloseExcel")->isEnabled());
  // Only ID is returned because the second row was unmarked, and each field comes back as one
  // name=description line.
  EXPECT_EQ(fields.lines(), std::vector<std::string>{"ID=STRING 0 0 1"});
  EXPECT_EQ(params.value("Excel_Row_2"), "5");
  EXPECT_EQ(params.value("DB_TableFieldKey"), "id");
  // Closing the dialog quits the spreadsheet application once, since the close box is checked by
  // default.
  EXPECT_EQ(xl_.quits, 1);
}

TEST_F(ExcelOpenForm, EveryCloseQuitsTheApplication) {
  // The empty name closes without any button, which is the handler just returning Rejected, as a
  // window close would.
  for (const char* closing : {"CancelBtn", "OKBtn", ""}) {
    const int before = xl_.quits;
    ScopedModalHandler modal([&](QDialog& d) {
      fill(d);
      if (*closing) click(d, closing);
      // Only the OK case returns Accepted; both Cancel and the plain close return Rejected.
      return *closing && std::string(closing) == "OKBtn" ? QDialog::Accepted : QDialog::Rejected;
    });
    LineList params, fields;
    Excel_SelectFile(&params, &fields);
    EXPECT_EQ(xl_.quits, before + 1) << closing;
  }
  // OK before a workbook was opened: false, both lists empty.
  ScopedModalHandler modal([](QDialog&) { return QDialog::Accepted; });
  LineList params({"DB_TableFieldKey=ID"}), fields({"x"});
  EXPECT_FALSE(Excel_SelectFile(&params, &fields));
  EXPECT_EQ(params.count() + fields.count(), 0);
}

TEST_F(ExcelOpenForm, ColoursAndRepairsShowOnTheControls) {
  ScopedModalHandler modal([&](QDialog& d) {
    // A key of blanks only counts as empty and paints the field red; a real name sets it back to
    // white.
    type(d, "Edit_KeyField", "  ");
    EXPECT_TRUE(child<QLineEdit>(d, "Edit_KeyField")->styleSheet().contains("#ff0000"));
    type(d, "Edit_KeyField", "ID");
    EXPECT_TRUE(child<QLineEdit>(d, "Edit_KeyField")->styleSheet().contains("#ffffff"));
    // A data start of 1 is put back to 2, and text that is not a number in a column field becomes
    // 1.
    type(d, "SE_ROW_1", "1");
    EXPECT_EQ(child<SpinEdit>(d, "SE_ROW_1")->text(), QStringLiteral("2"));
    type(d, "SE_COL_1", "abc");
    EXPECT_EQ(child<SpinEdit>(d, "SE_COL_1")->text(), QStringLiteral("1"));
    // Unchecking both insert and update is refused with red on the insert box; checking update
    // again clears that box's style entirely.
    child<QCheckBox>(d, "Yes_Insert")->click();
    child<QCheckBox>(d, "Yes_UpDate")->click();
    EXPECT_TRUE(child<QCheckBox>(d, "Yes_Insert")->styleSheet().contains("#ff0000"));
    child<QCheckBox>(d, "Yes_UpDate")->click();
    EXPECT_TRUE(child<QCheckBox>(d, "Yes_Insert")->styleSheet().isEmpty());
    // Validation before reading the names paints the failed rule.
    type(d, "SE_Row_0", "5");
    // With the names row set to 5, the check before reading names fails on the data start row,
    // which is painted red.
    click(d, "SpeedButton6");
    EXPECT_TRUE(child<SpinEdit>(d, "SE_ROW_1")->styleSheet().contains("#ff0000"));
    return QDialog::Rejected;
  });
  LineList params, fields;
  EXPECT_FALSE(Excel_SelectFile(&params, &fields));
  ASSERT_FALSE(messages_.log.empty());
  // The run was rejected, so the function returns false and the last message reports the settings
  // error.
  EXPECT_EQ(messages_.log.back().text, W("Ошибка в настройках на Excel"));
}

}  // namespace
}  // namespace kv::lib::dialogs
