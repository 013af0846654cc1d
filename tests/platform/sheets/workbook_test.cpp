/*
 * Checks the in-memory workbook model and its helpers without touching files. A Workbook owns its
 * sheets and one format table that equal formats share, and each Sheet keeps only the cells that
 * hold a value, a formula or a non-default format, reporting their used range. Row and column
 * numbers start at 1, and writes outside the grid are refused and change nothing. A seeded random
 * run checks that block writes and single-cell writes give the same cells. Further tests cover
 * sheet-name rules, column fitting, picture headers, date-format detection and shifting of
 * relative references in formulas.
 */
#include "platform/sheets/workbook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sheets/formula_shift.h"

namespace kv::sheets {
namespace {

TEST(SheetModel, ValuesFormulasAndTheUsedRange) {
  Workbook book;
  Sheet& s = *book.addSheet("Лист1");
  EXPECT_TRUE(s.usedRange().empty());
  EXPECT_TRUE(s.setValue(2, 3, Value::ofText("Привет")));
  EXPECT_TRUE(s.setFormula(5, 2, "=C2&\"!\"", Value::ofText("Привет!")));
  EXPECT_EQ(s.formula(5, 2), "C2&\"!\"");  // kept without '='
  EXPECT_EQ(s.value(5, 2), Value::ofText("Привет!"));
  // Range reads as first row, first column, last row, last column: cells (2,3) and (5,2) span rows
  // 2–5 and columns 2–3.
  EXPECT_EQ(s.usedRange(), (Range{2, 2, 5, 3}));
  // A value replaces the formula; clearing drops a cell that keeps no format.
  s.setValue(5, 2, Value::ofNumber(1));
  EXPECT_TRUE(s.formula(5, 2).empty());
  s.clearContents(5, 2);
  EXPECT_EQ(s.cell(5, 2), nullptr);
  // With (5,2) gone only (2,3) is left, so the range shrinks to that one cell.
  EXPECT_EQ(s.usedRange(), (Range{2, 3, 2, 3}));
  // A formatted empty cell counts in the used range.
  s.editFormat(7, 9, [](Format& f) { f.font.bold = true; });
  // An empty cell that only carries bold still widens the range, to rows 2–7 and columns 3–9.
  EXPECT_EQ(s.usedRange(), (Range{2, 3, 7, 9}));
  EXPECT_TRUE(s.format(7, 9).font.bold);
  // Putting back the default format leaves nothing to keep, so the cell itself is removed.
  s.setFormat(7, 9, Format{});
  EXPECT_EQ(s.cell(7, 9), nullptr);
}

TEST(SheetModel, CellsOutsideTheGridChangeNothing) {
  Workbook book;
  Sheet& s = *book.addSheet("S");
  // Row 0, column 0, one past each limit and negative numbers are all refused; kMaxRows and
  // kMaxCols are themselves still inside the grid.
  for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {kMaxRows + 1, 1}, {1, kMaxCols + 1}, {-5, -5}}) {
    EXPECT_FALSE(s.setValue(r, c, Value::ofNumber(1))) << r << "," << c;
    EXPECT_FALSE(s.setFormula(r, c, "1+1"));
    EXPECT_FALSE(s.setFormat(r, c, Format{}));
    EXPECT_FALSE(s.insertPictureData(r, c, "", "x"));
  }
  EXPECT_TRUE(s.setValue(kMaxRows, kMaxCols, Value::ofBool(true)));
  // The single stored cell is the corner one, so none of the refused writes left a cell behind.
  EXPECT_EQ(s.cellCount(), 1u);
  EXPECT_FALSE(s.setColumnWidth(1, -1));
  EXPECT_FALSE(s.setRowHeight(kMaxRows + 1, 10));
}

TEST(SheetModel, FormatsAreSharedAndCellsInAnyOrderStaySorted) {
  Workbook book;
  Sheet& s = *book.addSheet("S");
  Format red;
  red.fill = 0xFF0000;
  red.border(BorderEdge::Bottom).lineStyle = Border::kContinuous;
  for (int c : {5, 1, 3, 2, 4}) {
    s.setValue(1, c, Value::ofNumber(c));
    s.setFormat(1, c, red);
  }
  // Five cells set to equal formats add a single table entry, so formats are matched by value
  // rather than by the cell that set them.
  EXPECT_EQ(book.formatCount(), 2u);  // the default and red
  std::vector<int> order;
  // Columns were written in the order 5, 1, 3, 2, 4 but are visited in ascending order.
  s.forEachCell([&](int, int col, const Cell& cell) {
    order.push_back(col);
    EXPECT_EQ(cell.value.number, col);
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  // Style 99 points at no entry in the format table, so the whole cell is refused.
  EXPECT_FALSE(s.setCell(1, 1, Cell{Value::ofNumber(1), {}, 99}));  // no such style
}

// Blocks put at once and cells written in any row order end as the same cells written one
// by one: formats stay, formulas go, empty values clear, rows left bare disappear.
TEST(SheetModel, BlocksAndCellsInAnyOrderMatchCellByCell) {
  Workbook book;
  Sheet& block = *book.addSheet("Block");
  Sheet& single = *book.addSheet("Single");
  Format bold;
  bold.font.bold = true;
  // A fixed seed makes every run identical, so a failing round number reproduces the failure.
  unsigned seed = 7;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // A linear congruential step; the high bits are used because the low bits of this generator
    // repeat with short periods.
    return static_cast<int>((seed >> 16) % n);
  };
  auto anyValue = [&] {
    switch (next(4)) {
      case 0:
        return Value::empty();
      case 1:
        return Value::ofNumber(next(100));
      case 2:
        return Value::ofText("т" + std::to_string(next(100)));
      default:
        return Value::ofBool(next(2) == 1);
    }
  };
  // Each round picks row 1–12 and column 1–8, then sets a format, sets a formula, or, in two cases
  // out of four, writes a block.
  for (int round = 0; round < 300; ++round) {
    const int row = 1 + next(12), col = 1 + next(8);
    switch (next(4)) {
      case 0: {  // one cell, rows in any order
        // Choosing the default format on an empty cell has to delete it on both sheets.
        const Format f = next(2) ? bold : Format{};
        for (Sheet* s : {&block, &single}) s->setFormat(row, col, f);
        break;
      }
      case 1: {
        const std::string f = "A" + std::to_string(next(9) + 1);
        for (Sheet* s : {&block, &single}) s->setFormula(row, col, f, Value::ofNumber(1));
        break;
      }
      default: {
        // A block reaches at most 3 rows and 4 columns further, so its last cell is at most
        // (15,12), inside the 20 by 16 area compared below.
        const Range r{row, col, row + next(4), col + next(5)};
        std::vector<Value> values;
        // Values are collected row by row, the order setValues reads them in.
        for (int i = r.firstRow; i <= r.lastRow; ++i)
          for (int j = r.firstCol; j <= r.lastCol; ++j) values.push_back(anyValue());
        std::size_t k = 0;
        for (int i = r.firstRow; i <= r.lastRow; ++i)
          for (int j = r.firstCol; j <= r.lastCol; ++j) single.setValue(i, j, values[k++]);
        // The values are moved only after single has used them.
        ASSERT_TRUE(block.setValues(r, std::move(values)));
      }
    }
    // Counts, ranges and every cell are compared after each round, so the first round that
    // diverges is reported.
    ASSERT_EQ(block.cellCount(), single.cellCount()) << round;
    ASSERT_EQ(block.usedRange(), single.usedRange()) << round;
    for (int i = 1; i <= 20; ++i)
      for (int j = 1; j <= 16; ++j) {
        const Cell* a = block.cell(i, j);
        const Cell* b = single.cell(i, j);
        ASSERT_EQ(a == nullptr, b == nullptr) << round << ": " << i << "," << j;
        if (!a) continue;
        ASSERT_EQ(a->value, b->value) << round << ": " << i << "," << j;
        ASSERT_EQ(a->formula, b->formula);
        ASSERT_EQ(a->style, b->style);
      }
  }
  // The stored cells of a block, row by row.
  std::vector<std::pair<int, int>> seen, expected;
  // Rows 3–9 and columns 2–5: only stored cells are visited, in the same row-major order as the
  // scan that builds expected.
  block.forEachCellIn({3, 2, 9, 5}, [&](int r, int c, const Cell&) { seen.emplace_back(r, c); });
  for (int i = 3; i <= 9; ++i)
    for (int j = 2; j <= 5; ++j)
      if (block.cell(i, j)) expected.emplace_back(i, j);
  EXPECT_EQ(seen, expected);
  // A block must fit the grid and its values.
  EXPECT_FALSE(block.setValues({1, 1, 2, 2}, std::vector<Value>(3)));
  // Two values match the two rows, but the second row lies past the grid.
  EXPECT_FALSE(block.setValues({kMaxRows, 1, kMaxRows + 1, 1}, std::vector<Value>(2)));
}

TEST(SheetModel, SheetNames) {
  Workbook book;
  ASSERT_NE(book.addSheet("Лист1"), nullptr);
  struct Case {
    std::string name;
    bool ok;
  };
  // Names are compared without regard to letter case, Cyrillic included; ':' '[' ']' '/' are
  // refused; an apostrophe may appear inside a name but not at either end; 31 characters pass and
  // 32 fail.
  const Case cases[] = {
      {"", false},
      {"лист1", false},  // the same name in other letters
      {"ЛИСТ1", false},
      {"a:b", false},
      {"a[b]", false},
      {"a/b", false},
      {"'quoted", false},
      {"quoted'", false},
      {std::string(31, 'x'), true},
      {std::string(32, 'x'), false},
      {"Сводка за март 2024", true},
      {"it's", true},
      {"\xFF\xFE", false},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(book.checkSheetName(c.name).ok(), c.ok) << c.name;
  // The only clash for this name would be with the sheet itself, so the rename is allowed.
  EXPECT_TRUE(book.renameSheet(0, "ЛИСТ1").ok());  // itself, other letters
  EXPECT_NE(book.findSheet("лист1"), nullptr);
  book.addSheet("B");
  // Inserting at index 0 shifts the rest, giving the order A, ЛИСТ1, B.
  book.addSheet("A", 0);
  EXPECT_EQ(book.sheet(0).name(), "A");
  EXPECT_EQ(book.indexOf(*book.findSheet("b")), 2);
  // A name scoped to sheet index 2, which is B, while B is also made the active sheet.
  book.names().push_back({"Local", "B!$A$1", 2});
  book.setActiveSheet(2);
  // Removing sheet 0 moves every later index down by one: the name's scope and the active sheet
  // both go from 2 to 1.
  EXPECT_TRUE(book.removeSheet(0));
  EXPECT_EQ(book.names()[0].sheet, 1);
  EXPECT_EQ(book.activeSheet(), 1);
}

TEST(SheetModel, MovingAWorkbookKeepsItsSheetsFormats) {
  Workbook a;
  a.addSheet("S")->editFormat(1, 1, [](Format& f) { f.font.italic = true; });
  Workbook b = std::move(a);
  Sheet& s = b.sheet(0);
  // Sheets point back at their workbook, so after the move they must point at b, not at the
  // moved-from a.
  EXPECT_EQ(&s.workbook(), &b);
  EXPECT_TRUE(s.format(1, 1).font.italic);
  s.editFormat(1, 2, [](Format& f) { f.font.italic = true; });
  // The italic entry came along with the move and is reused: the count is the default plus italic.
  EXPECT_EQ(b.formatCount(), 2u);
}

TEST(SheetModel, FittingAColumn) {
  Workbook book;
  Sheet& s = *book.addSheet("S");
  s.setValue(1, 2, Value::ofText("короткий"));
  s.setValue(2, 2, Value::ofText("длинная строка текста"));  // 21 characters, not bytes
  // Without a measure the width follows the longest text counted in characters; the long text is
  // 21 characters but 40 UTF-8 bytes.
  ASSERT_TRUE(s.fitColumn(2));
  EXPECT_NEAR(*s.columnWidth(2), 21.75, 0.01);
  s.setColumnWidth(3, 40);
  // Fitting a column that holds no cells removes its set width, so columnWidth returns nothing.
  s.fitColumn(3);  // empty: back to the default
  EXPECT_FALSE(s.columnWidth(3));

  // A measure sees each shown text with its cell's font; the widest decides.
  s.setValue(3, 2, Value::ofNumber(12.5));
  s.editFormat(3, 2, [](Format& f) { f.font.bold = true; });
  std::vector<std::string> seen;
  const TextWidth measure = [&](std::string_view text, const Font& font) {
    seen.emplace_back(text);
    // Only the bold cell (3,2) measures 30; the two text cells measure 2.
    return font.bold ? 30.0 : 2.0;
  };
  ASSERT_TRUE(s.fitColumn(2, measure));
  // Cells are measured in row order, and the number appears as its shown text, 12.5.
  EXPECT_EQ(seen, (std::vector<std::string>{"короткий", "длинная строка текста", "12.5"}));
  // The measure's result becomes the width as is, 30.0, with nothing added.
  EXPECT_DOUBLE_EQ(*s.columnWidth(2), 30.0);
}

std::string png(int w, int h) {
  // The length is given because the literal holds zero bytes; the 16-byte prefix is followed by
  // width and height.
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (int v : {w, h}) {
    // Each dimension goes in as four big-endian bytes, so png(3, 4) ends its size fields with the
    // bytes 3 and 4. No image data follows, so only detection from the header can use it.
    s += static_cast<char>(v >> 24);
    s += static_cast<char>(v >> 16);
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
  }
  return s + std::string("\x08\x02\0\0\0\0\0\0\0", 9);
}

std::string le(unsigned v, int bytes) {
  std::string s;
  // Low byte first: le(54, 4) gives the bytes 54, 0, 0, 0.
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

TEST(Pictures, TypesAndSizesFromTheHeaders) {
  const std::string jpeg =
      std::string("\xFF\xD8\xFF\xE0\0\x04xx\xFF\xC0\0\x11\x08\0\x20\0\x30", 18) +
      std::string(12, '\0');
  // Width 7 and height 9, each as two little-endian bytes after the six-byte signature.
  const std::string gif = "GIF89a" + le(7, 2) + le(9, 2) + std::string(3, '\0');
  const std::string bmp = "BM" + le(0, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(5, 4) +
                          le(static_cast<unsigned>(-6), 4) + std::string(28, '\0');
  struct Case {
    std::string bytes;
    bool ok;
    PictureType type;
    int w, h;
  };
  // Among the refused inputs, a 20-byte cut of png(3, 4) keeps the 16-byte prefix and the width
  // but loses the height; png(0, 4) is refused for its zero width.
  const Case cases[] = {
      {png(3, 4), true, PictureType::Png, 3, 4},
      {jpeg, true, PictureType::Jpeg, 48, 32},
      {gif, true, PictureType::Gif, 7, 9},
      {bmp, true, PictureType::Bmp, 5, 6},  // a top-down bitmap has a negative height
      {png(0, 4), false, {}, 0, 0},
      {png(3, 4).substr(0, 20), false, {}, 0, 0},
      {jpeg.substr(0, 10), false, {}, 0, 0},
      {"GIF89a", false, {}, 0, 0},
      {"BM", false, {}, 0, 0},
      {"<svg/>", false, {}, 0, 0},
      {"", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    PictureInfo info;
    Status s = identifyPicture(c.bytes, info);
    EXPECT_EQ(s.ok(), c.ok) << c.bytes.size();
    // Every refused input reports Fault::Picture, whatever the reason.
    if (!s) {
      EXPECT_EQ(s.fault(), Fault::Picture);
      continue;
    }
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.width, c.w);
    EXPECT_EQ(info.height, c.h);
  }
}

TEST(Pictures, ABadPictureIsRefusedWhenInserted) {
  Workbook book;
  Sheet& s = *book.addSheet("S");
  Status bad = s.insertPictureData(1, 1, "not a picture", "x.png");
  EXPECT_EQ(bad.fault(), Fault::Picture);
  // A missing file fails as Io before any picture check, and neither failure adds a picture.
  EXPECT_EQ(s.insertPicture(1, 1, "/nonexistent/x.png").fault(), Fault::Io);
  EXPECT_TRUE(s.pictures().empty());
  // A header with a size and no image data behind it is still accepted, and the picture keeps the
  // cell it was put at.
  EXPECT_TRUE(s.insertPictureData(2, 3, png(10, 10), "x.png").ok());
  ASSERT_EQ(s.pictures().size(), 1u);
  EXPECT_EQ(s.pictures()[0].row, 2);
  EXPECT_EQ(s.pictures()[0].info.width, 10);
}

TEST(NumberFormats, WhichShowDates) {
  // Text in quotes and bracketed parts such as [Red] are skipped, so the d in Red counts for
  // nothing, while [h] and the [$-419] prefix still leave date codes; letter case does not matter.
  const std::pair<std::string_view, bool> cases[] = {
      {"", false},
      {"General", false},
      {"0.00", false},
      {"#,##0.00\" руб.\"", false},
      {"0.00E+00", false},
      {"\"day\"0", false},  // letters in quotes
      {"[Red]0.00", false},
      {"dd.mm.yyyy", true},
      {"DD.MM.YYYY", true},
      {"[$-419]d mmmm yyyy", true},
      {"hh:mm:ss", true},
      {"[h]:mm", true},
      {"0;[Red]-0;d", false},  // only the first section counts
  };
  for (auto [f, date] : cases) EXPECT_EQ(isDateFormat(f), date) << f;
}

TEST(SharedFormulas, RelativeReferencesMove) {
  struct Case {
    std::string_view formula;
    int dr, dc;
    std::string_view shifted;
  };
  // Relative parts move by dr rows and dc columns and a $ pins a part: with (2, 3), $A1 keeps
  // column A and goes to row 3, while A$1 goes to column D and keeps row 1. A reference moved to
  // row 0, or one past the last column as XFD1 is, becomes #REF!.
  const Case cases[] = {
      {"A1+B2", 1, 0, "A2+B3"},
      {"$A1+A$1+$A$1", 2, 3, "$A3+D$1+$A$1"},
      {"SUM(A1:B2)*2", 0, 1, "SUM(B1:C2)*2"},
      {"Лист1!A1+'My sheet'!B1", 1, 0, "Лист1!A2+'My sheet'!B2"},
      {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},                    // text in quotes stays
      {"LOG10(A1)+1E+5+0.5", 1, 1, "LOG10(B2)+1E+5+0.5"},  // a function name is no reference
      {"A1-1", -1, 0, "#REF!-1"},                          // moved off the sheet
      {"XFD1", 0, 1, "#REF!"},
      {"TRUE", 1, 1, "TRUE"},
      {"Table1[Col]", 1, 1, "Table1[Col]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shiftFormula(c.formula, c.dr, c.dc), c.shifted) << c.formula;
}

}  // namespace
}  // namespace kv::sheets
