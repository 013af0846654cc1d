// The string-grid routines of scripts and of the library's dialogs: the current cell, cell
// texts with range checks, freeing a grid, and sizing its columns and rows to the texts.
// A nil grid gives the neutral result. Texts are CP1251; sizes are measured by the installed
// text measurer in the grid's font, against the installed screen width.
#pragma once

#include <cstdint>
#include <string>

#include "library/sheets/string_grid.h"

namespace kv::lib {

// The current row / column; -1 for nil.
int StringGrid_Row(const StringGrid* SG);
int StringGrid_Col(const StringGrid* SG);

// Writes sVal blank-trimmed into (iCol, iRow); false and nothing written when SG is nil or the
// cell is outside. With YesMoveCursor the current row / column moves there unless fixed.
bool StringGrid_Cells_Put(StringGrid* SG, int iCol, int iRow, const std::string& sVal,
                          bool YesMoveCursor = false);
// The cell's text blank-trimmed; '' for nil or outside. Moves the cursor as above.
std::string StringGrid_Cells_Get(StringGrid* SG, int iCol, int iRow, bool YesMoveCursor = false);

// Empties every cell and frees the grid: an owner other than the handle table gives it up
// first; a grid the table only borrows and nobody else owns is emptied and loses its id.
void StringGrid_Clear(StringGrid* SG);

// Column widths, then the default row height; false for nil.
bool StringGrid_AutoResize(StringGrid* SG, bool HideSGBefore = true, int MinHeight = 0,
                           std::uint8_t CodeCharForHeight = 65, std::uint8_t CodeCharForWidth = 0);
// Sizes every column, letting the application run between columns; ends early when the grid
// is freed meanwhile (it is found again by its id after each pump).
void StringGrid_AutoSizeColumns(StringGrid* SG, bool HideSGBefore, std::uint8_t CodeCharForWidth);
// CodeChar 0: the widest text plus a "w"; otherwise n + 1 of that character with n the longest
// text's length (1..100). Wider than half the screen: three quarters of it; 0 or less: 5.
void StringGrid_AutoSizeColumn(StringGrid* SG, int Col, std::uint8_t CodeChar);
// Default row height := max(h + h div 8, MinHeight), h the height of the character; MinHeight
// 0 or less stands for the current default row height.
void StringGrid_AutoRowHeight(StringGrid* SG, int MinHeight, bool HideSGBefore,
                              std::uint8_t CodeCharForHeight);

}  // namespace kv::lib
