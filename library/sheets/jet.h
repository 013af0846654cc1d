// Workbook files written as database tables: a workbook with one header row is built through
// the spreadsheet bridge, then rows go in through an "ADODB.Connection" on the Jet 4.0
// provider as insert statements.
//
//   Variant cnn = JetOLEDB40_Create_to_Excel("/tmp/t.xls", "Name,Price", true);
//   JetOLEDB40_Insert_in_Excel(cnn, 1, "Name,Price", "'Tea',12");   // into [Sheet1$]
//   JetOLEDB40_Close(cnn);
//
// Handles are script values, linked when not empty. Errors of the servers reach the caller;
// the application started to build the workbook is quit on every way out of the build.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/values/variant.h"

namespace kv::lib {

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source="<fn>";Extended Properties=Excel 8.0;"
std::string JetConnectionText(std::string_view fn);
// The sheet's table name: the prefix (trimmed; "Sheet" when empty) and the sheet number.
std::string JetTableName(std::string_view prefixSheetName, int NumSheet);
// The statement of JetOLEDB40_Insert_in_Excel.
std::string JetInsertStatement(int NumSheet, std::string_view Names, std::string_view Values,
                               std::string_view prefixSheetName);

// Builds the workbook (column names in row NumRow_ColNames from column NumFirstCol_ColNames
// of sheet NumSheet, the sheet named as its table) when the file does not exist or YesRewrite
// is true, then connects to the file whatever the build gave; empty when there is no file.
engine::Variant JetOLEDB40_Create_to_Excel(std::string_view fn, std::string_view Names,
                                           bool YesRewrite = false, int NumSheet = 1,
                                           int NumRow_ColNames = 1, int NumFirstCol_ColNames = 1,
                                           std::string_view prefixSheetName = "",
                                           bool YesVisible = false);
// cnn.close; false for an unlinked handle.
bool JetOLEDB40_Close(const engine::Variant& cnn);
// cnn.Execute(the insert statement); false for NumSheet <= 0 or an unlinked handle.
bool JetOLEDB40_Insert_in_Excel(const engine::Variant& cnn, int NumSheet, std::string_view Names,
                                std::string_view Values, std::string_view prefixSheetName = "");

}  // namespace kv::lib
