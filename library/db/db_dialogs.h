// The query viewer and the table editor behind Query_View and DB_Table_Edit, and what their
// commands show without the forms: field lists, current values, the heading's input box.
// The program installs its forms at start; with none installed both give False, as Cancel.
#pragma once

#include <optional>
#include <string>

#include "platform/db/dataset.h"
#include "platform/line_list.h"

namespace kv::lib {

class DatabaseDialogs {
 public:
  virtual ~DatabaseDialogs() = default;
  // The viewer over Q (nullptr: an empty viewer, False however it closes).
  virtual bool queryView(const std::string& Head, db::Query* Q) = 0;
  // The table editor over table tn of alias an (tn blank: False without a dialog).
  virtual bool tableEdit(const std::string& Head, const std::string& an, const std::string& tn,
                         const std::string& index, const std::string& filter) = 0;
};

// The installed forms (not owned), nullptr when none; returns the previous ones.
DatabaseDialogs* setDatabaseDialogs(DatabaseDialogs* dialogs);
DatabaseDialogs* databaseDialogs();

bool Query_View(const std::string& Head, db::Query* Q);
bool DB_Table_Edit(const std::string& Head, const std::string& an, const std::string& tn,
                   const std::string& index, const std::string& filter);

// Runs SQLtext on a temporary query over alias an and hands its records to the main window's
// export dialog with FileName proposed; True once the dialog ran. Nil or empty SQLtext: False,
// no dialog. Errors of the database pass on; the query is freed on every path.
bool DB_SQL_ExportTo(const std::string& an, const LineList* SQLtext, const std::string& FileName);

// NAME lines (blank-trimmed, upper-cased) of every field; with types NAME=TYPE[size] (a MEMO
// type without size).
LineList fieldNameLines(const db::DataSet& ds, bool withTypes);
// NAME=value of the current record's fields that are no MEMO.
LineList currentRecordValueLines(const db::DataSet& ds);
// The heading of an Excel export: "Заголовок", "Введите строку", "???"; nullopt on Cancel.
std::optional<std::string> askExportHeading();
// The width a field's column shows, in characters: its DisplayWidth when set, else a string
// field's Size, else its longest value (at least its name).
int displayWidthOf(const db::DataSet& ds, const db::Field& f);

}  // namespace kv::lib
