// The string grid: a table of texts with fixed rows and columns, a current cell, column widths
// and row heights, as scripts build it and the grid viewer shows it. It is a plain model (no
// Qt): the program's grid widget shows one, tests read it directly. Cells are stored sparsely,
// so large counts cost nothing until written.
//
//   auto sg = std::make_unique<StringGrid>();
//   sg->setColCount(3); sg->setRowCount(5);
//   sg->setCell(1, 1, "x");            // (column, row), both from 0, fixed cells included
//   StringGrid_AutoResize(sg.get());   // sizes the columns by the installed text measurer
//
// Grids cross the script boundary as handle-table ids (platform/handle_table.h). A grid is a
// component: a form or a control that owns it frees it, and a grid freed first leaves its
// owner's list, so nothing frees it twice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/component.h"

namespace kv::lib {

// The font the grid measures and draws its texts with.
struct GridFont {
  std::string name = "MS Sans Serif";
  int size = 8;  // points
  bool bold = false;
  bool italic = false;
};

class StringGrid : public Component {
 public:
  static constexpr int kDefaultColWidth = 64;
  static constexpr int kDefaultRowHeight = 24;

  StringGrid() = default;
  // A copy of the model (what assign copies), with no owner and no id.
  StringGrid(const StringGrid& other) : Component() { assign(other); }
  StringGrid& operator=(const StringGrid& other) {
    if (this != &other) assign(other);
    return *this;
  }

  // Counts. Both are at least 1; a count at or below the fixed count lowers the fixed count
  // to count - 1. Cells outside the new counts are dropped, the current cell stays inside.
  int colCount() const { return colCount_; }
  int rowCount() const { return rowCount_; }
  void setColCount(int n);
  void setRowCount(int n);
  int fixedCols() const { return fixedCols_; }
  int fixedRows() const { return fixedRows_; }
  // Clamped to 0..count - 1.
  void setFixedCols(int n);
  void setFixedRows(int n);

  // The current cell, always outside the fixed rows and columns while the grid has a
  // non-fixed cell. Setting a fixed or absent row or column changes nothing and gives false.
  int row() const { return row_; }
  int col() const { return col_; }
  bool setRow(int r);
  bool setCol(int c);
  // No current cell (row and column -1), as a view without a current index has; a later
  // count change or setRow / setCol brings one back.
  void clearCurrent() { row_ = col_ = -1; }

  // Cells as (column, row); '' outside the grid or never written. Writes outside are ignored.
  const std::string& cell(int c, int r) const;
  void setCell(int c, int r, std::string text);
  bool inRange(int c, int r) const { return c >= 0 && c < colCount_ && r >= 0 && r < rowCount_; }
  // Empties every cell.
  void clearCells() {
    cells_.clear();
    modelChanged();
  }
  std::size_t storedCells() const { return cells_.size(); }

  // Sizes in pixels.
  int colWidth(int c) const;
  void setColWidth(int c, int width);
  int defaultColWidth() const { return defaultColWidth_; }
  void setDefaultColWidth(int width);  // resets every column width
  int rowHeight(int r) const;
  void setRowHeight(int r, int height);
  int defaultRowHeight() const { return defaultRowHeight_; }
  void setDefaultRowHeight(int height);  // resets every row height
  // The columns and rows whose size differs from the default, with their sizes.
  const std::unordered_map<int, int>& sizedCols() const { return colWidths_; }
  const std::unordered_map<int, int>& sizedRows() const { return rowHeights_; }

  bool visible() const { return visible_; }
  void setVisible(bool v) {
    visible_ = v;
    modelChanged();
  }
  // The TGridOptions set as its bits (goFixedVertLine = 1, goFixedHorzLine = 2, ...).
  static constexpr int kDefaultOptions = 0x1F;  // the lines and goRangeSelect
  static constexpr int goVertLine = 1 << 2;
  static constexpr int goHorzLine = 1 << 3;
  static constexpr int goRangeSelect = 1 << 4;
  static constexpr int goEditing = 1 << 10;
  static constexpr int goRowSelect = 1 << 12;
  static constexpr int goAlwaysShowEditor = 1 << 13;
  int options() const { return options_; }
  void setOptions(int options) {
    options_ = options;
    modelChanged();
  }
  GridFont& font() { return font_; }
  const GridFont& font() const { return font_; }

  // Copies counts, fixed counts, cells, sizes, current cell, font and options of another
  // grid; the owner stays.
  void assign(const StringGrid& other);

 protected:
  // Called after every change of the model (a control's view shows it anew).
  virtual void modelChanged() {}

 private:
  static std::uint64_t key(int c, int r) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c)) << 32) |
           static_cast<std::uint32_t>(r);
  }
  void dropOutside();
  void keepCurrentInside();

  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int row_ = 1;
  int col_ = 1;
  int defaultColWidth_ = kDefaultColWidth;
  int defaultRowHeight_ = kDefaultRowHeight;
  std::unordered_map<std::uint64_t, std::string> cells_;
  std::unordered_map<int, int> colWidths_;   // only widths that differ from the default
  std::unordered_map<int, int> rowHeights_;  // likewise
  bool visible_ = true;
  GridFont font_;
  int options_ = kDefaultOptions;
};

// Measures CP1251 text in a font. The program installs one over the toolkit's font metrics;
// without one a fixed-pitch measurer stands in.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int textWidth(const GridFont& font, std::string_view text) const = 0;
  virtual int textHeight(const GridFont& font, std::string_view text) const = 0;
};

// Every character the same width, every text the same height.
class FixedPitchMeasurer : public TextMeasurer {
 public:
  explicit FixedPitchMeasurer(int charWidth = 8, int height = 16)
      : charWidth_(charWidth), height_(height) {}
  int textWidth(const GridFont&, std::string_view text) const override {
    return charWidth_ * static_cast<int>(text.size());
  }
  int textHeight(const GridFont&, std::string_view) const override { return height_; }

 private:
  int charWidth_;
  int height_;
};

// The installed measurer (not owned); nullptr restores the fixed-pitch one. Returns the
// previous one.
const TextMeasurer* setTextMeasurer(const TextMeasurer* measurer);
const TextMeasurer& textMeasurer();

}  // namespace kv::lib
