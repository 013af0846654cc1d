// The import settings dialog's logic without a display: Execute's lists, the settings and
// field lines, the handlers by name with their colours and repairs, and the application quit
// whenever the dialog closes. The modal run is scripted per test.
#include "library/sheets/excel_import.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/base/user_messages.h"
#include "tests/support/onec_standin.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using engine::Variant;
using kv::testing::ExcelStandIn;
using kv::testing::W;

// Replaces the two calls that would wait for the user. RunModal counts each run and hands the
// dialog to the test's script; with no script it returns false, as a cancel would. PickFile
// ignores its argument and returns pick.
class ScriptedDialog : public ExcelOpenDialog {
 public:
  std::function<bool(ScriptedDialog&)> onModal;
  int modalRuns = 0;
  // While pick is unset, choosing a file returns nothing.
  std::optional<std::string> pick;

 protected:
  bool RunModal() override {
    ++modalRuns;
    return onModal ? onModal(*this) : false;
  }
  std::optional<std::string> PickFile(std::string_view) override { return pick; }
};

class ExcelImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous receiver is kept so TearDown can restore it; otherwise later code would keep
    // sending messages to messages_ after this fixture is destroyed.
    previous_ = setUserMessages(&messages_);
    workbook_ = dir_.file("in.xls", "x");
    // Row 1 holds the names of columns 2..4, quoted and padded as users type them.
    xl_.setCell(1, 1, 2, Variant(W(" 'Код' ")));
    xl_.setCell(1, 1, 3, Variant(W("Имя")));
    // Columns 1 and 5 are left empty, so reading columns 1..5 finds three names.
    xl_.setCell(1, 1, 4, Variant("Price"));
  }
  void TearDown() override { setUserMessages(previous_); }

  // Opens the workbook and reads the names of columns 1..5 from row 1, data in rows 2..9.
  void openAndRead(ScriptedDialog& d) {
    // The blanks around the path check that it is trimmed; the accepted settings expect the bare
    // path.
    d.Edit_Excel_FN = " " + workbook_ + " ";
    d.SE_ListNum = "1";
    // The workbook has to be opened before SpeedButton6Click reads names from it.
    d.SpeedButton5Click();
    d.SE_Row_0 = "1";
    d.SE_ROW_1 = "2";
    d.SE_ROW_2 = "9";
    d.SE_COL_1 = "1";
    d.SE_COL_2 = "5";
    d.SpeedButton6Click();
  }
  // Row 0 is the grid's header, so data starts at row 1.
  std::vector<std::string> column(const ExcelOpenDialog& d, int c) {
    std::vector<std::string> out;
    for (int r = 1; r < d.SG_Fields.rowCount(); ++r) out.push_back(d.SG_Fields.cell(c, r));
    return out;
  }

  ExcelStandIn xl_;
  test::TempDir dir_;
  std::string workbook_;
  RecordingUserMessages messages_;
  UserMessages* previous_ = nullptr;
};

TEST_F(ExcelImport, MissingListsGiveFalseWithoutTheDialog) {
  ScriptedDialog d;
  setExcelOpenDialog(&d);
  // With either list null, Excel_SelectFile returns false without a modal run. A given params list
  // is still read into the controls and then emptied.
  kv::LineList params({"Excel_FileName=a.xls"}), fields({"x"});
  EXPECT_FALSE(Excel_SelectFile(nullptr, &fields));
  EXPECT_FALSE(Excel_SelectFile(&params, nullptr));
  EXPECT_EQ(d.modalRuns, 0);
  EXPECT_EQ(params.count(), 0) << "a given ListParam is read and emptied";
  EXPECT_EQ(d.Edit_Excel_FN, "a.xls");
  setExcelOpenDialog(nullptr);
  // The headless dialog counts as cancelled.
  EXPECT_FALSE(Excel_SelectFile(&params, &fields));
  // The fields list is emptied even though the dialog never ran.
  EXPECT_EQ(fields.count(), 0);
}

TEST_F(ExcelImport, TheControlsStartFromTheLinesOrCleared) {
  ScriptedDialog d;
  kv::LineList params, fields;
  d.Edit_Excel_FN = "old";
  // Starting with empty lists resets every control: texts empty, spin values "0", insert and
  // update both on. The close box is checked but disabled during the run and enabled again after
  // it.
  d.onModal = [](ScriptedDialog& s) {
    EXPECT_EQ(s.Edit_Excel_FN, "");
    for (const std::string* n :
         {&s.SE_ListNum, &s.SE_Row_0, &s.SE_ROW_1, &s.SE_ROW_2, &s.SE_COL_1, &s.SE_COL_2})
      EXPECT_EQ(*n, "0");
    EXPECT_EQ(s.Edit_KeyField, "");
    EXPECT_TRUE(s.Yes_Insert && s.Yes_UpDate);
    EXPECT_FALSE(s.CB_YesCloseExcelEnabled) << "disabled while the dialog runs";
    EXPECT_TRUE(s.CB_YesCloseExcel);
    return false;
  };
  EXPECT_FALSE(d.Execute(&params, &fields));
  EXPECT_EQ(d.modalRuns, 1);
  EXPECT_TRUE(d.CB_YesCloseExcelEnabled);

  // A settings line can turn Yes_Insert off. Settings that are absent keep their reset value, as
  // SE_COL_2's "0" shows.
  params.assignLines({"Excel_FileName=C:\\a.xls", W("DB_YesInsert=НЕТ")});
  d.onModal = [](ScriptedDialog& s) {
    EXPECT_EQ(s.Edit_Excel_FN, "C:\\a.xls");
    EXPECT_FALSE(s.Yes_Insert);
    EXPECT_TRUE(s.Yes_UpDate);
    EXPECT_EQ(s.SE_COL_2, "0");
    return false;
  };
  EXPECT_FALSE(d.Execute(&params, &fields));
  // A cancel empties both lists, even when they held lines on entry.
  EXPECT_EQ(params.count(), 0);
  EXPECT_EQ(fields.count(), 0);
}

TEST_F(ExcelImport, OkWithoutAWorkbookIsFalseWithBothListsEmpty) {
  ScriptedDialog d;
  kv::LineList params({"DB_TableFieldKey=ID"}), fields({"old"});
  // Accepting without opening a workbook still gives false, and the key and field given on entry
  // are dropped.
  d.onModal = [](ScriptedDialog&) { return true; };
  EXPECT_FALSE(d.Execute(&params, &fields));
  EXPECT_EQ(params.count(), 0);
  EXPECT_EQ(fields.count(), 0);
}

TEST_F(ExcelImport, AcceptedSettingsAndFieldsComeBackAndExcelIsQuit) {
  ScriptedDialog d;
  kv::LineList params({"DB_TableFieldKey=price", "DB_YesUpdate=0"}), fields;
  // Capturing this lets the script use the fixture's workbook while the modal run is in progress.
  d.onModal = [this](ScriptedDialog& s) {
    openAndRead(s);
    EXPECT_EQ(s.ListExcel_Name, W("Лист1"));
    return true;
  };
  EXPECT_TRUE(d.Execute(&params, &fields));
  // Settings come back in a fixed order, with the file name trimmed. The key keeps the text given
  // on entry, and the two flags are written as TRUE and FALSE; the entry "0" was read as false.
  EXPECT_EQ(params.lines(),
            (std::vector<std::string>{"Excel_FileName=" + workbook_, "Excel_NumList=1",
                                      "Excel_Row_0=1", "Excel_Row_1=2", "Excel_Row_2=9",
                                      "Excel_Col_1=1", "Excel_Col_2=5", "DB_TableFieldKey=price",
                                      "DB_YesInsert=TRUE", "DB_YesUpdate=FALSE"}));
  // There is one line per named column. The name is trimmed and its quotes removed, the type
  // defaults to STRING with size 0 and precision 0, and the source column number comes last.
  EXPECT_EQ(fields.lines(), (std::vector<std::string>{W("Код=STRING 0 0 2"), W("Имя=STRING 0 0 3"),
                                                      "Price=STRING 0 0 4"}));
  // Accepting quits the application once and drops both the application and sheet handles.
  EXPECT_EQ(xl_.quits, 1);
  EXPECT_TRUE(d.ExcelApp.isEmpty() && d.ExcelList.isEmpty());
  // Only the Price row carries the key mark, so the key "price" was matched ignoring case.
  EXPECT_EQ(column(d, ExcelOpenDialog::kKey), (std::vector<std::string>{"", "", "+"}));

  // Cancel with a workbook open quits it too.
  d.onModal = [this](ScriptedDialog& s) {
    openAndRead(s);
    return false;
  };
  EXPECT_FALSE(d.Execute(&params, &fields));
  EXPECT_EQ(xl_.quits, 2);
}

TEST_F(ExcelImport, AnUnknownKeyGivesFalseWithBothListsFilledAndTheKeyIsAlwaysImported) {
  ScriptedDialog d;
  kv::LineList params({"DB_TableFieldKey=Nope"}), fields;
  d.onModal = [this](ScriptedDialog& s) {
    openAndRead(s);
    return true;
  };
  // An unknown key makes the result false, but both lists are still filled: ten settings and three
  // fields.
  EXPECT_FALSE(d.Execute(&params, &fields));
  EXPECT_EQ(params.count(), 10);
  EXPECT_EQ(fields.count(), 3);

  // Every mark cleared, but the key is found: its row is marked again and is the one line.
  params.assignLines({W("DB_TableFieldKey=имя")});
  d.onModal = [this](ScriptedDialog& s) {
    openAndRead(s);
    s.SpeedButton3Click();
    return true;
  };
  EXPECT_TRUE(d.Execute(&params, &fields));
  EXPECT_EQ(fields.lines(), std::vector<std::string>{W("Имя=STRING 0 0 3")});
}

TEST_F(ExcelImport, FieldLinesNormaliseTypesAndALaterRowReplacesAnEarlierOne) {
  ScriptedDialog d;
  kv::LineList params({"DB_TableFieldKey=A"}), fields;
  d.onModal = [this](ScriptedDialog& s) {
    s.Edit_Excel_FN = workbook_;
    s.SpeedButton5Click();
    // Sheet 1 is set directly and the grid laid out by InitFieldGrid, so the rows below test only
    // the writing of field lines, not name reading.
    s.ExcelList = xl_.sheet(1);
    s.InitFieldGrid();
    // Column order: mark, name, type, size, precision, key, source column. The last row repeats
    // the name B with a padded mark.
    const std::vector<std::vector<std::string>> rows = {
        {"+", "A", W(" Ч "), "10", "2", "", "1"}, {"+", "B", "varchar", "x", "0", "", "2"},
        {"+", "C", W("Д"), "8", "0", "", "3"},    {"+", "D", "memo", "0", "0", "", "4"},
        {"", "E", "String", "0", "0", "", "5"},   {" + ", "B", "date", "8", "0", "", "6"},
    };
    s.SG_Fields.setRowCount(static_cast<int>(rows.size()) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        s.SG_Fields.setCell(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
    return true;
  };
  EXPECT_TRUE(d.Execute(&params, &fields));
  // Types are normalised and the unmarked E is left out. B's later row (date, column 6) replaces
  // its earlier row but keeps B's place before C. Because of that replacement, the earlier row's
  // size "x" never reaches the output.
  EXPECT_EQ(fields.lines(), (std::vector<std::string>{"A=NUMBER 10 2 1", "B=DATE 8 0 6",
                                                      "C=DATE 8 0 3", "D=MEMO 0 0 4"}));
}

TEST_F(ExcelImport, TypeSynonyms) {
  struct Case {
    const char* text;
    const char* type;
  };
  // Synonyms match by word or letter, ignoring case and blanks. An unknown type is only
  // upper-cased, and an empty type stays empty.
  const Case cases[] = {{"Ч", "NUMBER"},    {" число ", "NUMBER"}, {"num", "NUMBER"},
                        {"n", "NUMBER"},    {"varchar", "STRING"}, {"С", "STRING"},
                        {"char", "STRING"}, {"Д", "DATE"},         {"dat", "DATE"},
                        {"memo", "MEMO"},   {"Целое", "ЦЕЛОЕ"},    {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(NormaliseExcelFieldType(W(c.text)), W(c.type)) << c.text;
  // MEMO has a normalised name, but ExcelFieldTypeOf gives it no value, and gives none for empty
  // text either.
  EXPECT_FALSE(ExcelFieldTypeOf("memo"));
  EXPECT_FALSE(ExcelFieldTypeOf(""));
}

TEST_F(ExcelImport, ReadingNamesSkipsEmptyColumnsAndMarksTheKey) {
  ScriptedDialog d;
  d.Edit_Excel_FN = workbook_;
  d.SpeedButton5Click();
  d.SE_Row_0 = "1";
  d.SE_ROW_1 = "2";
  d.SE_ROW_2 = "2";
  d.SE_COL_1 = "3";
  d.SE_COL_2 = "5";
  // With column 3 emptied, only column 4 of 3..5 has a name, so the grid has one data row.
  xl_.setCell(1, 1, 3, Variant());
  // The padded key still matches Price and is written back trimmed.
  d.Edit_KeyField = "  Price ";
  d.SpeedButton6Click();
  ASSERT_EQ(d.SG_Fields.rowCount(), 2);
  EXPECT_EQ(d.SG_Fields.cell(0, 0), W("да"));
  EXPECT_EQ(d.SG_Fields.cell(6, 0), W("Nстолбца"));
  std::vector<std::string> row;
  for (int c = 0; c < ExcelOpenDialog::kColumnCount; ++c) row.push_back(d.SG_Fields.cell(c, 1));
  // The read row is marked, typed String with size and precision 0, carries the key mark and
  // records source column 4.
  EXPECT_EQ(row, (std::vector<std::string>{"+", "Price", "String", "0", "0", "+", "4"}));
  EXPECT_EQ(d.Edit_KeyField, "Price");
  EXPECT_TRUE(messages_.log.empty());
}

TEST_F(ExcelImport, MessagesForAMissingFileBadSettingsAndNoSheet) {
  ScriptedDialog d;
  // The file does not exist, so opening reports it and nothing is created.
  d.Edit_Excel_FN = dir_ / "none.xls";
  d.SpeedButton5Click();
  d.SE_Row_0 = "3";
  d.SE_ROW_1 = "3";  // not below the names row
  d.SpeedButton6Click();
  // Only the control that breaks a rule turns red; the names row stays white.
  EXPECT_EQ(d.colorSE_ROW_1, kClRed);
  EXPECT_EQ(d.colorSE_Row_0, kClWhite);
  d.SE_ROW_1 = "4";
  d.SE_ROW_2 = "4";
  d.SpeedButton6Click();
  // The messages come in this order: opening the missing file, the failed settings check, then the
  // missing sheet once the settings pass.
  ASSERT_EQ(messages_.log.size(), 3u);
  EXPECT_EQ(messages_.log[0].text, W("Excel-файл не найден"));
  EXPECT_EQ(messages_.log[1].text, W("Ошибка в настройках на Excel"));
  EXPECT_EQ(messages_.log[2].text, W("Не корректное соединение с листом Excel"));
  EXPECT_EQ(d.SG_Fields.rowCount(), 2) << "the grid is set up before the checks";
  EXPECT_EQ(xl_.created, 0);
}

TEST_F(ExcelImport, ValidationPaintsEveryFailedRule) {
  ScriptedDialog d;
  // Having neither insert nor update is itself a failure, and it paints both boxes.
  d.Yes_Insert = d.Yes_UpDate = false;
  d.SE_Row_0 = "0";
  d.SE_ROW_1 = "0";
  d.SE_ROW_2 = "-1";
  d.SE_COL_1 = "x";
  d.SE_COL_2 = "-5";
  // ValidateSettings checks every rule instead of stopping at the first, so each bad control is
  // painted.
  EXPECT_FALSE(d.ValidateSettings());
  for (std::uint32_t c : {d.colorYes_Insert, d.colorYes_UpDate, d.colorSE_Row_0, d.colorSE_ROW_1,
                          d.colorSE_ROW_2, d.colorSE_COL_1, d.colorSE_COL_2})
    EXPECT_EQ(c, kClRed);
  d.Yes_UpDate = true;
  d.SE_Row_0 = d.SE_COL_1 = d.SE_COL_2 = "1";
  d.SE_ROW_1 = d.SE_ROW_2 = "2";
  // Rows 1, 2, 2 and columns 1, 1 pass. Boxes go back to the button face colour and spins back to
  // white.
  EXPECT_TRUE(d.ValidateSettings());
  EXPECT_EQ(d.colorYes_Insert, kClBtnFace);
  EXPECT_EQ(d.colorSE_ROW_2, kClWhite);

  d.Yes_Insert = d.Yes_UpDate = false;
  // Each box's click handler checks the pair again, so clearing both boxes paints the other one
  // red.
  d.Yes_InsertClick();
  EXPECT_EQ(d.colorYes_UpDate, kClRed);
  d.Yes_UpDate = true;
  d.Yes_UpDateClick();
  EXPECT_EQ(d.colorYes_Insert, kClBtnFace);
  d.Edit_KeyField = "  ";
  // A blank key paints its edit red; any non-blank key paints it white.
  d.Edit_KeyFieldChange();
  EXPECT_EQ(d.colorEdit_KeyField, kClRed);
  d.Edit_KeyField = "ID";
  d.Edit_KeyFieldChange();
  EXPECT_EQ(d.colorEdit_KeyField, kClWhite);
}

TEST_F(ExcelImport, ExitHandlersRepairInvalidValues) {
  struct Case {
    // Member pointers let one table drive each spin value together with its exit handler.
    std::string ExcelOpenDialog::*spin;
    void (ExcelOpenDialog::*exit)();
    const char* typed;
    const char* after;
  };
  using D = ExcelOpenDialog;
  // Values that are invalid or too low are replaced by a minimum, and valid ones are kept. Both
  // data rows repair to 2 whatever the names row holds; SE_ROW_1 is still "5" when SE_ROW_2 is
  // repaired.
  const Case cases[] = {
      {&D::SE_Row_0, &D::SE_Row_0Exit, "0", "1"},
      {&D::SE_Row_0, &D::SE_Row_0Exit, "x", "1"},
      {&D::SE_Row_0, &D::SE_Row_0Exit, "3", "3"},
      {&D::SE_ROW_1, &D::SE_ROW_1Exit, "1", "2"},
      {&D::SE_ROW_1, &D::SE_ROW_1Exit, "5", "5"},
      {&D::SE_ROW_2, &D::SE_ROW_2Exit, "-4", "2"},
      {&D::SE_COL_1, &D::SE_COL_1Exit, "0", "1"},
      {&D::SE_COL_2, &D::SE_COL_2Exit, "", "1"},
      {&D::SE_COL_2, &D::SE_COL_2Exit, "7", "7"},
      {&D::SE_ListNum, &D::SE_ListNumExit, "0", "1"},
      {&D::SE_ListNum, &D::SE_ListNumExit, "a", "1"},
  };
  ScriptedDialog d;
  // All cases run in order on one dialog, so each case sees the values earlier cases left.
  for (const Case& c : cases) {
    d.*c.spin = c.typed;
    (d.*c.exit)();
    EXPECT_EQ(d.*c.spin, c.after) << c.typed;
  }
}

TEST_F(ExcelImport, ChangingTheSheetDropsItsHandleAndShowsItsName) {
  ScriptedDialog d;
  d.Edit_Excel_FN = workbook_;
  d.SpeedButton5Click();
  EXPECT_FALSE(d.ExcelList.isEmpty());
  d.SE_ListNum = "2";
  // Changing the sheet number drops the sheet handle and shows that sheet's name. Text that is not
  // a number shows no name until the exit handler repairs it to 1.
  d.SE_ListNumChange();
  EXPECT_TRUE(d.ExcelList.isEmpty());
  EXPECT_EQ(d.ListExcel_Name, W("Лист2"));
  d.SE_ListNum = "-";
  d.SE_ListNumChange();
  EXPECT_EQ(d.ListExcel_Name, "");
  d.SE_ListNumExit();
  EXPECT_EQ(d.ListExcel_Name, W("Лист1"));
  // Choosing another file closes the workbook; the close button too.
  d.pick = dir_ / "other.xls";
  // Picking another file stores its path and quits the open workbook.
  d.SpeedButton4Click();
  EXPECT_EQ(d.Edit_Excel_FN, dir_ / "other.xls");
  EXPECT_EQ(xl_.quits, 1);
  // With nothing open, the close button does not quit again.
  d.SpeedButton1Click();
  EXPECT_EQ(xl_.quits, 1) << "nothing left to quit";
}

TEST_F(ExcelImport, DoubleClicksEditTheFieldGrid) {
  ScriptedDialog d;
  d.Edit_Excel_FN = workbook_;
  d.SpeedButton5Click();
  d.SE_COL_1 = "2";
  d.SE_COL_2 = "4";
  d.SE_ROW_1 = "2";
  d.SE_ROW_2 = "2";
  d.SpeedButton6Click();
  // The grid's current row and column are set first, because the double-click handler acts on
  // them.
  const auto click = [&](int row, int col) {
    d.SG_Fields.setRow(row);
    d.SG_Fields.setCol(col);
    d.SG_FieldsDblClick();
  };
  using D = ExcelOpenDialog;
  // A double-click on the mark toggles it, first off and then back on.
  click(1, D::kMark);
  EXPECT_EQ(d.SG_Fields.cell(D::kMark, 1), "");
  click(1, D::kMark);
  EXPECT_EQ(d.SG_Fields.cell(D::kMark, 1), "+");
  // A double-click on a name moves the single key mark to that row and copies the name into
  // Edit_KeyField. A double-click in the key column moves the mark in the same way.
  click(2, D::kName);
  EXPECT_EQ(column(d, D::kKey), (std::vector<std::string>{"", "+", ""}));
  EXPECT_EQ(d.Edit_KeyField, W("Имя"));
  click(3, D::kKey);
  EXPECT_EQ(column(d, D::kKey), (std::vector<std::string>{"", "", "+"}));

  // Types: an answer of the synonym table, shown with one capital; others change nothing.
  messages_.inputs = {W(" ч "), std::string("memo"), std::string(""), std::nullopt,
                      std::string("D")};
  click(1, D::kType);
  EXPECT_EQ(d.SG_Fields.cell(D::kType, 1), "Number");
  EXPECT_EQ(messages_.log.back().caption, W("Тип поля(String,Number,Date)"));
  EXPECT_EQ(messages_.log.back().text, W("Введите"));
  for (int i = 0; i < 3; ++i) click(1, D::kType);
  EXPECT_EQ(d.SG_Fields.cell(D::kType, 1), "Number");
  click(2, D::kType);
  EXPECT_EQ(d.SG_Fields.cell(D::kType, 2), "Date");
  EXPECT_EQ(d.SG_Fields.cell(D::kSize, 2), "8");

  // Size for Number and String, precision for Number only.
  messages_.inputs = {std::string("12"), std::string("-1"), std::string("3")};
  click(1, D::kSize);
  EXPECT_EQ(d.SG_Fields.cell(D::kSize, 1), "12");
  click(1, D::kSize);
  EXPECT_EQ(d.SG_Fields.cell(D::kSize, 1), "12");
  // The log size is saved so the test can prove the next three clicks ask nothing.
  const std::size_t asked = messages_.log.size();
  click(2, D::kSize);       // a Date: not asked
  click(3, D::kPrecision);  // a String: not asked
  click(1, D::kColumn);
  EXPECT_EQ(messages_.log.size(), asked);
  click(1, D::kPrecision);
  EXPECT_EQ(d.SG_Fields.cell(D::kPrecision, 1), "3");
  EXPECT_EQ(messages_.log.back().caption, W("Точность значений (кол-во зн.после запятой)"));

  // A row without a name ignores clicks, and the mark buttons pass it by.
  d.SG_Fields.setCell(D::kName, 2, " ");
  // The nameless row ignores the click, so its mark stays.
  click(2, D::kMark);
  EXPECT_EQ(column(d, D::kMark), (std::vector<std::string>{"+", "+", "+"}));
  // Starting with every row marked, each mark button changes only the named rows; the nameless row
  // keeps its "+".
  d.SpeedButton7Click();
  EXPECT_EQ(column(d, D::kMark), (std::vector<std::string>{"", "+", ""}));
  d.SpeedButton2Click();
  EXPECT_EQ(column(d, D::kMark), (std::vector<std::string>{"+", "+", "+"}));
  d.SpeedButton3Click();
  EXPECT_EQ(column(d, D::kMark), (std::vector<std::string>{"", "+", ""}));
}

}  // namespace
}  // namespace kv::lib
