/*
 * Implements the string grid model: each setter clamps counts, fixed counts and the current cell,
 * then calls modelChanged so an attached view can redraw. Cells, column widths and row heights are
 * kept in sparse maps. A cell key packs the column into the high 32 bits and the row into the low
 * 32 bits, and dropOutside unpacks it when a count shrinks. Sizes equal to the default are not
 * stored, so changing a default resets them all. A process-wide text measurer pointer is kept
 * here, with a fixed-pitch fallback while none is installed.
 */
#include "library/sheets/string_grid.h"

#include <algorithm>
#include <utility>

namespace kv::lib {
namespace {

// A single static empty string lets cell return a reference for absent cells without allocating.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

// The current index inside [fixed, count - 1], or the last index when every one is fixed.
int keepInside(int index, int fixed, int count) {
  // The early return keeps std::clamp from getting a lower bound above the upper one. With count 4
  // and fixed 2, index 0 becomes 2 and index 9 becomes 3.
  if (count <= fixed) return count - 1;
  return std::clamp(index, fixed, count - 1);
}

const TextMeasurer*& installedMeasurer() {
  static const TextMeasurer* measurer = nullptr;
  return measurer;
}

}  // namespace

void StringGrid::setColCount(int n) {
  // A count below 1 is raised to 1. The fixed count is then lowered so at least one column stays
  // non-fixed: 3 fixed with n = 2 gives 1 fixed.
  colCount_ = std::max(n, 1);
  if (fixedCols_ >= colCount_) fixedCols_ = colCount_ - 1;
  // Stale cells and widths are dropped before the current cell is clamped into the new range.
  dropOutside();
  keepCurrentInside();
  modelChanged();
}

void StringGrid::setRowCount(int n) {
  rowCount_ = std::max(n, 1);
  if (fixedRows_ >= rowCount_) fixedRows_ = rowCount_ - 1;
  dropOutside();
  keepCurrentInside();
  modelChanged();
}

void StringGrid::setFixedCols(int n) {
  // With 5 columns, n = 9 gives 4 and n = -1 gives 0. A current column that falls inside the new
  // fixed block is then moved right of it.
  fixedCols_ = std::clamp(n, 0, colCount_ - 1);
  keepCurrentInside();
  modelChanged();
}

void StringGrid::setFixedRows(int n) {
  fixedRows_ = std::clamp(n, 0, rowCount_ - 1);
  keepCurrentInside();
  modelChanged();
}

bool StringGrid::setRow(int r) {
  // A rejected row leaves row_ unchanged and sends no change notice.
  if (r < fixedRows_ || r >= rowCount_) return false;
  row_ = r;
  modelChanged();
  return true;
}

bool StringGrid::setCol(int c) {
  if (c < fixedCols_ || c >= colCount_) return false;
  col_ = c;
  modelChanged();
  return true;
}

const std::string& StringGrid::cell(int c, int r) const {
  if (!inRange(c, r)) return emptyText();
  const auto it = cells_.find(key(c, r));
  return it == cells_.end() ? emptyText() : it->second;
}

void StringGrid::setCell(int c, int r, std::string text) {
  if (!inRange(c, r)) return;
  // An empty text erases the entry, so storedCells counts only non-empty cells.
  if (text.empty())
    cells_.erase(key(c, r));
  else
    cells_[key(c, r)] = std::move(text);
  modelChanged();
}

int StringGrid::colWidth(int c) const {
  const auto it = colWidths_.find(c);
  return it == colWidths_.end() ? defaultColWidth_ : it->second;
}

void StringGrid::setColWidth(int c, int width) {
  if (c < 0 || c >= colCount_) return;
  // Only widths that differ from the default are stored, so sizedCols lists just the columns that
  // really differ.
  if (width == defaultColWidth_)
    colWidths_.erase(c);
  else
    colWidths_[c] = width;
  modelChanged();
}

void StringGrid::setDefaultColWidth(int width) {
  defaultColWidth_ = width;
  colWidths_.clear();
  modelChanged();
}

int StringGrid::rowHeight(int r) const {
  const auto it = rowHeights_.find(r);
  return it == rowHeights_.end() ? defaultRowHeight_ : it->second;
}

void StringGrid::setRowHeight(int r, int height) {
  if (r < 0 || r >= rowCount_) return;
  if (height == defaultRowHeight_)
    rowHeights_.erase(r);
  else
    rowHeights_[r] = height;
  modelChanged();
}

void StringGrid::setDefaultRowHeight(int height) {
  defaultRowHeight_ = height;
  rowHeights_.clear();
  modelChanged();
}

void StringGrid::assign(const StringGrid& other) {
  colCount_ = other.colCount_;
  rowCount_ = other.rowCount_;
  fixedCols_ = other.fixedCols_;
  fixedRows_ = other.fixedRows_;
  row_ = other.row_;
  col_ = other.col_;
  defaultColWidth_ = other.defaultColWidth_;
  defaultRowHeight_ = other.defaultRowHeight_;
  cells_ = other.cells_;
  colWidths_ = other.colWidths_;
  rowHeights_ = other.rowHeights_;
  visible_ = other.visible_;
  font_ = other.font_;
  options_ = other.options_;
  modelChanged();
}

void StringGrid::dropOutside() {
  // The column is unpacked from the high 32 bits of the key and the row from the low 32 bits,
  // mirroring key(). Only the upper bounds are tested, because setCell stores nothing outside the
  // grid.
  std::erase_if(cells_, [this](const auto& entry) {
    const int c = static_cast<int>(entry.first >> 32);
    const int r = static_cast<int>(entry.first & 0xFFFFFFFFu);
    return c >= colCount_ || r >= rowCount_;
  });
  std::erase_if(colWidths_, [this](const auto& e) { return e.first >= colCount_; });
  std::erase_if(rowHeights_, [this](const auto& e) { return e.first >= rowCount_; });
}

void StringGrid::keepCurrentInside() {
  row_ = keepInside(row_, fixedRows_, rowCount_);
  col_ = keepInside(col_, fixedCols_, colCount_);
}

const TextMeasurer* setTextMeasurer(const TextMeasurer* measurer) {
  // Swaps in the new pointer and returns the old one, so a caller can restore it later.
  return std::exchange(installedMeasurer(), measurer);
}

const TextMeasurer& textMeasurer() {
  static const FixedPitchMeasurer fixedPitch;
  const TextMeasurer* m = installedMeasurer();
  // When nothing is installed, a static fixed-pitch measurer is used: 8 pixels per character and
  // 16 pixels per line.
  return m ? *m : fixedPitch;
}

}  // namespace kv::lib
