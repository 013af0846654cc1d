// "ADODB.Connection" served in-process for workbook files, as the Jet 4.0 provider with
// "Excel 8.0" reaches them: Open reads the connection text (jet_text.h) and the workbook;
// Execute takes only "insert into [Name$] [(columns)] values (literals);" and appends one
// row below the used range of sheet Name, whose first used row names the columns; close
// saves the workbook (a temporary file, synced and renamed) and ends the connection.
//
// Rows are never dropped silently: a connection released with unsaved rows saves them then,
// and a save that fails there is reported through the library's message boxes.
//
//   Members: Open(text), Execute(sql [, RecordsAffected]), Close, State, ConnectionString,
//   Provider. Text outside the grammar, a missing sheet or column, a closed connection and a
//   failed save are OLE errors of the call.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/values/dispatch.h"
#include "library/servers/jet_text.h"
#include "platform/sheets/workbook.h"

namespace kv::lib::servers {

inline constexpr std::string_view kAdoConnectionProgId = "ADODB.Connection";

engine::DispatchPtr makeAdoConnection();

// The row of a sheet at which an insert of these columns lands and the columns it fills, for
// the connection and the fuzz target: appends the literals of a parsed statement below the
// used range. Throws ServerFault for a sheet or column that is not there.
void appendRow(sheets::Workbook& book, const JetInsert& insert);

}  // namespace kv::lib::servers
