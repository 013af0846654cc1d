// The spreadsheet bridge: the application "Excel.Application" driven through the late-binding
// channel (engine/runtime/values/dispatch.h) by member name, as an outside automation server. It
// starts the application, opens and saves workbooks, reads and writes cells, formats cells,
// rows and columns, moves blocks between a sheet and a two-dimensional array, finds the last
// used cell, inserts pictures and writes a tree as an indented outline.
//
//   Variant xl = Excel_Open(1, 1);                 // visible, one new workbook
//   Variant sheet = Excel_GetList(xl, 1);
//   Excel_PutValue_to_Cell(sheet, 1, 1, 1, 1, "Итого");   // bold, bordered
//   Excel_SaveFile(xl, "/tmp/a.xlsx");
//
// Handles are script values. A handle is linked when it is not empty (a Null handle counts as
// linked and fails at its first call); an unlinked handle or an invalid number gives the
// routine's neutral result without a call. Errors the server raises reach the caller as
// "OLE error %08X: <member>". Cells, Columns, Rows, Borders, Range and WorkSheets with
// arguments are read with the property-get kind, every other read and call with the method
// kind, writes with the property-put kind. Texts are CP1251.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/values/variant.h"
#include "library/sheets/tree_view.h"
#include "platform/line_list.h"

namespace kv::lib {

// True when the value is not empty.
bool YesLinkToOLE(const engine::Variant& HandleAny);

// ---- application and workbooks

// A new "Excel.Application" (a running one is not looked for): Visible := the flag, and with
// YesAddWorkBooks one new workbook. Flags count when their low 8 bits are not all zero.
engine::Variant Excel_Open(int YesVisible, int YesAddWorkBooks);
// A visible application with WorkBooks.Open(fn blank-trimmed); the name is not tested, so the
// server's error for a missing file reaches the caller.
engine::Variant Excel_OpenFile(std::string_view fn);
// As Excel_OpenFile, but empty for a blank name or a file that does not exist.
engine::Variant Excel_OpenExistingFile(std::string_view fn);
// Sheet NumList (from 1) of the active workbook; empty outside 1..its sheet count.
engine::Variant Excel_GetList(const engine::Variant& Excel, int NumList);
// The active workbook's sheet count; 0 for an unlinked handle.
int Excel_GetListCount(const engine::Variant& Excel);
// The name of sheet NumList, blank-trimmed; '' outside 1..the application's sheet count.
std::string Excel_GetNameList(const engine::Variant& Excel, int NumList);
std::string Excel_GetListName(const engine::Variant& Excel, int NumList);
// ActiveWorkbook.SaveAs(fn) after DisplayAlerts := YesAlert, when fn (trimmed) is not empty
// and the file does not exist or YesRewrite is true; false without a call otherwise.
bool Excel_SaveFile(const engine::Variant& Excel, std::string_view fn, bool YesRewrite = true,
                    bool YesAlert = false);
// The last used cell of sheet NumList: with SetCursorToCell the selection moves to it and Row
// and Col are the active cell's; without, they are read from the cell itself. Row and Col are
// 0 and the result false when nothing was found.
bool Excel_GetCoordLastCellInList(const engine::Variant& Excel, int NumList, bool SetCursorToCell,
                                  int& Row, int& Col);

// ---- cells of a sheet handle

// Not wrapped, left and top aligned, Value (blank-trimmed), bold as YesBold, black, and with
// YesBorder > 0 thin lines on all four sides. Row and column are not checked.
bool Excel_PutValue_to_Cell(const engine::Variant& ListExcel, int NRow, int NCol, int YesBold,
                            int YesBorder, std::string_view Value);
// The cell's value as text without trailing blanks.
std::string Excel_GetValue_from_Cell(const engine::Variant& ListExcel, int NRow, int NCol);
// The picture that Pictures.Insert(fnPict) answers after selecting the cell; empty for a
// blank name, an unlinked sheet, a bad cell or a file that does not exist.
engine::Variant Excel_PutPicture_to_Cell(const engine::Variant& ListExcel, int NRow, int NCol,
                                         std::string_view fnPict);
bool Excel_SetBkColor_to_Cell(const engine::Variant& ListExcel, int NRow, int NCol,
                              std::int32_t BkColor);
bool Excel_SetColWidth_to_Cell(const engine::Variant& ListExcel, int NCol, int W);
bool Excel_SetRowHeight_to_Cell(const engine::Variant& ListExcel, int NRow, int H);
bool Excel_Column_Autofit(const engine::Variant& ListExcel, int NCol);
bool Excel_Columns_Autofit(const engine::Variant& ListExcel, int NCol1, int NCol2);
bool Excel_SetOrientation_to_Cell(const engine::Variant& ListExcel, int NRow, int NCol,
                                  int Orientation);
// Border Num (below 0 is 1, above 4 is 4, 0 stays 0): LineStyle (at least 1), Weight (Size;
// 2 for 0 or less), Color.
bool Excel_SetBorder1_to_Cell(const engine::Variant& ListExcel, int NRow, int NCol, int Num,
                              int LineStyle, int Size, std::int32_t bColor);
// The line style of border Num (adjusted as above); -1 for a bad cell or an unlinked sheet.
int Excel_GetBorder1_LineStyle_in_Cell(const engine::Variant& ListExcel, int NRow, int NCol,
                                       int Num);

// ---- rows and blocks

// Row NumRow of sheet NumList, columns NumCol1..NumCol2, one line each (trailing blanks
// removed); the list is emptied first. The list's line count; 0 without a list.
int Excel_GetRow_to_Strings(const engine::Variant& Excel, int NumList, int NumRow, int NumCol1,
                            int NumCol2, kv::LineList* List);
// The block's values as the server answers them (its 1-based two-dimensional array for more
// than one cell); empty for bad corners or unlinked handles.
engine::Variant Excel_GetCells_to_Variant(const engine::Variant& Excel, int NumList, int NRow1,
                                          int NCol1, int NRow2, int NCol2);
engine::Variant ListExcel_GetCells_to_Variant(const engine::Variant& ListExcel, int NRow1,
                                              int NCol1, int NRow2, int NCol2);
// Writes the array into the block; with any corner below 1 the block is the array's own,
// from A1. Empty (not false) when the application or the sheet is not linked.
engine::Variant Excel_PutCells_from_Variant(const engine::Variant& Excel, int NumList, int NRow1,
                                            int NCol1, int NRow2, int NCol2,
                                            const engine::Variant& ArrayData);
bool ListExcel_PutCells_from_Variant(const engine::Variant& ListExcel, int NRow1, int NCol1,
                                     int NRow2, int NCol2, const engine::Variant& ArrayData);

// ---- the tree as an outline

// The date in A1, the heading (blank-trimmed, when given) in A3, then one node a row in the
// column of its level, with lines from each node up to its parent. The last row written; 0
// for an unlinked sheet or no tree. Messages are pumped after each node and each row; when
// the tree or the sheet is gone after a pump the export ends with the rows written so far.
int Excel_TreeViewToExcel(std::string_view sHead, const engine::Variant& ListExcel,
                          const TreeView* ListTree);

// ---- shared with the other exports

// "'Date : " and the current date and time (short date, long time).
std::string ExcelDateLine();
// A handle object found again by its id after a pump: the id it has, or one borrowed for
// the export (forgotten at the end).
class HandleWatch {
 public:
  explicit HandleWatch(const HandleObject* object);
  ~HandleWatch();
  HandleWatch(const HandleWatch&) = delete;
  HandleWatch& operator=(const HandleWatch&) = delete;
  // The object, or nullptr when it has died meanwhile.
  template <class T>
  const T* get() const {
    return HandleTable::instance().get<T>(id_);
  }

 private:
  HandleTable::Id id_ = 0;
  bool borrowed_ = false;
};
// True while the server still serves the object (a sheet whose workbook was closed answers
// no member): looked up, never called.
bool StillServed(const engine::Variant& object);

}  // namespace kv::lib
