// The spreadsheet bridge, the Jet workbook files and the import settings dialog. Handles go
// to the library as the script holds them, or as OLE-compatible copies (a text handle
// becomes an OLE text) where the bridge reads them as automation values; lists and trees
// arrive as handle-table ids, an id of another kind being nil.
#include "app/dispatch/binding_table.h"
#include "engine/runtime/values/dispatch.h"
#include "library/sheets/excel_import.h"
#include "library/sheets/jet.h"
#include "library/sheets/spreadsheet.h"
#include "library/sheets/tree_view.h"
#include "library/strings/lists.h"

namespace kv::app {
namespace {

// An automation handle passed on as an OLE-compatible copy.
struct OleCopy : engine::Variant {};

}  // namespace
}  // namespace kv::app

namespace kv::engine::binding {
// Any parameter declared OleCopy is converted through OleValueOf, which gives the bridge an
// automation-compatible copy. Parameters declared const Variant& receive the value as the script
// holds it.
template <>
struct From<app::OleCopy> {
  static app::OleCopy get(const Variant& v) { return {OleValueOf(v)}; }
};
}  // namespace kv::engine::binding

namespace kv::app {

using namespace args;

namespace {

// The id is looked up as a TreeView in the handle table. The result goes straight to the library,
// which therefore receives whatever get returns for an id of another kind.
const lib::TreeView* treeOf(std::int32_t id) {
  return HandleTable::instance().get<lib::TreeView>(id);
}

// A fresh binding is built for each name, so ConnectToExcel and Excel_Open behave identically with
// two int parameters.
Binding excelOpen() {
  return bindWith<&lib::Excel_Open, int, int>();
}

}  // namespace

void wireSpreadsheetFunctions(BindingTable& t) {
  t.add("ConnectToExcel", excelOpen());
  t.add("Excel_Open", excelOpen());
  t.add("Excel_GetList", bindWith<&lib::Excel_GetList, OleCopy, int>());
  t.add("Excel_OpenFile", bindWith<&lib::Excel_OpenFile, BlankTrimmed>());
  // Both lists arrive as handle-table ids resolved to LineList pointers.
  t.add("Excel_SelectFile", bindWith<&lib::Excel_SelectFile, kv::LineList*, kv::LineList*>());
  t.add("Excel_SaveFile", bindWith<&lib::Excel_SaveFile, const Variant&, Trimmed, bool, bool>());
  // The template arguments follow the library routine's parameter order; the three texts among
  // them are trimmed.
  t.add("JetOLEDB40_Create_to_Excel", bindWith<&lib::JetOLEDB40_Create_to_Excel, Trimmed, Trimmed,
                                               bool, int, int, int, Trimmed, bool>());
  t.add("JetOLEDB40_Close", bindWith<&lib::JetOLEDB40_Close, const Variant&>());
  t.add(
      "JetOLEDB40_Insert_in_Excel",
      bindWith<&lib::JetOLEDB40_Insert_in_Excel, const Variant&, int, Trimmed, Trimmed, Trimmed>());
  // Row and Col are InOut, so the coordinates the library writes are returned to the script's
  // variables.
  t.add("Excel_GetCoordLastCellInList", bind([](OleCopy Excel, int NumList, bool SetCursorToCell,
                                                InOut<int>& Row, InOut<int>& Col) {
          return lib::Excel_GetCoordLastCellInList(Excel, NumList, SetCursorToCell, Row.value,
                                                   Col.value);
        }));
  t.add("Excel_GetNameList", bind([](OleCopy Excel, int NumList) {
          // The sheet name the library returns is trimmed at both ends before it reaches the
          // script.
          return lib::AllTrim(lib::Excel_GetNameList(Excel, NumList));
        }));
  t.add("Excel_PutValue_to_Cell", bindWith<&lib::Excel_PutValue_to_Cell, const Variant&, int, int,
                                           int, int, const std::string&>());
  t.add("Excel_GetValue_from_Cell",
        bindWith<&lib::Excel_GetValue_from_Cell, const Variant&, int, int>());
  // The picture's file name is trimmed, and the workbook is passed as an OLE copy.
  t.add("Excel_PutPicture_to_Cell",
        bindWith<&lib::Excel_PutPicture_to_Cell, OleCopy, int, int, Trimmed>());
  t.add("Excel_SetBkColor_to_Cell",
        bindWith<&lib::Excel_SetBkColor_to_Cell, const Variant&, int, int, std::int32_t>());
  t.add("Excel_SetColWidth_to_Cell",
        bindWith<&lib::Excel_SetColWidth_to_Cell, const Variant&, int, int>());
  t.add("Excel_SetRowHeight_to_Cell",
        bindWith<&lib::Excel_SetRowHeight_to_Cell, const Variant&, int, int>());
  t.add("Excel_Column_Autofit", bindWith<&lib::Excel_Column_Autofit, const Variant&, int>());
  t.add("Excel_Columns_Autofit", bindWith<&lib::Excel_Columns_Autofit, const Variant&, int, int>());
  t.add("Excel_SetBorder1_to_Cell", bindWith<&lib::Excel_SetBorder1_to_Cell, const Variant&, int,
                                             int, int, int, int, std::int32_t>());
  t.add("Excel_GetBorder1_LineStyle_in_Cell",
        bindWith<&lib::Excel_GetBorder1_LineStyle_in_Cell, const Variant&, int, int, int>());
  t.add("Excel_SetOrientation_to_Cell",
        bindWith<&lib::Excel_SetOrientation_to_Cell, const Variant&, int, int, int>());
  t.add("Excel_GetRow_to_Strings",
        bindWith<&lib::Excel_GetRow_to_Strings, OleCopy, int, int, int, int, kv::LineList*>());
  t.add("Excel_GetCells_to_Variant",
        bindWith<&lib::Excel_GetCells_to_Variant, OleCopy, int, int, int, int, int>());
  // Both the workbook handle and the data value are converted to OLE copies.
  t.add("Excel_PutCells_from_Variant",
        bindWith<&lib::Excel_PutCells_from_Variant, OleCopy, int, int, int, int, int, OleCopy>());
  // The tree's id is resolved through treeOf before the call.
  t.add("Excel_TreeViewToExcel", bind([](Trimmed sHead, OleCopy ListExcel, std::int32_t ListTree) {
          return lib::Excel_TreeViewToExcel(sHead, ListExcel, treeOf(ListTree));
        }));
  // The handle reaches the check as an OLE copy, the same form the other bridge calls receive.
  t.add("YesLinkToOLE", bindWith<&lib::YesLinkToOLE, OleCopy>());
}

}  // namespace kv::app
