// Datasets onto a worksheet through the spreadsheet bridge: a dated heading, a row of field
// names, then one row per record. The query viewer and the table editor hand their result to
// the user this way.
//
//   int n = Query_ToExcel(&query, "Orders", false);   // a new visible workbook, sheet 1
//
// The application started here stays open for the user; nothing keeps a reference to it.
// Errors of the server reach the caller; the cells written so far stay.
#pragma once

#include <string_view>

#include "engine/runtime/values/variant.h"
#include "platform/db/dataset.h"
#include "platform/line_list.h"

namespace kv::lib {

// Writes the fields of the dataset named in FieldList (in dataset order) to sheet SheetNo of
// the active workbook from row FirstRow: with a heading (blank-trimmed) the date goes to row
// FirstRow - 1 and the heading to FirstRow, and the field names two rows below the last of
// them; every value as text with AllText, else the string fields as text and the rest as the
// server reads them. The number of records written; 0 for an inactive dataset, SheetNo below
// 1, no field names or an unlinked handle. Messages are pumped after each record; the export
// ends when the dataset or the sheet is gone after a pump.
int DataSet_ToExcelSheet(const engine::Variant& Excel, int SheetNo, int FirstRow,
                         db::DataSet* DataSet, bool AllText, const kv::LineList* FieldList,
                         std::string_view Head);
// Every field of the dataset to sheet 1 of a new visible application from row 3.
int Table_ToExcel(db::Table* T, std::string_view Head, bool AllText);
int Query_ToExcel(db::Query* Q, std::string_view Head, bool AllText);

}  // namespace kv::lib
