// The string grid model and its routines: counts and the current cell, ranged cell access,
// freeing, and sizing with a fixed-pitch measurer (8 pixels a character, 16 high) on a
// 1024-pixel screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/base/message_pump.h"
#include "library/sheets/grid_helpers.h"
#include "platform/screen_size.h"

namespace kv::lib {
namespace {

// Installs the fixed-pitch measurer and a screen width for one test.
class Sizing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every Sizing test measures with 8-pixel characters 16 high on a 1024 by 768 screen. TearDown
    // removes the measurer, the screen provider and any pump a test set, so none of them reaches
    // the next test.
    setTextMeasurer(&measurer_);
    kv::setScreenSizeProvider([] { return kv::ScreenSize{1024, 768}; });
  }
  void TearDown() override {
    setTextMeasurer(nullptr);
    kv::setScreenSizeProvider({});
    setMessagePump({});
  }
  FixedPitchMeasurer measurer_{8, 16};
};

StringGrid grid(int cols, int rows) {
  StringGrid g;
  // Columns are set before rows.
  g.setColCount(cols);
  g.setRowCount(rows);
  return g;
}

TEST(StringGridModel, CountsKeepFixedCountsAndCurrentCellInside) {
  StringGrid g = grid(3, 5);
  // A new grid has one fixed row and one fixed column, and the current cell starts at the first
  // non-fixed one, 1,1.
  EXPECT_EQ(g.fixedRows(), 1);
  EXPECT_EQ(g.fixedCols(), 1);
  EXPECT_EQ(g.row(), 1);
  EXPECT_EQ(g.col(), 1);
  EXPECT_FALSE(g.setRow(0)) << "a fixed row is never current";
  // Row 5 equals the count of 5, so it lies outside the grid.
  EXPECT_FALSE(g.setRow(5));
  EXPECT_TRUE(g.setRow(4));
  g.setCell(2, 4, "x");
  // Shrinking to 3 rows moves current row 4 to the last row, 2, and drops the cell at row 4 for
  // good.
  g.setRowCount(3);
  EXPECT_EQ(g.row(), 2) << "the current row follows a shrinking grid";
  EXPECT_EQ(g.cell(2, 4), "");
  g.setRowCount(5);
  EXPECT_EQ(g.cell(2, 4), "") << "cells outside a shrunk grid are gone";
  // Setting the count to the fixed count, 1, drops the fixed count to 0. A count of 0 is then
  // raised to 1.
  g.setRowCount(1);
  EXPECT_EQ(g.fixedRows(), 0) << "a count at the fixed count lowers the fixed count";
  g.setRowCount(0);
  EXPECT_EQ(g.rowCount(), 1);
}

TEST(StringGridModel, LargeCountsCostNothingUntilWritten) {
  // Cells are stored only when written, so a grid of 10^10 cells holds one stored entry.
  StringGrid g = grid(100000, 100000);
  g.setCell(99999, 99999, "z");
  EXPECT_EQ(g.storedCells(), 1u);
  EXPECT_EQ(g.cell(99999, 99999), "z");
  EXPECT_EQ(g.colWidth(5), StringGrid::kDefaultColWidth);
}

TEST(StringGridRoutines, NilGridsGiveNeutralResults) {
  // Every routine accepts a null grid. The getters give -1, false or an empty text, and the others
  // just return.
  EXPECT_EQ(StringGrid_Row(nullptr), -1);
  EXPECT_EQ(StringGrid_Col(nullptr), -1);
  EXPECT_FALSE(StringGrid_Cells_Put(nullptr, 0, 0, "x"));
  EXPECT_EQ(StringGrid_Cells_Get(nullptr, 0, 0), "");
  EXPECT_FALSE(StringGrid_AutoResize(nullptr));
  StringGrid_Clear(nullptr);
  StringGrid_AutoSizeColumns(nullptr, true, 0);
  StringGrid_AutoSizeColumn(nullptr, 0, 0);
  StringGrid_AutoRowHeight(nullptr, 0, true, 65);
}

TEST(StringGridRoutines, CellsAreRangeCheckedTrimmedAndMoveTheCursor) {
  struct Case {
    const char* name;
    int col, row;
    bool move;
    bool ok;
    int curCol, curRow;  // the current cell afterwards (starts at 1,1)
  };
  // A row equal to the count or a negative column is refused and changes nothing. A fixed row or
  // column can be written, but only the non-fixed coordinate becomes current, so column 2, row 0
  // leaves the row at 1.
  const Case cases[] = {
      {"inside, no move", 2, 3, false, true, 1, 1},
      {"inside, move", 2, 3, true, true, 2, 3},
      {"row equal to the count", 1, 5, true, false, 1, 1},
      {"negative column", -1, 1, true, false, 1, 1},
      {"fixed row keeps the row", 2, 0, true, true, 2, 1},
      {"fixed column keeps the column", 0, 4, true, true, 1, 4},
  };
  for (const Case& c : cases) {
    StringGrid g = grid(3, 5);
    EXPECT_EQ(StringGrid_Cells_Put(&g, c.col, c.row, "  x  ", c.move), c.ok) << c.name;
    EXPECT_EQ(g.cell(c.col, c.row), c.ok ? "x" : "") << c.name;
    EXPECT_EQ(g.col(), c.curCol) << c.name;
    EXPECT_EQ(g.row(), c.curRow) << c.name;

    // The same cases run through Get. The cell is preset with padded text only where it is in
    // range, and Get returns it trimmed with the same cursor moves.
    StringGrid h = grid(3, 5);
    if (h.inRange(c.col, c.row)) h.setCell(c.col, c.row, "  x  ");
    EXPECT_EQ(StringGrid_Cells_Get(&h, c.col, c.row, c.move), c.ok ? "x" : "") << c.name;
    EXPECT_EQ(h.col(), c.curCol) << c.name;
    EXPECT_EQ(h.row(), c.curRow) << c.name;
  }
}

TEST(StringGridRoutines, ClearFreesAGridOfTheTable) {
  auto& table = HandleTable::instance();
  // The table owns this grid, so Clear frees it and the id then resolves to nullptr.
  const auto id = table.add(std::make_unique<StringGrid>());
  StringGrid* g = table.get<StringGrid>(id);
  g->setCell(1, 1, "x");
  StringGrid_Clear(g);
  EXPECT_EQ(table.get<StringGrid>(id), nullptr) << "the script's variable names a freed grid";
}

TEST(StringGridRoutines, ClearTakesAnOwnedGridFromItsOwnerFirst) {
  auto& table = HandleTable::instance();
  {
    Component form;
    const auto id = table.add(std::make_unique<StringGrid>());
    StringGrid* g = table.get<StringGrid>(id);
    // construct registers the grid among form's components, and Clear unregisters it before
    // freeing it.
    g->construct(&form);
    ASSERT_EQ(form.components().size(), 1u);
    StringGrid_Clear(g);
    EXPECT_TRUE(form.components().empty())
        << "the form no longer holds it, so it cannot free it again";
    EXPECT_EQ(table.get<StringGrid>(id), nullptr);
  }
  // A grid the program holds only loses its id.
  StringGrid held;
  // addBorrowed gives an id without ownership. Clear releases only the id and empties the cells,
  // while the object itself lives on.
  const auto id = table.addBorrowed(&held);
  held.setCell(1, 1, "x");
  StringGrid_Clear(&held);
  EXPECT_EQ(table.get<StringGrid>(id), nullptr);
  EXPECT_EQ(held.cell(1, 1), "");
}

TEST_F(Sizing, ColumnWidthsFollowTheTexts) {
  struct Case {
    const char* name;
    std::string longest;  // the column's longest text
    int code;             // CodeCharForWidth
    int width;
  };
  // At 8 pixels with code 65, "abc" gives 4 characters, 32, and the empty column gives 2
  // characters, 16. With code 0, the pixel width of the text plus a w is used, so "abcd" gives 40.
  // A width above half the screen, 512, becomes three quarters of it, 768: 600 becomes 768, while
  // exactly 512 stays.
  const Case cases[] = {
      {"3 characters by 'A'", "abc", 65, 4 * 8},
      {"empty column by 'A'", "", 65, 2 * 8},
      {"300 characters: 101 letters, over half the screen", std::string(300, 'x'), 65, 768},
      {"pixels: text plus a 'w'", "abcd", 0, 5 * 8},
      {"pixels, empty column: a 'w'", "", 0, 8},
      {"measured 600 becomes 768", std::string(74, 'x'), 0, 768},  // 75 * 8 = 600
      {"measured 512 stays", std::string(63, 'x'), 0, 512},        // 64 * 8 = 512
  };
  for (const Case& c : cases) {
    StringGrid g = grid(2, 3);
    g.setCell(1, 2, c.longest);
    StringGrid_AutoSizeColumn(&g, 1, static_cast<std::uint8_t>(c.code));
    EXPECT_EQ(g.colWidth(1), c.width) << c.name;
  }
}

TEST_F(Sizing, TheLimitIsTheScreensThatTheScriptsSee) {
  struct Case {
    const char* name;
    kv::ScreenSize screen;
    int measured;  // characters of 8 pixels, the 'w' included
    int width;
  };
  // The same rule applies on a 1280 screen, with a limit of 640 and three quarters at 960. A 0 by
  // 0 screen makes both the limit and the result 0, which is then raised to 5.
  const Case cases[] = {
      {"1280 wide: 700 is above 640 and becomes 960", {1280, 1024}, 700 / 8, 960},
      {"1280 wide: 640 stays", {1280, 1024}, 640 / 8, 640},
      {"no screen: every width is above 0 div 2 and ends at 5", {0, 0}, 3, 5},
  };
  for (const Case& c : cases) {
    kv::setScreenSizeProvider([size = c.screen] { return size; });
    StringGrid g = grid(2, 2);
    // The text is one character shorter than measured, since the added w supplies the last
    // character.
    g.setCell(1, 1, std::string(static_cast<std::size_t>(c.measured - 1), 'x'));
    StringGrid_AutoSizeColumn(&g, 1, 0);
    EXPECT_EQ(g.colWidth(1), c.width) << c.name;
  }
}

TEST_F(Sizing, ZeroWidthBecomesFiveAndOutOfRangeColumnsAreLeft) {
  FixedPitchMeasurer zero(0, 0);
  setTextMeasurer(&zero);
  StringGrid g = grid(2, 2);
  // A zero-pixel measurer gives width 0, which is raised to 5. Columns 2, equal to the count, and
  // -1 are skipped, and column 1 keeps the default.
  StringGrid_AutoSizeColumn(&g, 0, 0);
  EXPECT_EQ(g.colWidth(0), 5);
  StringGrid_AutoSizeColumn(&g, 2, 0);
  StringGrid_AutoSizeColumn(&g, -1, 0);
  EXPECT_EQ(g.colWidth(1), StringGrid::kDefaultColWidth);
}

TEST_F(Sizing, RowHeightNeverDropsBelowTheMinimum) {
  struct Case {
    int defaultHeight, minHeight, expected;
  };
  // h = 16: h + h div 8 = 18.
  const Case cases[] = {{24, 0, 24}, {10, 0, 18}, {10, 40, 40}, {24, -5, 24}, {10, 12, 18}};
  for (const Case& c : cases) {
    StringGrid g = grid(2, 2);
    g.setDefaultRowHeight(c.defaultHeight);
    StringGrid_AutoRowHeight(&g, c.minHeight, true, 65);
    EXPECT_EQ(g.defaultRowHeight(), c.expected) << c.defaultHeight << "/" << c.minHeight;
    EXPECT_TRUE(g.visible());
  }
}

TEST_F(Sizing, AutoResizeHidesWhileSizingAndRestoresTheVisibility) {
  StringGrid g = grid(3, 2);
  g.setCell(0, 0, "abc");
  bool hiddenDuringPump = false;
  int pumps = 0;
  setMessagePump([&] {
    ++pumps;
    hiddenDuringPump = hiddenDuringPump || !g.visible();
  });
  // Three columns give three pumps, each while the grid is hidden, and afterwards it is visible
  // again. Column 0 is 4 characters of 8 pixels for "abc", and 40 ends up as the default row
  // height.
  EXPECT_TRUE(StringGrid_AutoResize(&g, true, 40, 65, 65));
  EXPECT_EQ(pumps, 3) << "one pump per column";
  EXPECT_TRUE(hiddenDuringPump);
  EXPECT_TRUE(g.visible());
  EXPECT_EQ(g.colWidth(0), 4 * 8);
  EXPECT_EQ(g.defaultRowHeight(), 40);

  g.setVisible(false);
  // Visibility goes back to what it was before, so a hidden grid stays hidden.
  StringGrid_AutoResize(&g, false);
  EXPECT_FALSE(g.visible()) << "a hidden grid stays hidden";
}

TEST_F(Sizing, AutoSizeColumnsStopsWhenAnEventFreesTheGrid) {
  auto& table = HandleTable::instance();
  const auto id = table.add(std::make_unique<StringGrid>());
  StringGrid* g = table.get<StringGrid>(id);
  g->setColCount(4);
  g->setCell(0, 0, "abcdef");
  int pumps = 0;
  setMessagePump([&] {
    if (++pumps == 2) table.release(id);  // a timer's handler frees the grid
  });
  // The call still reports true even though the grid is freed at the second pump.
  EXPECT_TRUE(StringGrid_AutoResize(g, true, 0, 65, 0));
  EXPECT_EQ(pumps, 2) << "no column is sized after the grid is gone";
}

}  // namespace
}  // namespace kv::lib
