// The spreadsheet bridge against the recording stand-in: each routine's conversation with the
// application (members, kinds, argument kinds in order, by-reference marks), its guards and
// what landed in the cells.
#include "library/sheets/spreadsheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "library/base/message_pump.h"
#include "tests/support/onec_standin.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using engine::Variant;
using kv::testing::CallLog;
using kv::testing::errorOf;
using kv::testing::ExcelStandIn;
using kv::testing::logOf;
using kv::testing::putValueLog;
using kv::testing::W;

// The kinds in the log: 3 integer, 8 OLE text, 9 object, 11 boolean, 8204 array of Variants.
class Spreadsheet : public ::testing::Test {
 protected:
  // An application with one workbook, the log of its making cleared.
  Variant opened() {
    // Clearing after the open lets each test expect only its own calls.
    Variant app = Excel_Open(1, 1);
    log().clear();
    return app;
  }
  Variant sheet(int n = 1) {
    // The sheet handle comes straight from xl_, and whatever that recorded is cleared.
    Variant s = xl_.sheet(n);
    log().clear();
    return s;
  }
  CallLog& log() { return *xl_.log; }

  ExcelStandIn xl_;
  test::TempDir dir_;
};

// ---- the application and workbooks

TEST_F(Spreadsheet, OpenMakesANewApplicationAndOnlyTheLowByteOfAFlagCounts) {
  // With both flags 1, the application is made visible and one workbook is added.
  const Variant app = Excel_Open(1, 1);
  EXPECT_TRUE(app.isDispatch());
  EXPECT_EQ(log(), logOf({"Visible 4 (11)", "Workbooks 1 ()", "Add 1 ()"}));
  EXPECT_TRUE(xl_.at("app.Visible").toBool());

  log().clear();
  // 256 and 512 both have a low byte of 0, so only Visible is set, to false, and no workbook is
  // added. A second application is still created.
  Excel_Open(256, 512);
  EXPECT_EQ(log(), logOf({"Visible 4 (11)"}));
  EXPECT_FALSE(xl_.at("app.Visible").toBool());
  EXPECT_EQ(xl_.created, 2) << "a running instance is never reused";
}

TEST_F(Spreadsheet, OpenFilePassesTheTrimmedNameUntestedAndOpenExistingTestsIt) {
  // The name is trimmed but not checked for existence, so a missing file still goes to Open.
  Excel_OpenFile("  missing.xls  ");
  EXPECT_EQ(log(), logOf({"Visible 4 (11)", "WorkBooks 1 ()", "Open 1 (8)"}));
  EXPECT_EQ(xl_.opened, std::vector<std::string>{"missing.xls"});

  log().clear();
  // A missing or blank name stops before any call. Only an existing file is opened, with its
  // leading blank trimmed.
  EXPECT_TRUE(Excel_OpenExistingFile(" " + dir_ / "none.xls").isEmpty());
  EXPECT_TRUE(Excel_OpenExistingFile("   ").isEmpty());
  EXPECT_TRUE(log().empty());
  const std::string real = dir_.file("a.xlsx", "x");
  EXPECT_TRUE(Excel_OpenExistingFile(" " + real).isDispatch());
  EXPECT_EQ(log(), logOf({"Visible 4 (11)", "WorkBooks 1 ()", "Open 1 (8)"}));
  EXPECT_EQ(xl_.opened.back(), real);

  // The server's own error for a file it cannot open reaches the caller.
  xl_.failing.insert("Open");
  // errorOf returns the text of what the call threw.
  EXPECT_EQ(errorOf([] { Excel_OpenFile("x.xls"); }), "OLE error 80020009: Open");
}

TEST_F(Spreadsheet, GetListChecksTheNumberAgainstTheActiveWorkbook) {
  const Variant app = opened();
  // Sheet number 0 and an empty application are both refused before anything is asked.
  EXPECT_TRUE(Excel_GetList(app, 0).isEmpty());
  EXPECT_TRUE(Excel_GetList(Variant(), 1).isEmpty());
  EXPECT_TRUE(log().empty()) << "nothing is asked for a number below 1 or no application";
  // The workbook has 3 sheets, so 4 is refused after only the count is read. Sheet 3 reads the
  // count and then fetches the sheet.
  EXPECT_TRUE(Excel_GetList(app, 4).isEmpty());
  EXPECT_EQ(log(), logOf({"ActiveWorkBook 1 ()", "WorkSheets 1 ()", "Count 1 ()"}));

  log().clear();
  EXPECT_TRUE(Excel_GetList(app, 3).isDispatch());
  EXPECT_EQ(log(), logOf({"ActiveWorkBook 1 ()", "WorkSheets 1 ()", "Count 1 ()",
                          "ActiveWorkBook 1 ()", "WorkSheets 2 (3)"}));
  log().clear();
  EXPECT_EQ(Excel_GetListCount(app), 3);
  // An empty application gives 0 without a call, so the log holds only the first count.
  EXPECT_EQ(Excel_GetListCount(Variant()), 0);
  EXPECT_EQ(log(), logOf({"ActiveWorkBook 1 ()", "WorkSheets 1 ()", "Count 1 ()"}));
}

TEST_F(Spreadsheet, NameListTrimsTheSheetName) {
  const Variant app = opened();
  // Blanks on both sides are removed from the name read back.
  xl_.sheetNames[1] = W("  Итоги ");
  EXPECT_EQ(Excel_GetNameList(app, 2), W("Итоги"));
  EXPECT_EQ(log(), logOf({"WorkSheets 1 ()", "Count 1 ()", "ActiveWorkbook 1 ()",
                          "WorkSheets 2 (3)", "Name 1 ()"}));
  EXPECT_EQ(Excel_GetListName(app, 1), W("Лист1"));
  // A number above the count or below 1 gives an empty name.
  EXPECT_EQ(Excel_GetNameList(app, 4), "");
  EXPECT_EQ(Excel_GetNameList(app, 0), "");
}

TEST_F(Spreadsheet, SaveFileOverwritesSilentlyByDefaultAndRefusesWithoutRewrite) {
  const Variant app = opened();
  const std::string existing = dir_.file("old.xlsx", "old");
  // Refused: an existing file with rewrite off, a name of only blanks, and an empty application.
  EXPECT_FALSE(Excel_SaveFile(app, existing, false));
  EXPECT_FALSE(Excel_SaveFile(app, " \t"));
  EXPECT_FALSE(Excel_SaveFile(Variant(), existing));
  EXPECT_TRUE(log().empty()) << "nothing is called when the save does not go ahead";

  // By default the file is overwritten. Alerts are switched off first, then SaveAs gets the
  // trimmed name as a by-reference text.
  EXPECT_TRUE(Excel_SaveFile(app, "\t" + existing + " "));
  EXPECT_EQ(log(), logOf({"DisplayAlerts 4 (11)", "ActiveWorkbook 1 ()", "SaveAs 1 (8&)"}));
  EXPECT_FALSE(xl_.at("app.DisplayAlerts").toBool());
  EXPECT_EQ(xl_.savedAs, std::vector<std::string>{existing});

  // A true fourth argument leaves alerts on after the save.
  EXPECT_TRUE(Excel_SaveFile(app, dir_ / "new.xlsx", false, true));
  EXPECT_TRUE(xl_.at("app.DisplayAlerts").toBool());
  xl_.failing.insert("SaveAs");
  EXPECT_EQ(errorOf([&] { Excel_SaveFile(app, dir_ / "b.xlsx"); }), "OLE error 80020009: SaveAs");
}

TEST_F(Spreadsheet, LastCellWithAndWithoutMovingTheSelection) {
  const Variant app = opened();
  // The cells are at row 7, column 3 and row 4, column 5. The last cell takes the greatest row and
  // the greatest column separately, 7 and 5.
  xl_.setCell(2, 7, 3, Variant("x"));
  xl_.setCell(2, 4, 5, Variant("y"));
  int row = -1, col = -1;
  // Moving the selection selects the special cell, then reads ActiveCell's row and column.
  EXPECT_TRUE(Excel_GetCoordLastCellInList(app, 2, true, row, col));
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 5);
  EXPECT_EQ(log(), logOf({"WorkSheets 1 ()", "Count 1 ()", "ActiveWorkbook 1 ()",
                          "WorkSheets 2 (3)", "Cells 1 ()", "SpecialCells 1 (3)", "Select 1 ()",
                          "ActiveCell 1 ()", "Row 1 ()", "Column 1 ()"}));

  log().clear();
  // Without moving, the special cell is taken from a Range and read directly, with no Select.
  EXPECT_TRUE(Excel_GetCoordLastCellInList(app, 2, false, row, col));
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 5);
  EXPECT_EQ(log(),
            logOf({"WorkSheets 1 ()", "Count 1 ()", "ActiveWorkbook 1 ()", "WorkSheets 2 (3)",
                   "Range 2 (8)", "SpecialCells 1 (3)", "Row 1 ()", "Column 1 ()"}));

  // Select answering -1 counts as success; anything else leaves 0, 0.
  xl_.selectAnswer = Variant(-1);
  EXPECT_TRUE(Excel_GetCoordLastCellInList(app, 2, true, row, col));
  xl_.selectAnswer = Variant(false);
  EXPECT_FALSE(Excel_GetCoordLastCellInList(app, 2, true, row, col));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 0);
  // An empty sheet has no last cell without the selection; a bad number asks nothing.
  row = col = 9;
  EXPECT_FALSE(Excel_GetCoordLastCellInList(app, 3, false, row, col));
  EXPECT_EQ(row + col, 0);
  log().clear();
  EXPECT_FALSE(Excel_GetCoordLastCellInList(app, 0, true, row, col));
  EXPECT_FALSE(Excel_GetCoordLastCellInList(Variant(), 1, true, row, col));
  EXPECT_TRUE(log().empty());
}

// ---- cells

TEST_F(Spreadsheet, PutValueFormatsTheCellInTheFixedOrder) {
  // The text is stored trimmed, and the cell ends with Font.Bold 1, HorizontalAlignment 2 and a
  // bottom-border weight of 2. putValueLog gives the fixed call sequence for each of its two
  // forms.
  const Variant s = sheet();
  EXPECT_TRUE(Excel_PutValue_to_Cell(s, 2, 3, 1, 1, W("  Итого ")));
  EXPECT_EQ(log(), putValueLog(true));
  EXPECT_EQ(xl_.cell(1, 2, 3), W("Итого"));
  EXPECT_EQ(xl_.at("1!2,3.Font.Bold").toInt(), 1);
  EXPECT_EQ(xl_.at("1!2,3.HorizontalAlignment").toInt(), 2);
  EXPECT_EQ(xl_.at("1!2,3.Borders(4).Weight").toInt(), 2);

  log().clear();
  // Row 0 and column -1 still run the whole sequence.
  EXPECT_TRUE(Excel_PutValue_to_Cell(s, 0, -1, 0, 0, "x")) << "row and column are not checked";
  EXPECT_EQ(log(), putValueLog(false));
  EXPECT_FALSE(Excel_PutValue_to_Cell(Variant(), 1, 1, 0, 0, "x"));
  // A Null handle counts as linked and fails at its first call.
  EXPECT_EQ(errorOf([] { Excel_PutValue_to_Cell(Variant::null(), 1, 1, 0, 0, "x"); }),
            "Invalid variant type conversion");
}

TEST_F(Spreadsheet, GetValueRemovesTrailingBlanksOnly) {
  const Variant s = sheet();
  // Leading blanks stay and trailing ones go. An unset cell gives an empty text, and 2.5 gives its
  // text.
  xl_.setCell(1, 1, 1, Variant("  a b  "));
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 1, 1), "  a b");
  EXPECT_EQ(log(), logOf({"Cells 2 (3,3)", "Value 1 ()"}));
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 5, 5), "");
  xl_.setCell(1, 2, 1, Variant(2.5));
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 2, 1), "2.5");
  log().clear();
  // Row or column 0 returns an empty text before any call.
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 0, 1), "");
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 1, 0), "");
  EXPECT_TRUE(log().empty());
}

TEST_F(Spreadsheet, PictureNeedsAnExistingFile) {
  const Variant s = sheet();
  // A missing file, a blank name and row 0 each return empty before any call.
  EXPECT_TRUE(Excel_PutPicture_to_Cell(s, 1, 1, dir_ / "none.png").isEmpty());
  EXPECT_TRUE(Excel_PutPicture_to_Cell(s, 1, 1, "  ").isEmpty());
  const std::string png = dir_.file("p.png", "png");
  EXPECT_TRUE(Excel_PutPicture_to_Cell(s, 0, 1, png).isEmpty());
  EXPECT_TRUE(log().empty());
  // The padded name is trimmed, the cell is selected and the file is inserted through Pictures
  // with the name by reference.
  EXPECT_TRUE(Excel_PutPicture_to_Cell(s, 2, 3, " " + png).isDispatch());
  EXPECT_EQ(log(), logOf({"Cells 2 (3,3)", "Select 1 ()", "Pictures 1 ()", "Insert 1 (8&)"}));
  EXPECT_EQ(xl_.opened.back(), png);
}

TEST_F(Spreadsheet, FormattingRoutinesGuardThenMakeTheirCalls) {
  const Variant s = sheet();
  struct Case {
    const char* name;
    std::function<bool()> call;
    bool result;
    CallLog calls;
  };
  // Every refused case expects an empty log, because the guards run before the first call. Width 0
  // is allowed and -1 is not. Autofit over 2..3 makes one Columns and Autofit pair per column, and
  // 3..2 is refused.
  const Case cases[] = {
      {"background", [&] { return Excel_SetBkColor_to_Cell(s, 1, 2, 0xFF); }, true,
       logOf({"Cells 2 (3,3)", "Interior 1 ()", "Color 4 (3)"})},
      {"background, row 0", [&] { return Excel_SetBkColor_to_Cell(s, 0, 2, 0xFF); }, false, {}},
      {"width", [&] { return Excel_SetColWidth_to_Cell(s, 2, 0); }, true,
       logOf({"Columns 2 (3)", "ColumnWidth 4 (3)"})},
      {"width below 0", [&] { return Excel_SetColWidth_to_Cell(s, 2, -1); }, false, {}},
      {"height", [&] { return Excel_SetRowHeight_to_Cell(s, 3, 20); }, true,
       logOf({"Rows 2 (3)", "RowHeight 4 (3)"})},
      {"height, row 0", [&] { return Excel_SetRowHeight_to_Cell(s, 0, 20); }, false, {}},
      {"autofit", [&] { return Excel_Column_Autofit(s, 1); }, true,
       logOf({"Columns 2 (3)", "Autofit 1 ()"})},
      {"autofit 0", [&] { return Excel_Column_Autofit(s, 0); }, false, {}},
      {"autofit 2..3", [&] { return Excel_Columns_Autofit(s, 2, 3); }, true,
       logOf({"Columns 2 (3)", "Autofit 1 ()", "Columns 2 (3)", "Autofit 1 ()"})},
      {"autofit 3..2", [&] { return Excel_Columns_Autofit(s, 3, 2); }, false, {}},
      {"orientation", [&] { return Excel_SetOrientation_to_Cell(s, 1, 1, 90); }, true,
       logOf({"Cells 2 (3,3)", "Orientation 4 (3)"})},
      {"orientation, column 0",
       [&] { return Excel_SetOrientation_to_Cell(s, 1, 0, 90); },
       false,
       {}},
      {"unlinked", [&] { return Excel_SetColWidth_to_Cell(Variant(), 1, 1); }, false, {}},
  };
  for (const Case& c : cases) {
    log().clear();
    EXPECT_EQ(c.call(), c.result) << c.name;
    EXPECT_EQ(log(), c.calls) << c.name;
  }
  // The stored values show where each write landed: the cell's interior, row 3's height under the
  // key R3, and the cell's orientation.
  EXPECT_EQ(xl_.at("1!1,2.Interior.Color").toInt(), 0xFF);
  EXPECT_EQ(xl_.at("1!R3.RowHeight").toInt(), 20);
  EXPECT_EQ(xl_.at("1!1,1.Orientation").toInt(), 90);
}

TEST_F(Spreadsheet, BorderNumbersStylesAndSizesAreAdjusted) {
  const Variant s = sheet();
  struct Case {
    int num, style, size;
    const char* border;  // the border written
    int styleWritten, sizeWritten;
  };
  // Case by case, border 7 is written as 4 and -1 as 1, while 0 and 2 stay as they are. Style 0
  // becomes 1, and sizes 0 and -3 become 2. All other values are written unchanged.
  const Case cases[] = {{7, 3, 4, "Borders(4)", 3, 4},
                        {-1, 0, 0, "Borders(1)", 1, 2},
                        {0, 5, -3, "Borders(0)", 5, 2},
                        {2, 1, 3, "Borders(2)", 1, 3}};
  for (const Case& c : cases) {
    log().clear();
    EXPECT_TRUE(Excel_SetBorder1_to_Cell(s, 1, 1, c.num, c.style, c.size, 0x123456));
    const std::string k = std::string("1!1,1.") + c.border + ".";
    EXPECT_EQ(xl_.at(k + "LineStyle").toInt(), c.styleWritten) << c.num;
    EXPECT_EQ(xl_.at(k + "Weight").toInt(), c.sizeWritten) << c.num;
    EXPECT_EQ(xl_.at(k + "Color").toInt(), 0x123456) << c.num;
    // Each attribute is written through its own Cells and Borders chain, so each call makes three
    // chains.
    EXPECT_EQ(log(), logOf({"Cells 2 (3,3)", "Borders 2 (3)", "LineStyle 4 (3)", "Cells 2 (3,3)",
                            "Borders 2 (3)", "Weight 4 (3)", "Cells 2 (3,3)", "Borders 2 (3)",
                            "Color 4 (3)"}));
  }
  // Border 4 still holds style 3 from the first case, since the later cases wrote borders 1, 0 and
  // 2.
  EXPECT_EQ(Excel_GetBorder1_LineStyle_in_Cell(s, 1, 1, 9), 3) << "9 reads border 4";
  EXPECT_EQ(Excel_GetBorder1_LineStyle_in_Cell(s, 0, 1, 1), -1);
  EXPECT_EQ(Excel_GetBorder1_LineStyle_in_Cell(Variant(), 1, 1, 1), -1);
  EXPECT_FALSE(Excel_SetBorder1_to_Cell(s, 1, 0, 1, 1, 1, 0));
}

// ---- rows and blocks

TEST_F(Spreadsheet, RowToStringsFillsOneLinePerColumn) {
  const Variant app = opened();
  // Sheet 2, row 3, columns 2 to 4: the padded text is trimmed, the unset middle cell gives an
  // empty line, and 7 gives "7". The old line is replaced, and the number of lines is returned.
  xl_.setCell(2, 3, 2, Variant(W("Имя  ")));
  xl_.setCell(2, 3, 4, Variant(7));
  kv::LineList list({"old"});
  EXPECT_EQ(Excel_GetRow_to_Strings(app, 2, 3, 2, 4, &list), 3);
  EXPECT_EQ(list.lines(), (std::vector<std::string>{W("Имя"), "", "7"}));
  // The sheet number is checked against the count before the sheet is fetched, then each cell is
  // read once.
  EXPECT_EQ(log(), logOf({"ActiveWorkbook 1 ()", "WorkSheets 1 ()", "Count 1 ()",
                          "WorkSheets 2 (3)", "Cells 2 (3,3)", "Value 1 ()", "Cells 2 (3,3)",
                          "Value 1 ()", "Cells 2 (3,3)", "Value 1 ()"}));
  EXPECT_EQ(Excel_GetRow_to_Strings(app, 2, 3, 4, 2, &list), 0) << "the list is emptied";
  // Sheet 4 is beyond the 3 sheets and a null list has nowhere to write, so both give 0.
  EXPECT_EQ(Excel_GetRow_to_Strings(app, 4, 3, 1, 2, &list), 0);
  EXPECT_EQ(Excel_GetRow_to_Strings(app, 2, 3, 1, 2, nullptr), 0);
}

TEST_F(Spreadsheet, BlocksGoBothWaysAsTwoDimensionalArrays) {
  const Variant app = opened();
  // A 2 by 3 array with bounds starting at 1, each element i*10+j, so element (2,3) holds 23.
  Variant data = Variant::createArray({{1, 2}, {1, 3}}, engine::varVariant);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) {
      const int idx[] = {i, j};
      data.putElement(idx, Variant(i * 10 + j));
    }
  // All four corners 0: the whole array from A1.
  EXPECT_TRUE(Excel_PutCells_from_Variant(app, 1, 0, 0, 0, 0, data).toBool());
  // The range is built from two Cells objects of kind 9, and the whole array is written in one
  // Value call of kind 8204.
  EXPECT_EQ(log(), logOf({"ActiveWorkBook 1 ()", "WorkSheets 1 ()", "Count 1 ()",
                          "ActiveWorkBook 1 ()", "WorkSheets 2 (3)", "Cells 2 (3,3)",
                          "Cells 2 (3,3)", "Range 2 (9,9)", "Value 4 (8204)"}));
  EXPECT_EQ(xl_.cell(1, 2, 3), "23");
  EXPECT_EQ(xl_.cell(1, 1, 1), "11");

  // With corners row 4, column 2 and row 5, column 4, element (2,3) lands at row 5, column 4.
  EXPECT_TRUE(Excel_PutCells_from_Variant(app, 1, 4, 2, 5, 4, data).toBool());
  EXPECT_EQ(xl_.cell(1, 5, 4), "23");
  // An unlinked application gives an empty value, not false; a non-array gives false.
  EXPECT_TRUE(Excel_PutCells_from_Variant(Variant(), 1, 0, 0, 0, 0, data).isEmpty());
  EXPECT_TRUE(Excel_PutCells_from_Variant(app, 9, 0, 0, 0, 0, data).isEmpty());
  const Variant no = Excel_PutCells_from_Variant(app, 1, 0, 0, 0, 0, Variant(5));
  EXPECT_TRUE(no.isBoolean() && !no.rawBool());
  // Corners 3,1,2,1, read in the same order, put the first row after the last, and the block is
  // refused.
  EXPECT_FALSE(ListExcel_PutCells_from_Variant(xl_.sheet(1), 3, 1, 2, 1, data));

  log().clear();
  // Reading rows 1 to 2 and columns 1 to 3 goes through the same count check and Range, then one
  // Value read.
  const Variant back = Excel_GetCells_to_Variant(app, 1, 1, 1, 2, 3);
  EXPECT_EQ(log(), logOf({"ActiveWorkBook 1 ()", "WorkSheets 1 ()", "Count 1 ()",
                          "ActiveWorkBook 1 ()", "WorkSheets 2 (3)", "Cells 2 (3,3)",
                          "Cells 2 (3,3)", "Range 2 (9,9)", "Value 1 ()"}));
  ASSERT_TRUE(back.isArray());
  const int last[] = {2, 3};
  EXPECT_EQ(back.getElement(last).toInt(), 23);
  // A first row of 2 after a last row of 1 gives empty. In the sheet form, column 0 does the same.
  EXPECT_TRUE(Excel_GetCells_to_Variant(app, 1, 2, 1, 1, 1).isEmpty());
  EXPECT_TRUE(ListExcel_GetCells_to_Variant(xl_.sheet(1), 1, 0, 1, 1).isEmpty());
  EXPECT_EQ(ListExcel_GetCells_to_Variant(xl_.sheet(1), 1, 1, 1, 1).toInt(), 11)
      << "one cell: its value as the server answers";
}

TEST_F(Spreadsheet, LinkedMeansNotEmpty) {
  // Only Empty counts as unlinked. Null and the number 0 both count as linked.
  EXPECT_FALSE(YesLinkToOLE(Variant()));
  EXPECT_TRUE(YesLinkToOLE(Variant::null()));
  EXPECT_TRUE(YesLinkToOLE(Variant(0)));
}

// ---- the tree as an outline

class TreeExport : public Spreadsheet {
 protected:
  void SetUp() override {
    // The pump counts its calls and passes the count to onPump_, so a test can act at a chosen
    // pump.
    setMessagePump([this] {
      ++pumps_;
      if (onPump_) onPump_(pumps_);
    });
  }
  // The pump is removed again so that no later test runs with it.
  void TearDown() override { setMessagePump({}); }
  int pumps_ = 0;
  std::function<void(int)> onPump_;
};

TEST_F(TreeExport, OneRootAndOneChildWithoutAHeading) {
  TreeView tree;
  // The leading blank of " Root" is kept in the cell. Each text is prefixed with an apostrophe,
  // and each node goes in the column of its level plus one.
  TreeNode* root = tree.items().add(nullptr, " Root");
  tree.items().addChild(root, "Child");
  const Variant s = sheet();
  // A blank heading adds no heading row. Row 1 holds the date line and the nodes start at row 3,
  // so the root is at A3 and the child at B4, and 4, the last row, is returned.
  EXPECT_EQ(Excel_TreeViewToExcel("  ", s, &tree), 4);
  EXPECT_EQ(xl_.cell(1, 1, 1).rfind("'Date : ", 0), 0u);
  EXPECT_EQ(xl_.cell(1, 3, 1), "' Root");
  EXPECT_EQ(xl_.cell(1, 4, 2), "'Child");
  EXPECT_EQ(xl_.at("1!3,1.Borders(4).LineStyle").toInt(), 3);
  EXPECT_EQ(xl_.at("1!4,2.Borders(4).LineStyle").toInt(), 3);
  // Columns 1 and 2, one per level used, are set to width 2.
  EXPECT_EQ(xl_.at("1!C1.ColumnWidth").toInt(), 2);
  EXPECT_EQ(xl_.at("1!C2.ColumnWidth").toInt(), 2);
  EXPECT_EQ(xl_.at("1!4,2.Borders(1).LineStyle").toInt(), 3);
  EXPECT_TRUE(xl_.at("1!3,2.Borders(1).LineStyle").isEmpty()) << "the walk stops at the parent";
  EXPECT_EQ(
      log(),
      logOf({"Cells 2 (3,3)", "Value 4 (8)",
             // the nodes
             "Cells 2 (3,3)", "Value 4 (8)", "Cells 2 (3,3)", "Borders 2 (3)", "LineStyle 4 (3)",
             "Cells 2 (3,3)", "Value 4 (8)", "Cells 2 (3,3)", "Borders 2 (3)", "LineStyle 4 (3)",
             // the widths
             "Columns 2 (3)", "ColumnWidth 4 (3)", "Columns 2 (3)", "ColumnWidth 4 (3)",
             // row 4: B4 holds the node, A4 is empty, A3 holds the parent
             "Cells 2 (3,3)", "Value 1 ()", "Cells 2 (3,3)", "Value 1 ()", "Cells 2 (3,3)",
             "Borders 2 (3)", "LineStyle 4 (3)", "Cells 2 (3,3)", "Value 1 ()"}));
  EXPECT_EQ(pumps_, 3) << "after each node and each connecting row";
}

TEST_F(TreeExport, AHeadingMovesTheNodesDownAndEmptyTreesStopAtTheHead) {
  TreeView tree;
  const Variant s = sheet();
  // For an empty tree, no heading gives 2 and a heading gives 4. The trimmed heading sits in bold
  // at A3, which moves the nodes to start at row 5.
  EXPECT_EQ(Excel_TreeViewToExcel("", s, &tree), 2);
  EXPECT_EQ(Excel_TreeViewToExcel(" Plan ", s, &tree), 4);
  EXPECT_EQ(xl_.cell(1, 3, 1), "'Plan");
  EXPECT_EQ(xl_.at("1!3,1.Font.Bold").toInt(), 1);

  TreeNode* a = tree.items().add(nullptr, "A");
  TreeNode* b = tree.items().addChild(a, "B");
  tree.items().addChild(b, "C");
  tree.items().addChild(a, "D");
  tree.items().add(nullptr, "E");
  // A(B(C),D) and E take rows 5 to 9, each in the column of its depth plus one.
  EXPECT_EQ(Excel_TreeViewToExcel("Plan", s, &tree), 9);
  EXPECT_EQ(xl_.cell(1, 5, 1), "'A");
  EXPECT_EQ(xl_.cell(1, 6, 2), "'B");
  EXPECT_EQ(xl_.cell(1, 7, 3), "'C");
  EXPECT_EQ(xl_.cell(1, 8, 2), "'D");
  EXPECT_EQ(xl_.cell(1, 9, 1), "'E");
  // D's line runs up past B's rows to A.
  for (int r : {6, 7, 8})
    EXPECT_EQ(xl_.at(ExcelStandIn::key(1, r, 2) + ".Borders(1).LineStyle").toInt(), 3) << r;
  EXPECT_EQ(xl_.at("1!7,3.Borders(1).LineStyle").toInt(), 3);
  // Three levels use columns 1 to 3, so column 4 is never sized.
  EXPECT_EQ(xl_.at("1!C3.ColumnWidth").toInt(), 2);
  EXPECT_TRUE(xl_.at("1!C4.ColumnWidth").isEmpty());

  // An empty sheet handle or a null tree gives 0.
  EXPECT_EQ(Excel_TreeViewToExcel("x", Variant(), &tree), 0);
  EXPECT_EQ(Excel_TreeViewToExcel("x", s, nullptr), 0);
}

TEST_F(TreeExport, AnExportStopsWhenItsTreeOrSheetGoesDuringAPump) {
  auto owned = std::make_unique<TreeView>();
  TreeView* tree = owned.get();
  for (const char* t : {"a", "b", "c", "d"}) tree->items().add(nullptr, t);
  // The handle table owns the tree, so releasing the id at the second pump frees it during the
  // export. Rows 3 and 4 hold a and b, and c is never written.
  const HandleTable::Id id = HandleTable::instance().add(std::move(owned));
  onPump_ = [id](int n) {
    if (n == 2) HandleTable::instance().release(id);
  };
  const Variant s = sheet();
  EXPECT_EQ(Excel_TreeViewToExcel("", s, tree), 4) << "the last row written";
  EXPECT_EQ(xl_.cell(1, 4, 1), "'b");
  EXPECT_EQ(xl_.cell(1, 5, 1), "");

  TreeView kept;
  for (const char* t : {"a", "b", "c"}) kept.items().add(nullptr, t);
  pumps_ = 0;
  onPump_ = [this](int n) {
    // Losing the sheets at the first pump leaves only a at row 3, and the width pass is skipped.
    if (n == 1) *xl_.sheetsGone = true;
  };
  EXPECT_EQ(Excel_TreeViewToExcel("", s, &kept), 3);
  EXPECT_TRUE(xl_.at("1!C1.ColumnWidth").isEmpty());
}

TEST(TreeViewModel, NodesKeepTheFlatDepthFirstOrder) {
  TreeView tree;
  TreeNode* a = tree.items().add(nullptr, "a");
  // add places the new node as a sibling after the given node's whole subtree, or appends a root
  // for nullptr. addChild appends under the given node, so the flat list stays in depth-first
  // order.
  TreeNode* b = tree.items().add(a, "b");  // a sibling: a root after a
  tree.items().addChild(a, "a1");
  TreeNode* a2 = tree.items().addChild(a, "a2");
  tree.items().addChild(a2, "a21");
  tree.items().add(a2, "a3");
  tree.items().addChild(b, "b1");
  std::vector<std::string> order;
  std::vector<int> levels;
  for (int i = 0; i < tree.items().count(); ++i) {
    order.push_back(tree.items().node(i)->text());
    levels.push_back(tree.items().node(i)->level());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a1", "a2", "a21", "a3", "b", "b1"}));
  EXPECT_EQ(levels, (std::vector<int>{0, 1, 1, 2, 1, 0, 1}));
  // Index 7 equals the count and -1 is below 0, so both give nullptr.
  EXPECT_EQ(tree.items().node(7), nullptr);
  EXPECT_EQ(tree.items().node(-1), nullptr);
}

}  // namespace
}  // namespace kv::lib
