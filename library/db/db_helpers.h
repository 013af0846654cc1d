// The database helpers that the SQL builders, the result exporters and the database dialogs
// share: alias information, the freeing of queries and tables, record counts, field creation
// and set-up, field-type names, query parameters as name=value lines and the removal of
// comment lines from SQL texts.
//
// Datasets, fields and lists are the caller's objects (nullptr: the routine's neutral result).
// A script's own objects are named by the handle table; the *_Clear routines free them
// through it. Errors of the databases are db::DbError and pass on to the caller after the
// clean-up each routine owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/db/sql_comment_lines.h"
#include "platform/db/dataset.h"
#include "platform/line_list.h"

namespace kv::lib {

// ListInfo emptied, then the alias's parameters as NAME=value lines (never a password).
// False for nil ListInfo or a blank alias; an unknown alias is a DbError.
bool DB_GetAliasBDE5_Info(const std::string& an, LineList* ListInfo);

// Close, empty the SQL text, free (a script's object: its id dies with it).
void Query_Clear(db::Query* Q);
// Post when YesPOST and editing, close, free.
void Table_Clear(db::Table* T, bool YesPOST);
void DataSet_PostIfEditing(db::DataSet* DS);
// 0 for nil or closed; the exact number of records otherwise.
int DB_RecordCount(db::DataSet* DS);

bool DB_TField_Attr_Assign(db::Field* T, db::DataSet* DS, int SizeF, bool YesCalc);
// The new field owned by DS, or nullptr (nothing made) when a condition fails; a name that
// cannot form a component name is a DbError and leaves no field behind. ListParam is unused.
db::Field* DB_TField_Create(const std::string& FieldName, const std::string& FieldClassName,
                            db::DataSet* DS, int SizeF, int YesCalc, LineList* ListParam);

// Field types by their ordinal: only the low 8 bits of T count.
std::string DB_TFieldType_to_String(std::uint8_t T);
int DB_String_to_TFieldType(const std::string& S);
int DB_TFieldType_to_Integer(std::uint8_t T);
std::string DB_GetFieldType(const db::Field* F);
std::string DB_FieldTypeDisplayName(std::uint8_t T);

// Parameters as lines: names (or name=value with a blank for no value) of an SQL text's
// ":name" markers, in order of first appearance.
int SQL_GetParamList(const std::string& SQLText, LineList* List, bool YesValues);
int Query_GetParamList(db::Query* Q, LineList* List, bool YesValues);
// Q's parameters replaced by one per line with a name: ftString, ptOutput, the line's value
// (bound as input text). The number made.
int Query_SetParamsFromList(db::Query* Q, LineList* List);

// The temporary query of every SQL routine, and its clean-up (close, empty the SQL text).
std::unique_ptr<db::Query> newTemporaryQuery(const std::string& an);
void closeAndClear(db::Query& Q);

}  // namespace kv::lib
