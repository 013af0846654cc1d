#include "library/sheets/grid_helpers.h"

#include <algorithm>

#include "library/base/message_pump.h"
#include "library/strings/str_basics.h"
#include "platform/screen_size.h"

namespace kv::lib {
namespace {

// The character of a code, as a one-letter text.
std::string charText(std::uint8_t code, int count = 1) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

// Moves the current cell to (c, r) where these are not fixed.
void moveCursor(StringGrid& sg, int c, int r) {
  if (r >= sg.fixedRows()) sg.setRow(r);
  if (c >= sg.fixedCols()) sg.setCol(c);
}

// Names a grid by id while a routine pumps messages, so that it can be found again; an id
// given for the routine alone is forgotten at the end unless the grid died meanwhile.
class GridLease {
 public:
  explicit GridLease(StringGrid& sg) : id_(HandleTable::instance().idOf(&sg)) {
    if (id_ == 0) {
      id_ = HandleTable::instance().addBorrowed(&sg);
      temporary_ = true;
    }
  }
  ~GridLease() {
    if (temporary_) HandleTable::instance().release(id_);
  }
  GridLease(const GridLease&) = delete;
  GridLease& operator=(const GridLease&) = delete;
  StringGrid* get() const { return HandleTable::instance().get<StringGrid>(id_); }

 private:
  HandleTable::Id id_ = 0;
  bool temporary_ = false;
};

}  // namespace

int StringGrid_Row(const StringGrid* SG) {
  return SG ? SG->row() : -1;
}

int StringGrid_Col(const StringGrid* SG) {
  return SG ? SG->col() : -1;
}

bool StringGrid_Cells_Put(StringGrid* SG, int iCol, int iRow, const std::string& sVal,
                          bool YesMoveCursor) {
  if (!SG || !SG->inRange(iCol, iRow)) return false;
  SG->setCell(iCol, iRow, AllTrim(sVal));
  if (YesMoveCursor) moveCursor(*SG, iCol, iRow);
  return true;
}

std::string StringGrid_Cells_Get(StringGrid* SG, int iCol, int iRow, bool YesMoveCursor) {
  if (!SG || !SG->inRange(iCol, iRow)) return {};
  std::string text = AllTrim(SG->cell(iCol, iRow));
  if (YesMoveCursor) moveCursor(*SG, iCol, iRow);
  return text;
}

void StringGrid_Clear(StringGrid* SG) {
  if (!SG) return;
  SG->clearCells();
  // A grid of the table is freed (it leaves its owner's list); one held elsewhere only loses
  // its id, and its holder frees it.
  if (const auto id = HandleTable::instance().idOf(SG)) HandleTable::instance().release(id);
}

bool StringGrid_AutoResize(StringGrid* SG, bool HideSGBefore, int MinHeight,
                           std::uint8_t CodeCharForHeight, std::uint8_t CodeCharForWidth) {
  if (!SG) return false;
  GridLease lease(*SG);
  StringGrid_AutoSizeColumns(SG, HideSGBefore, CodeCharForWidth);
  // The grid may have gone while the columns were sized.
  if (StringGrid* again = lease.get())
    StringGrid_AutoRowHeight(again, MinHeight, HideSGBefore, CodeCharForHeight);
  return true;
}

void StringGrid_AutoSizeColumns(StringGrid* SG, bool HideSGBefore, std::uint8_t CodeCharForWidth) {
  if (!SG || SG->rowCount() <= 0 || SG->colCount() <= 0) return;
  GridLease lease(*SG);
  const bool wasVisible = SG->visible();
  if (HideSGBefore) SG->setVisible(false);
  for (int c = 0;; ++c) {
    StringGrid* sg = lease.get();
    if (!sg) return;  // freed by an event handler: the columns sized so far stay
    if (c >= sg->colCount()) {
      sg->setVisible(wasVisible);
      return;
    }
    StringGrid_AutoSizeColumn(sg, c, CodeCharForWidth);
    pumpMessages();
  }
}

void StringGrid_AutoSizeColumn(StringGrid* SG, int Col, std::uint8_t CodeChar) {
  if (!SG || SG->rowCount() <= 0 || Col < 0 || Col >= SG->colCount()) return;
  const TextMeasurer& m = textMeasurer();
  int width = 0;
  if (CodeChar != 0) {
    std::size_t n = 0;
    for (int r = 0; r < SG->rowCount(); ++r) n = std::max(n, SG->cell(Col, r).size());
    n = std::clamp<std::size_t>(n, 1, 100);
    width = m.textWidth(SG->font(), charText(CodeChar, static_cast<int>(n) + 1));
  } else {
    for (int r = 0; r < SG->rowCount(); ++r)
      width = std::max(width, m.textWidth(SG->font(), SG->cell(Col, r)));
    width += m.textWidth(SG->font(), "w");
  }
  // Without a screen S is 0: every measured width is above half of it and becomes 0, then 5.
  const int s = kv::screenSize().width;
  if (width > s / 2) width = s / 2 + s / 4;
  if (width <= 0) width = 5;
  SG->setColWidth(Col, width);
}

void StringGrid_AutoRowHeight(StringGrid* SG, int MinHeight, bool HideSGBefore,
                              std::uint8_t CodeCharForHeight) {
  if (!SG || SG->rowCount() <= 0 || SG->colCount() <= 0) return;
  const bool wasVisible = SG->visible();
  if (HideSGBefore) SG->setVisible(false);
  if (MinHeight <= 0) MinHeight = SG->defaultRowHeight();
  const int h = textMeasurer().textHeight(SG->font(), charText(CodeCharForHeight));
  SG->setDefaultRowHeight(std::max(h + h / 8, MinHeight));
  SG->setVisible(wasVisible);
}

}  // namespace kv::lib
