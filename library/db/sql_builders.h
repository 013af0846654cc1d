// The SQL builders: read one value, one record, a grouped or ordered column, a table's field
// list; write one field, several fields, a new record; delete records; run a free SQL text.
//
// Each builds its statement line by line (texts from the script go in as they are: their
// contract is SQL), joins the lines with line ends, runs it on a temporary query over the
// alias and clears the query on every path. A failed statement is shown to the user (a list
// or text viewer, or a message) in the error handler, and the error then passes on. Every
// text passes the dataset layer's single-statement guard, so a second statement in a filter
// or a value list is refused before anything runs.
#pragma once

#include <string>

#include "platform/line_list.h"

namespace kv::lib {

std::string DB_GetFieldValue(const std::string& an, const std::string& tn, const std::string& fn,
                             const std::string& sFilter);
// fn_none_Load: field names left out (comma-separated, whole names, any case).
int DB_GetRecValue(const std::string& an, const std::string& tn, const std::string& sFilter,
                   LineList* ListRes, const std::string& fn_none_Load);
int DB_GroupBy(const std::string& an, const std::string& tn, const std::string& fn_GroupBy,
               const std::string& fn_Count, const std::string& sFilter, const std::string& sSort,
               LineList* ListRes);
int DB_OrderBy(const std::string& an, const std::string& tn, const std::string& fn_Sel,
               const std::string& fn_OrderBy, const std::string& sFilter, LineList* ListRes);
int DB_GetFieldNames(const std::string& an, const std::string& tn, LineList* List);

bool DB_PutFieldValue(const std::string& an, const std::string& tn, const std::string& fn,
                      const std::string& sFilter, const std::string& sValue,
                      bool YesAllTrimValue_Before);
// Through a table filtered by sFilter: the value is bound, written when exactly one record
// matches; True also when none was written.
bool DB_PutMemoFieldValue(const std::string& an, const std::string& tn, const std::string& fn,
                          const std::string& sFilter, const std::string& sValue,
                          bool YesAllTrimValue_Before);
bool DB_UpdateRecValue(const std::string& an, const std::string& tn, const std::string& sFilter,
                       const LineList* ListData);
bool DB_InsertRecValue(const std::string& an, const std::string& tn, const LineList* ListData);
bool DB_DeleteRecords(const std::string& an, const std::string& tn, const std::string& sFilter);
bool DB_ExecSQL(const std::string& an, const LineList* SQLtext);

}  // namespace kv::lib
