// The library's spreadsheet bridge, Jet files and tree export on the real in-process servers:
// what the routines write is in the saved workbook, and reads come back as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "library/base/message_pump.h"
#include "library/servers/excel_server.h"
#include "library/servers/server_registration.h"
#include "library/sheets/jet.h"
#include "library/sheets/spreadsheet.h"
#include "library/sheets/tree_view.h"
#include "platform/cp1251.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using engine::Variant;

std::string W(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

class BridgeOnServer : public ::testing::Test {
 protected:
  // The workbook saved at fn, opened in a fresh application: sheet 1's block as text rows.
  std::vector<std::vector<std::string>> reopen(const std::string& fn, int rows, int cols,
                                               int sheet = 1) {
    // Opens the file in a new application, reads each cell of the block one by one as text into
    // out[r-1][c-1], and quits so no application is left running.
    Variant xl = Excel_OpenFile(fn);
    Variant s = Excel_GetList(xl, sheet);
    std::vector<std::vector<std::string>> out;
    for (int r = 1; r <= rows; ++r) {
      out.emplace_back();
      for (int c = 1; c <= cols; ++c) out.back().push_back(Excel_GetValue_from_Cell(s, r, c));
    }
    engine::CallMember(xl, "Quit", engine::kDispatchMethod, {}, 0, false);
    return out;
  }
  // Declared before dir_, so the servers are still registered while the temporary folder is
  // removed.
  servers::SpreadsheetServersScope servers_;
  test::TempDir dir_;
};

TEST_F(BridgeOnServer, CellsBlocksAndTheLastCellSurviveASave) {
  Variant xl = Excel_Open(0, 1);
  Variant s = Excel_GetList(xl, 1);
  ASSERT_TRUE(s.isDispatch());
  EXPECT_EQ(Excel_GetListCount(xl), 3);
  EXPECT_EQ(Excel_GetNameList(xl, 2), W("Лист2"));
  // A sheet past the last one answers Empty instead of failing.
  EXPECT_TRUE(Excel_GetList(xl, 4).isEmpty());

  // Written with surrounding blanks, it reads back as "Итого" after the save.
  EXPECT_TRUE(Excel_PutValue_to_Cell(s, 1, 1, 1, 1, W(" Итого ")));
  // The leading apostrophe keeps the text with its zeros; the apostrophe itself is not read back.
  EXPECT_TRUE(Excel_PutValue_to_Cell(s, 1, 2, 0, 0, "'0012"));
  EXPECT_TRUE(Excel_SetBorder1_to_Cell(s, 1, 1, 7, 0, 0, 0xFF));
  EXPECT_EQ(Excel_GetBorder1_LineStyle_in_Cell(s, 1, 1, 4), 1);
  // A 1-based 2×2 block holding i*10+j, so (1,1) is 11 and (2,2) is 22.
  Variant data = Variant::createArray({{1, 2}, {1, 2}}, engine::varVariant);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      const int idx[] = {i, j};
      data.putElement(idx, Variant(i * 10 + j));
    }
  // The block lands at rows 3–4 and columns 2–3 of sheet 1, as the reopened rows 3 and 4 show.
  EXPECT_TRUE(Excel_PutCells_from_Variant(xl, 1, 3, 2, 4, 3, data).toBool());
  int row = 0, col = 0;
  // With the flag false or true, the last cell is the block's bottom-right, row 4 and column 3.
  EXPECT_TRUE(Excel_GetCoordLastCellInList(xl, 1, false, row, col));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 3);
  EXPECT_TRUE(Excel_GetCoordLastCellInList(xl, 1, true, row, col));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 3);

  const std::string fn = dir_ / "out.xlsx";
  EXPECT_TRUE(Excel_SaveFile(xl, fn));
  // The file was just written, so a save that may not rewrite it fails.
  EXPECT_FALSE(Excel_SaveFile(xl, fn, false)) << "an existing file without rewrite";
  engine::CallMember(xl, "Quit", engine::kDispatchMethod, {}, 0, false);

  const auto cells = reopen(fn, 4, 3);
  EXPECT_EQ(cells[0], (std::vector<std::string>{W("Итого"), "0012", ""}));
  EXPECT_EQ(cells[2], (std::vector<std::string>{"", "11", "12"}));
  EXPECT_EQ(cells[3], (std::vector<std::string>{"", "21", "22"}));

  Variant again = Excel_OpenFile(fn);
  // Reads the same rows 3–4 and columns 2–3 back; element (2,2) is the value written at (2,2).
  const Variant block = Excel_GetCells_to_Variant(again, 1, 3, 2, 4, 3);
  ASSERT_TRUE(block.isArray());
  const int last[] = {2, 2};
  EXPECT_EQ(block.getElement(last).toInt(), 22);
  kv::LineList line;
  // Row 1, columns 1–3: three strings, with the empty third cell kept as "".
  EXPECT_EQ(Excel_GetRow_to_Strings(again, 1, 1, 1, 3, &line), 3);
  EXPECT_EQ(line.lines(), (std::vector<std::string>{W("Итого"), "0012", ""}));
}

TEST_F(BridgeOnServer, TheTreeOutlineLandsInItsCells) {
  TreeView tree;
  TreeNode* root = tree.items().add(nullptr, "Root");
  tree.items().addChild(root, "Child");
  Variant xl = Excel_Open(0, 1);
  Variant s = Excel_GetList(xl, 1);
  // The root goes in row 3, column 1, and its child in row 4, indented to column 2, so 4 is the
  // last row written.
  EXPECT_EQ(Excel_TreeViewToExcel("", s, &tree), 4);
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 1, 1).rfind("Date : ", 0), 0u)
      << "the apostrophe keeps the date a text and is not read back";
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 3, 1), "Root");
  EXPECT_EQ(Excel_GetValue_from_Cell(s, 4, 2), "Child");
  // The child's cell carries a border of style 3 on sides 4 and 1.
  EXPECT_EQ(Excel_GetBorder1_LineStyle_in_Cell(s, 4, 2, 4), 3);
  EXPECT_EQ(Excel_GetBorder1_LineStyle_in_Cell(s, 4, 2, 1), 3);
  engine::CallMember(xl, "Quit", engine::kDispatchMethod, {}, 0, false);
}

TEST_F(BridgeOnServer, TheTreeOutlineStopsQuietlyWhenAPumpClosesItsWorkbook) {
  TreeView tree;
  TreeNode* root = tree.items().add(nullptr, "Root");
  tree.items().addChild(root, "One");
  tree.items().addChild(root, "Two");
  Variant xl = Excel_Open(0, 1);
  Variant s = Excel_GetList(xl, 1);
  const Variant book = engine::CallMember(xl, "ActiveWorkbook", engine::kDispatchMethod, {});
  int pumps = 0;
  // The pump closes the workbook without saving on its second call, in the middle of the export.
  setMessagePump([&] {
    if (++pumps == 2) {
      Variant no[] = {Variant(false)};
      engine::CallMember(book, "Close", engine::kDispatchMethod, no, 0, false);
    }
  });
  int rows = -1;
  EXPECT_NO_THROW(rows = Excel_TreeViewToExcel("", s, &tree));
  // The pump is reset so later tests run without it.
  setMessagePump({});
  EXPECT_EQ(rows, 4) << "the last row written before the workbook went";
  EXPECT_EQ(pumps, 2);
  // The sheet object belongs to the closed workbook, so it is no longer served.
  EXPECT_FALSE(StillServed(s));
  engine::CallMember(xl, "Quit", engine::kDispatchMethod, {}, 0, false);
}

TEST_F(BridgeOnServer, JetBuildsTheHeaderAndAppendsRows) {
  const std::string fn = dir_ / "t.xlsx";
  // The blank middle name leaves an empty header cell between Name and Price.
  Variant cnn = JetOLEDB40_Create_to_Excel(fn, "Name, ,Price", true, 1, 1, 1, "T");
  ASSERT_TRUE(cnn.isDispatch());
  // An empty column list fills the columns in order; NULL leaves the middle cell empty.
  EXPECT_TRUE(JetOLEDB40_Insert_in_Excel(cnn, 1, "", W("'Чай',NULL,12.5"), "T"));
  // Naming Name and Price skips the blank middle column.
  EXPECT_TRUE(JetOLEDB40_Insert_in_Excel(cnn, 1, "Name,Price", "'Tea',3", "T"));
  EXPECT_TRUE(JetOLEDB40_Close(cnn));

  const auto cells = reopen(fn, 3, 3);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"Name", "", "Price"}));
  EXPECT_EQ(cells[1], (std::vector<std::string>{W("Чай"), "", "12.5"}));
  EXPECT_EQ(cells[2], (std::vector<std::string>{"Tea", "", "3"}));
  Variant xl = Excel_OpenFile(fn);
  // The sheet asked for as "T" reads back as "T1".
  EXPECT_EQ(Excel_GetNameList(xl, 1), "T1");
  engine::CallMember(xl, "Quit", engine::kDispatchMethod, {}, 0, false);

  // Too many sheets for a new workbook: nothing built, so no file and no connection.
  EXPECT_TRUE(JetOLEDB40_Create_to_Excel(dir_ / "none.xlsx", "A", false, 9).isEmpty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.xlsx"));
}

}  // namespace
}  // namespace kv::lib
