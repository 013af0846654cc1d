// The spreadsheet bridge, the Jet workbook files and the import settings dialog. Handles go
// to the library as the script holds them, or as OLE-compatible copies (a text handle
// becomes an OLE text) where the bridge reads them as automation values; lists and trees
// arrive as handle-table ids, an id of another kind being nil.
#include "app/dispatch/binding_table.h"
#include "engine/runtime/values/dispatch.h"
#include "library/sheets/excel_import.h"
#include "library/sheets/jet.h"
#include "library/sheets/spreadsheet.h"
#include "library/strings/lists.h"
#include "library/sheets/tree_view.h"

namespace kv::app {
namespace {

// An automation handle passed on as an OLE-compatible copy.
struct OleCopy : engine::Variant {};

}  // namespace
}  // namespace kv::app

namespace kv::engine::binding {
template <>
struct From<app::OleCopy> {
  static app::OleCopy get(const Variant& v) { return {OleValueOf(v)}; }
};
}  // namespace kv::engine::binding

namespace kv::app {

using namespace args;

namespace {

const lib::TreeView* treeOf(std::int32_t id) {
  return HandleTable::instance().get<lib::TreeView>(id);
}

Binding excelOpen() {
  return bind([](int YesVisible, int YesAddWorkBooks) {
    return lib::Excel_Open(YesVisible, YesAddWorkBooks);
  });
}

}  // namespace

void wireSpreadsheetFunctions(BindingTable& t) {
  t.add("ConnectToExcel", excelOpen());
  t.add("Excel_Open", excelOpen());
  t.add("Excel_GetList",
        bind([](OleCopy Excel, int NumList) { return lib::Excel_GetList(Excel, NumList); }));
  t.add("Excel_OpenFile", bind([](BlankTrimmed fn) { return lib::Excel_OpenFile(fn); }));
  t.add("Excel_SelectFile", bind([](lib::ListId ListParam, lib::ListId ListFields) {
          return lib::Excel_SelectFile(lib::listOf(ListParam), lib::listOf(ListFields));
        }));
  t.add("Excel_SaveFile",
        bind([](const Variant& Excel, Trimmed fn, bool YesRewrite, bool YesAlert) {
          return lib::Excel_SaveFile(Excel, fn, YesRewrite, YesAlert);
        }));
  t.add("JetOLEDB40_Create_to_Excel",
        bind([](Trimmed fn, Trimmed Names, bool YesRewrite, int NumSheet, int NumRow_ColNames,
                int NumFirstCol_ColNames, Trimmed prefixSheetName, bool YesVisible) {
          return lib::JetOLEDB40_Create_to_Excel(fn, Names, YesRewrite, NumSheet, NumRow_ColNames,
                                                 NumFirstCol_ColNames, prefixSheetName, YesVisible);
        }));
  t.add("JetOLEDB40_Close", bind([](const Variant& cnn) { return lib::JetOLEDB40_Close(cnn); }));
  t.add("JetOLEDB40_Insert_in_Excel", bind([](const Variant& cnn, int NumSheet, Trimmed Names,
                                              Trimmed Values, Trimmed prefixSheetName) {
          return lib::JetOLEDB40_Insert_in_Excel(cnn, NumSheet, Names, Values, prefixSheetName);
        }));
  t.add("Excel_GetCoordLastCellInList", bind([](OleCopy Excel, int NumList, bool SetCursorToCell,
                                                InOut<int>& Row, InOut<int>& Col) {
          return lib::Excel_GetCoordLastCellInList(Excel, NumList, SetCursorToCell, Row.value,
                                                   Col.value);
        }));
  t.add("Excel_GetNameList", bind([](OleCopy Excel, int NumList) {
          return lib::AllTrim(lib::Excel_GetNameList(Excel, NumList));
        }));
  t.add("Excel_PutValue_to_Cell", bind([](const Variant& ListExcel, int NRow, int NCol, int YesBold,
                                          int YesBorder, const std::string& Value) {
          return lib::Excel_PutValue_to_Cell(ListExcel, NRow, NCol, YesBold, YesBorder, Value);
        }));
  t.add("Excel_GetValue_from_Cell", bind([](const Variant& ListExcel, int NRow, int NCol) {
          return lib::Excel_GetValue_from_Cell(ListExcel, NRow, NCol);
        }));
  t.add("Excel_PutPicture_to_Cell", bind([](OleCopy ListExcel, int NRow, int NCol, Trimmed fnPict) {
          return lib::Excel_PutPicture_to_Cell(ListExcel, NRow, NCol, fnPict);
        }));
  t.add("Excel_SetBkColor_to_Cell",
        bind([](const Variant& ListExcel, int NRow, int NCol, std::int32_t BkColor) {
          return lib::Excel_SetBkColor_to_Cell(ListExcel, NRow, NCol, BkColor);
        }));
  t.add("Excel_SetColWidth_to_Cell", bind([](const Variant& ListExcel, int NCol, int W) {
          return lib::Excel_SetColWidth_to_Cell(ListExcel, NCol, W);
        }));
  t.add("Excel_SetRowHeight_to_Cell", bind([](const Variant& ListExcel, int NRow, int H) {
          return lib::Excel_SetRowHeight_to_Cell(ListExcel, NRow, H);
        }));
  t.add("Excel_Column_Autofit", bind([](const Variant& ListExcel, int NCol) {
          return lib::Excel_Column_Autofit(ListExcel, NCol);
        }));
  t.add("Excel_Columns_Autofit", bind([](const Variant& ListExcel, int NCol1, int NCol2) {
          return lib::Excel_Columns_Autofit(ListExcel, NCol1, NCol2);
        }));
  t.add("Excel_SetBorder1_to_Cell", bind([](const Variant& ListExcel, int NRow, int NCol, int Num,
                                            int LineStyle, int Size, std::int32_t bColor) {
          return lib::Excel_SetBorder1_to_Cell(ListExcel, NRow, NCol, Num, LineStyle, Size, bColor);
        }));
  t.add("Excel_GetBorder1_LineStyle_in_Cell",
        bind([](const Variant& ListExcel, int NRow, int NCol, int Num) {
          return lib::Excel_GetBorder1_LineStyle_in_Cell(ListExcel, NRow, NCol, Num);
        }));
  t.add("Excel_SetOrientation_to_Cell",
        bind([](const Variant& ListExcel, int NRow, int NCol, int Orientation) {
          return lib::Excel_SetOrientation_to_Cell(ListExcel, NRow, NCol, Orientation);
        }));
  t.add("Excel_GetRow_to_Strings", bind([](OleCopy Excel, int NumList, int NumRow, int NumCol1,
                                           int NumCol2, lib::ListId List) {
          return lib::Excel_GetRow_to_Strings(Excel, NumList, NumRow, NumCol1, NumCol2,
                                              lib::listOf(List));
        }));
  t.add("Excel_GetCells_to_Variant",
        bind([](OleCopy Excel, int NumList, int NRow1, int NCol1, int NRow2, int NCol2) {
          return lib::Excel_GetCells_to_Variant(Excel, NumList, NRow1, NCol1, NRow2, NCol2);
        }));
  t.add("Excel_PutCells_from_Variant", bind([](OleCopy Excel, int NumList, int NRow1, int NCol1,
                                               int NRow2, int NCol2, OleCopy ArrayData) {
          return lib::Excel_PutCells_from_Variant(Excel, NumList, NRow1, NCol1, NRow2, NCol2,
                                                  ArrayData);
        }));
  t.add("Excel_TreeViewToExcel", bind([](Trimmed sHead, OleCopy ListExcel, std::int32_t ListTree) {
          return lib::Excel_TreeViewToExcel(sHead, ListExcel, treeOf(ListTree));
        }));
  t.add("YesLinkToOLE", bind([](OleCopy HandleAny) { return lib::YesLinkToOLE(HandleAny); }));
}

}  // namespace kv::app
