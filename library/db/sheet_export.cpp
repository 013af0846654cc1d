/*
 * Copies a dataset onto a worksheet through dispatch calls on a spreadsheet handle.
 * DataSet_ToExcelSheet takes sheet SheetNo of the active workbook and writes the heading and date,
 * a row of the chosen field names, then one row per record. Table_ToExcel and Query_ToExcel both
 * go through exportAll, which starts the spreadsheet and chooses every field. After each record
 * messages are pumped, and the dataset and sheet are checked again before the next record is read.
 */
#include "library/db/sheet_export.h"

#include <algorithm>
#include <array>

#include "engine/runtime/values/dispatch.h"
#include "library/base/message_pump.h"
#include "library/sheets/spreadsheet.h"
#include "library/strings/str_basics.h"

namespace kv::lib {

using engine::Variant;

namespace {

// The fields written: those of the dataset whose names the list holds, in dataset order.
std::vector<const db::Field*> chosenFields(const db::DataSet& ds, const kv::LineList& names) {
  // Fields the list does not name are skipped, and names in the list that the dataset lacks are
  // ignored.
  std::vector<const db::Field*> out;
  for (int i = 0; i < ds.fieldCount(); ++i)
    if (names.indexOf(ds.field(i)->FieldName) >= 0) out.push_back(ds.field(i));
  return out;
}

// A null dataset leaves the name list empty, and DataSet_ToExcelSheet returns 0 for it.
int exportAll(db::DataSet* ds, std::string_view Head, bool AllText) {
  const Variant excel = Excel_Open(1, 1);
  kv::LineList names;
  if (ds)
    for (int i = 0; i < ds->fieldCount(); ++i) names.add(ds->field(i)->FieldName);
  return DataSet_ToExcelSheet(excel, 1, 3, ds, AllText, &names, Head);
}

}  // namespace

int DataSet_ToExcelSheet(const Variant& Excel, int SheetNo, int FirstRow, db::DataSet* DataSet,
                         bool AllText, const kv::LineList* FieldList, std::string_view Head) {
  if (!DataSet || !DataSet->active() || SheetNo <= 0 || !FieldList || FieldList->count() == 0 ||
      !YesLinkToOLE(Excel))
    return 0;
  std::array<Variant, 1> number{Variant(SheetNo)};
  const Variant book = engine::CallMember(Excel, "ActiveWorkbook", engine::kDispatchMethod, {});
  const Variant sheet =
      engine::CallMember(book, "WorkSheets", engine::kDispatchPropertyGet, number);

  const std::string head = AllTrim(Head);
  // FirstRow 3 with a heading puts the date on row 2, the heading on row 3, the names on row 5 and
  // the first record on row 6; without a heading the names go to row 4.
  int row = std::max(FirstRow - 1, 0);
  if (!head.empty()) {
    ++row;
    Excel_PutValue_to_Cell(sheet, row, 1, 1, 0, "'" + head);
    if (FirstRow > 1) Excel_PutValue_to_Cell(sheet, FirstRow - 1, 1, 0, 0, ExcelDateLine());
  }
  row += 2;

  DataSet->first();
  int col = 0;
  for (const db::Field* f : chosenFields(*DataSet, *FieldList))
    Excel_PutValue_to_Cell(sheet, row, ++col, 1, 1, "'" + f->FieldName);

  const HandleWatch watch(DataSet);
  int written = 0;
  for (DataSet->first(); !DataSet->eof();) {
    ++row;
    col = 0;
    // Found again for every record: a pump may have closed and reopened the dataset.
    for (const db::Field* f : chosenFields(*DataSet, *FieldList)) {
      // The leading apostrophe makes the spreadsheet keep the cell as text instead of converting
      // it.
      const bool asText = AllText || f->DataType == db::FieldType::ftString;
      Excel_PutValue_to_Cell(sheet, row, ++col, 0, 0, asText ? "'" + f->asString() : f->asString());
    }
    ++written;
    pumpMessages();
    // The break comes before next(), so written already counts the record just put on the sheet.
    if (!watch.get<db::DataSet>() || !StillServed(sheet) || !DataSet->active()) break;
    DataSet->next();
  }
  return written;
}

int Table_ToExcel(db::Table* T, std::string_view Head, bool AllText) {
  return exportAll(T, Head, AllText);
}

int Query_ToExcel(db::Query* Q, std::string_view Head, bool AllText) {
  return exportAll(Q, Head, AllText);
}

}  // namespace kv::lib
