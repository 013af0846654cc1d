/*
 * Drives the spreadsheet application through late-bound dispatch calls: starting it, opening and
 * saving workbooks, finding sheets by number from 1, reading and formatting single cells, moving
 * blocks through variant arrays, and writing a tree view as an indented outline. Most entries
 * first check that their handle is linked (not empty) through YesLinkToOLE and return an empty,
 * false, 0 or -1 result otherwise. The helpers read, item, run and put choose the dispatch kind.
 * Sheets are reached through the active workbook, so calls given the application act on whichever
 * workbook is active. HandleWatch and StillServed let the outline writer pump messages and then
 * notice a tree or sheet that went away meanwhile.
 */
#include "library/sheets/spreadsheet.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "engine/runtime/values/datetext.h"
#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/base/message_pump.h"
#include "library/strings/str_basics.h"
#include "library/strings/variants.h"
#include "platform/date_serial.h"
#include "platform/file_io.h"

namespace kv::lib {

using engine::CallMember;
using engine::DispatchFlags;
using engine::kDispatchMethod;
using engine::kDispatchPropertyGet;
using engine::kDispatchPropertyPut;
using engine::Variant;

namespace {

constexpr std::string_view kProgId = "Excel.Application";
constexpr int kLastCellType = 11;  // xlCellTypeLastCell
constexpr int kContinuous = 1, kThin = 2, kDot = 3;
constexpr int kAlignLeft = 2, kAlignTop = 1;
constexpr int kLeftBorder = 1, kBottomBorder = 4;

// A read of the method kind (a member without arguments, or a call that answers).
Variant read(const Variant& o, std::string_view member, std::initializer_list<Variant> args = {},
             engine::ByRefMask byRef = 0) {
  // The arguments are copied into a vector because the elements of an initializer_list are const
  // and CallMember takes a mutable span; byRef lets a caller mark arguments as passed by
  // reference.
  std::vector<Variant> a(args);
  return CallMember(o, member, kDispatchMethod, a, byRef, true);
}
// A read of the property-get kind: Cells, Columns, Rows, Borders, Range, WorkSheets with
// arguments.
Variant item(const Variant& o, std::string_view member, std::initializer_list<Variant> args) {
  std::vector<Variant> a(args);
  return CallMember(o, member, kDispatchPropertyGet, a, 0, true);
}
// A call made as a statement: no result asked for.
void run(const Variant& o, std::string_view member, std::initializer_list<Variant> args = {},
         engine::ByRefMask byRef = 0) {
  std::vector<Variant> a(args);
  CallMember(o, member, kDispatchMethod, a, byRef, false);
}
void put(const Variant& o, std::string_view member, Variant value) {
  std::array<Variant, 1> a{std::move(value)};
  CallMember(o, member, kDispatchPropertyPut, a, 0, false);
}

Variant cellOf(const Variant& sheet, int row, int col) {
  return item(sheet, "Cells", {Variant(row), Variant(col)});
}
Variant text(std::string_view s) {
  return Variant::fromOleStr(s);
}
// Only the low byte counts: 256 reads as false, while 1 and 255 read as true.
bool flag(int v) {
  return (v & 0xFF) != 0;
}
// A cell's value as text; Null and empty read as ''.
std::string valueText(const Variant& v) {
  return v.isEmpty() || v.isNull() ? std::string() : v.toString();
}
// Border indexes are held to 1..4 at the ends: -3 becomes 1, 7 becomes 4, and 2 stays 2.
int adjustBorder(int num) {
  return num < 0 ? 1 : num > 4 ? 4 : num;
}

// The active workbook's sheet NumList, after the checks of the row and last-cell readers:
// the application's sheet count, a workbook, and the sheet itself not empty.
Variant checkedSheet(const Variant& Excel, int NumList) {
  // A sheet number above the count gives an empty handle without asking the workbook for the
  // sheet.
  if (read(read(Excel, "WorkSheets"), "Count").toInt() < NumList) return {};
  const Variant book = read(Excel, "ActiveWorkbook");
  if (!YesLinkToOLE(book)) return {};
  return item(book, "WorkSheets", {Variant(NumList)});
}

double nowSerial() {
  // The local time now as a date serial, the day number plus the time-of-day fraction. Seconds are
  // held to 59 so that a leap second still encodes, and a date or time that fails to encode counts
  // as 0.
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const double day = date::encodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(0);
  return day + date::encodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0).value_or(0);
}

}  // namespace

// A handle counts as linked when its value is not empty; whether its server still answers is the
// question StillServed asks.
bool YesLinkToOLE(const Variant& HandleAny) {
  return Variant_IsNotEmpty(HandleAny);
}

// The leading apostrophe makes the cell keep the line as text.
std::string ExcelDateLine() {
  return "'Date : " + engine::dateTimeToStr(nowSerial());
}

// An existing table entry for the object is reused; otherwise the object is borrowed under a new
// id that the destructor releases, so a watch releases only an id it added itself.
HandleWatch::HandleWatch(const HandleObject* object) {
  if (!object) return;
  HandleTable& t = HandleTable::instance();
  id_ = t.idOf(object);
  if (id_ == 0) {
    id_ = t.addBorrowed(const_cast<HandleObject*>(object));
    borrowed_ = true;
  }
}
HandleWatch::~HandleWatch() {
  if (borrowed_) HandleTable::instance().release(id_);
}

// A dispatch handle counts as still served while its server can look up the name Cells; a handle
// that is not a dispatch, or holds a null one, does not.
bool StillServed(const Variant& object) {
  if (!object.isDispatch() || !object.dispatch()) return false;
  engine::DispId id = 0;
  return !engine::OleFailed(object.dispatch()->lookup("Cells", id));
}

// ---- application and workbooks

Variant Excel_Open(int YesVisible, int YesAddWorkBooks) {
  // Visibility is set from the low byte of YesVisible, and one workbook is added when the low byte
  // of YesAddWorkBooks is nonzero.
  Variant excel = engine::CreateOleObject(kProgId);
  put(excel, "Visible", Variant(flag(YesVisible)));
  if (flag(YesAddWorkBooks)) run(read(excel, "Workbooks"), "Add");
  return excel;
}

Variant Excel_OpenFile(std::string_view fn) {
  // The application is always visible and gets no new workbook; the trimmed name is opened without
  // checking that the file exists.
  Variant excel = Excel_Open(1, 0);
  if (YesLinkToOLE(excel)) run(read(excel, "WorkBooks"), "Open", {text(AllTrim(fn))});
  return excel;
}

Variant Excel_OpenExistingFile(std::string_view fn) {
  const std::string name = AllTrim(fn);
  // Unlike Excel_OpenFile, a blank or missing file gives an empty handle before the application
  // starts.
  if (name.empty() || !isRegularFile(name)) return {};
  Variant excel = Excel_Open(1, 0);
  if (YesLinkToOLE(excel)) run(read(excel, "WorkBooks"), "Open", {text(name)});
  return excel;
}

Variant Excel_GetList(const Variant& Excel, int NumList) {
  if (!YesLinkToOLE(Excel) || NumList <= 0) return {};
  // Numbers 0 and below, and numbers above the active workbook's sheet count, give an empty
  // handle; for example, NumList 3 in a two-sheet workbook.
  if (NumList > read(read(read(Excel, "ActiveWorkBook"), "WorkSheets"), "Count").toInt()) return {};
  return item(read(Excel, "ActiveWorkBook"), "WorkSheets", {Variant(NumList)});
}

int Excel_GetListCount(const Variant& Excel) {
  if (!YesLinkToOLE(Excel)) return 0;
  return read(read(read(Excel, "ActiveWorkBook"), "WorkSheets"), "Count").toInt();
}

std::string Excel_GetNameList(const Variant& Excel, int NumList) {
  if (!YesLinkToOLE(Excel) || NumList <= 0) return {};
  if (NumList > read(read(Excel, "WorkSheets"), "Count").toInt()) return {};
  const Variant sheet = item(read(Excel, "ActiveWorkbook"), "WorkSheets", {Variant(NumList)});
  return AllTrim(valueText(read(sheet, "Name")));
}

// Gives the same result as Excel_GetNameList.
std::string Excel_GetListName(const Variant& Excel, int NumList) {
  return Excel_GetNameList(Excel, NumList);
}

// An existing file without YesRewrite returns false before the application is touched. YesAlert
// sets DisplayAlerts, so false lets SaveAs overwrite without a prompt, and the name is passed with
// a by-reference mask of 1.
bool Excel_SaveFile(const Variant& Excel, std::string_view fn, bool YesRewrite, bool YesAlert) {
  const std::string name = Trim(fn);
  if (name.empty() || !YesLinkToOLE(Excel)) return false;
  if (isRegularFile(name) && !YesRewrite) return false;
  put(Excel, "DisplayAlerts", Variant(YesAlert));
  run(read(Excel, "ActiveWorkbook"), "SaveAs", {text(name)}, 1);
  return true;
}

bool Excel_GetCoordLastCellInList(const Variant& Excel, int NumList, bool SetCursorToCell, int& Row,
                                  int& Col) {
  // Row and Col are zeroed first, so every false return leaves them at 0.
  Row = 0;
  Col = 0;
  if (NumList < 1 || !YesLinkToOLE(Excel)) return false;
  const Variant sheet = checkedSheet(Excel, NumList);
  if (!YesLinkToOLE(sheet)) return false;
  // With SetCursorToCell the last cell is selected and read back through ActiveCell, so the
  // sheet's selection moves; otherwise the last cell is found from A1 without selecting it.
  if (SetCursorToCell) {
    const Variant selected =
        read(read(read(sheet, "Cells"), "SpecialCells", {Variant(kLastCellType)}), "Select");
    // The server answers a successful Select with True (-1 as an integer).
    if (!(selected.isBoolean() ? selected.rawBool() : selected.toInt() == -1)) return false;
    const Variant active = read(Excel, "ActiveCell");
    Row = read(active, "Row").toInt();
    Col = read(active, "Column").toInt();
    return true;
  }
  const Variant cell =
      read(item(sheet, "Range", {text("A1")}), "SpecialCells", {Variant(kLastCellType)});
  if (!YesLinkToOLE(cell)) return false;
  Row = read(cell, "Row").toInt();
  Col = read(cell, "Column").toInt();
  return true;
}

// ---- cells

bool Excel_PutValue_to_Cell(const Variant& ListExcel, int NRow, int NCol, int YesBold,
                            int YesBorder, std::string_view Value) {
  if (!YesLinkToOLE(ListExcel)) return false;
  // Each property is set on a Cells(row, col) object fetched afresh; the value is trimmed and
  // written as text, and when YesBorder is positive borders 1 to 4 each get a continuous thin
  // line.
  put(cellOf(ListExcel, NRow, NCol), "WrapText", Variant(false));
  put(cellOf(ListExcel, NRow, NCol), "HorizontalAlignment", Variant(kAlignLeft));
  put(cellOf(ListExcel, NRow, NCol), "VerticalAlignment", Variant(kAlignTop));
  put(cellOf(ListExcel, NRow, NCol), "Value", text(AllTrim(Value)));
  put(read(cellOf(ListExcel, NRow, NCol), "Font"), "Bold", Variant(YesBold));
  put(read(cellOf(ListExcel, NRow, NCol), "Font"), "Color", Variant(0));
  if (YesBorder > 0)
    for (int j = 1; j <= 4; ++j) {
      put(item(cellOf(ListExcel, NRow, NCol), "Borders", {Variant(j)}), "LineStyle",
          Variant(kContinuous));
      put(item(cellOf(ListExcel, NRow, NCol), "Borders", {Variant(j)}), "Weight", Variant(kThin));
    }
  return true;
}

std::string Excel_GetValue_from_Cell(const Variant& ListExcel, int NRow, int NCol) {
  // Only trailing blanks are trimmed, so leading blanks in a cell survive; a Null or empty cell
  // gives ''.
  if (NRow < 1 || NCol < 1 || !YesLinkToOLE(ListExcel)) return {};
  return RTrim(valueText(read(cellOf(ListExcel, NRow, NCol), "Value")));
}

Variant Excel_PutPicture_to_Cell(const Variant& ListExcel, int NRow, int NCol,
                                 std::string_view fnPict) {
  const std::string name = AllTrim(fnPict);
  if (name.empty() || !YesLinkToOLE(ListExcel) || NRow < 1 || NCol < 1 || !isRegularFile(name))
    return {};
  // The cell is selected first because the picture is inserted at the selection; the handle of the
  // inserted picture is returned.
  run(cellOf(ListExcel, NRow, NCol), "Select");
  return read(read(ListExcel, "Pictures"), "Insert", {text(name)}, 1);
}

bool Excel_SetBkColor_to_Cell(const Variant& ListExcel, int NRow, int NCol, std::int32_t BkColor) {
  if (NRow < 1 || NCol < 1 || !YesLinkToOLE(ListExcel)) return false;
  put(read(cellOf(ListExcel, NRow, NCol), "Interior"), "Color", Variant(BkColor));
  return true;
}

bool Excel_SetColWidth_to_Cell(const Variant& ListExcel, int NCol, int W) {
  // A width of 0 is accepted; only a negative width is refused, and the same holds for row
  // heights.
  if (NCol < 1 || W < 0 || !YesLinkToOLE(ListExcel)) return false;
  put(item(ListExcel, "Columns", {Variant(NCol)}), "ColumnWidth", Variant(W));
  return true;
}

bool Excel_SetRowHeight_to_Cell(const Variant& ListExcel, int NRow, int H) {
  if (NRow < 1 || H < 0 || !YesLinkToOLE(ListExcel)) return false;
  put(item(ListExcel, "Rows", {Variant(NRow)}), "RowHeight", Variant(H));
  return true;
}

bool Excel_Column_Autofit(const Variant& ListExcel, int NCol) {
  if (NCol < 1 || !YesLinkToOLE(ListExcel)) return false;
  run(item(ListExcel, "Columns", {Variant(NCol)}), "Autofit");
  return true;
}

bool Excel_Columns_Autofit(const Variant& ListExcel, int NCol1, int NCol2) {
  // Columns NCol1 through NCol2 inclusive are fitted, so 2..4 fits three columns; a reversed range
  // gives false.
  if (NCol1 < 1 || NCol2 < NCol1 || !YesLinkToOLE(ListExcel)) return false;
  for (int n = NCol1; n <= NCol2; ++n) run(item(ListExcel, "Columns", {Variant(n)}), "Autofit");
  return true;
}

bool Excel_SetOrientation_to_Cell(const Variant& ListExcel, int NRow, int NCol, int Orientation) {
  if (NRow < 1 || NCol < 1 || !YesLinkToOLE(ListExcel)) return false;
  put(cellOf(ListExcel, NRow, NCol), "Orientation", Variant(Orientation));
  return true;
}

bool Excel_SetBorder1_to_Cell(const Variant& ListExcel, int NRow, int NCol, int Num, int LineStyle,
                              int Size, std::int32_t bColor) {
  if (NRow < 1 || NCol < 1 || !YesLinkToOLE(ListExcel)) return false;
  // Arguments out of range are adjusted rather than refused: a line style below 1 becomes 1 and a
  // size of 0 or less becomes 2.
  Num = adjustBorder(Num);
  if (LineStyle < 1) LineStyle = 1;
  if (Size <= 0) Size = 2;
  const auto border = [&] {
    return item(cellOf(ListExcel, NRow, NCol), "Borders", {Variant(Num)});
  };
  put(border(), "LineStyle", Variant(LineStyle));
  put(border(), "Weight", Variant(Size));
  put(border(), "Color", Variant(bColor));
  return true;
}

int Excel_GetBorder1_LineStyle_in_Cell(const Variant& ListExcel, int NRow, int NCol, int Num) {
  // -1 marks bad coordinates or an unlinked sheet, so a caller can tell it apart from a line style
  // read from the cell.
  if (NRow < 1 || NCol < 1 || !YesLinkToOLE(ListExcel)) return -1;
  return read(item(cellOf(ListExcel, NRow, NCol), "Borders", {Variant(adjustBorder(Num))}),
              "LineStyle")
      .toInt();
}

// ---- rows and blocks

int Excel_GetRow_to_Strings(const Variant& Excel, int NumList, int NumRow, int NumCol1, int NumCol2,
                            kv::LineList* List) {
  // Without a list the result is 0. Otherwise the list is emptied first, so every refusal below
  // returns 0 through count().
  if (!List) return 0;
  List->clear();
  if (NumList <= 0 || NumRow <= 0 || NumCol1 <= 0 || NumCol2 < NumCol1 || !YesLinkToOLE(Excel))
    return List->count();
  const Variant book = read(Excel, "ActiveWorkbook");
  if (!YesLinkToOLE(book)) return List->count();
  if (NumList > read(read(Excel, "WorkSheets"), "Count").toInt()) return List->count();
  const Variant sheet = item(book, "WorkSheets", {Variant(NumList)});
  if (!YesLinkToOLE(sheet)) return List->count();
  // One line per column, right-trimmed; columns 2..5 give four lines, with an empty cell as ''.
  for (int c = NumCol1; c <= NumCol2; ++c)
    List->add(RTrim(valueText(read(cellOf(sheet, NumRow, c), "Value"))));
  return List->count();
}

Variant ListExcel_GetCells_to_Variant(const Variant& ListExcel, int NRow1, int NCol1, int NRow2,
                                      int NCol2) {
  if (NRow1 <= 0 || NRow2 < NRow1 || NCol1 <= 0 || NCol2 < NCol1 || !YesLinkToOLE(ListExcel))
    return {};
  Variant result =
      Variant::createArray({{1, NRow2 - NRow1 + 1}, {1, NCol2 - NCol1 + 1}}, engine::varVariant);
  // The whole block is read in one call as the Value of Range(first cell, last cell).
  const Variant range =
      item(ListExcel, "Range", {cellOf(ListExcel, NRow1, NCol1), cellOf(ListExcel, NRow2, NCol2)});
  result = read(range, "Value");
  return result;
}

Variant Excel_GetCells_to_Variant(const Variant& Excel, int NumList, int NRow1, int NCol1,
                                  int NRow2, int NCol2) {
  if (!YesLinkToOLE(Excel)) return {};
  const Variant sheet = Excel_GetList(Excel, NumList);
  if (!YesLinkToOLE(sheet)) return {};
  return ListExcel_GetCells_to_Variant(sheet, NRow1, NCol1, NRow2, NCol2);
}

bool ListExcel_PutCells_from_Variant(const Variant& ListExcel, int NRow1, int NCol1, int NRow2,
                                     int NCol2, const Variant& ArrayData) {
  if (!YesLinkToOLE(ListExcel) || !YesLinkToOLE(ArrayData) || !ArrayData.isArray()) return false;
  // If any bound is below 1, the whole array is written from A1 with its size as the far corner; a
  // 3 by 2 array goes to rows 1..3 and columns 1..2.
  if (NRow1 < 1 || NCol1 < 1 || NRow2 < 1 || NCol2 < 1) {
    NRow1 = 1;
    NCol1 = 1;
    Get_Size_ArrayVariant(ArrayData, NRow2, NCol2);
  }
  // This check runs after the defaults, so it also refuses reversed bounds and an array whose size
  // came back below 1.
  if (NRow1 < 1 || NRow2 < NRow1 || NCol1 < 1 || NCol2 < NCol1) return false;
  put(item(ListExcel, "Range", {cellOf(ListExcel, NRow1, NCol1), cellOf(ListExcel, NRow2, NCol2)}),
      "Value", ArrayData);
  return true;
}

Variant Excel_PutCells_from_Variant(const Variant& Excel, int NumList, int NRow1, int NCol1,
                                    int NRow2, int NCol2, const Variant& ArrayData) {
  if (!YesLinkToOLE(Excel)) return {};
  const Variant sheet = Excel_GetList(Excel, NumList);
  if (!YesLinkToOLE(sheet)) return {};
  // The success flag is wrapped in a script value; an unlinked application or a missing sheet
  // gives an empty value instead.
  return Variant(ListExcel_PutCells_from_Variant(sheet, NRow1, NCol1, NRow2, NCol2, ArrayData));
}

// ---- the tree as an outline

int Excel_TreeViewToExcel(std::string_view sHead, const Variant& ListExcel,
                          const TreeView* ListTree) {
  if (!YesLinkToOLE(ListExcel) || !ListTree) return 0;
  const std::string head = AllTrim(sHead);
  // The tree is watched by id because the message pumps below can free it.
  const HandleWatch tree(ListTree);
  // The tree and the sheet as they are after a pump; nullptr when either is gone.
  const auto nodesNow = [&]() -> const TreeNodes* {
    const TreeView* t = tree.get<TreeView>();
    return t && StillServed(ListExcel) ? &t->items() : nullptr;
  };

  int row = 1;
  put(cellOf(ListExcel, 1, 1), "Value", text(ExcelDateLine()));
  row = 2;
  // Row 1 holds the date line and row 3 the head in bold when it is not blank. Nodes start on the
  // next row: row 3 without a head and row 5 with one.
  if (!head.empty()) {
    Excel_PutValue_to_Cell(ListExcel, 3, 1, 1, 0, "'" + head);
    row = 4;
  }
  int result = row;
  const TreeNodes* nodes = &ListTree->items();
  if (nodes->count() == 0) return result;

  int firstRow = 0, deepest = 0;
  for (int i = 0; nodes && i < nodes->count(); ++i) {
    const TreeNode* node = nodes->node(i);
    const int level = node->level();
    ++row;
    if (firstRow == 0) firstRow = row;
    // Each node gets its own row in the column after its level (level 0 in column 1, level 2 in
    // column 3), with a dotted bottom border; the apostrophe keeps the text as text.
    put(cellOf(ListExcel, row, level + 1), "Value", text("'" + node->text()));
    put(item(cellOf(ListExcel, row, level + 1), "Borders", {Variant(kBottomBorder)}), "LineStyle",
        Variant(kDot));
    deepest = std::max(deepest, level);
    pumpMessages();
    // After each node the application runs, and if the tree or the sheet is gone the last row
    // written is returned.
    if (!(nodes = nodesNow())) return row;
  }
  result = row;
  // One column per level, up to the deepest, is narrowed so that the levels show as indentation
  // steps.
  for (int n = 1; n <= deepest + 1; ++n)
    put(item(ListExcel, "Columns", {Variant(n)}), "ColumnWidth", Variant(2));

  const auto empty = [&](int r, int c) {
    return AllTrim(valueText(read(cellOf(ListExcel, r, c), "Value"))).empty();
  };
  // Each row after the first node gets a dotted left border in its first filled column from 2 on,
  // drawn upward while the cell to its left is empty; for a level-1 node in row 6 this marks
  // column 2 upward until a row whose column 1 is filled.
  for (int r = firstRow + 1; r <= result; ++r) {
    int c = 0;
    for (int k = 2; k <= deepest + 1 && c == 0; ++k)
      if (!empty(r, k)) c = k;
    if (c > 0)
      for (int up = r; up >= 1 && empty(up, c - 1); --up)
        put(item(cellOf(ListExcel, up, c), "Borders", {Variant(kLeftBorder)}), "LineStyle",
            Variant(kDot));
    pumpMessages();
    // The loop stops when the tree or the sheet is gone; the last node row is still returned.
    if (!nodesNow()) break;
  }
  return result;
}

}  // namespace kv::lib
