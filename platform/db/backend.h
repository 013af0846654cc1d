// The database connection behind connection.h as a table of functions. connection.h's
// functions call through the program's table, so a program chooses its backend by what it
// links, never by the order of its libraries:
//   - the Qt SQL backend (connection.cpp, kv_platform_db_qt): every program, by default;
//   - a table whose entries load the Qt SQL backend from its module on first use: a program
//     whose KVORAN_BACKENDS property names the library that defines backend() (the
//     command-line runner, app/dispatch/modules).
#pragma once

#include "platform/db/connection.h"

namespace kv::db {

struct DbBackend {
  AliasResolver (*setAliasResolver)(AliasResolver);
  StatementObserver (*setStatementObserver)(StatementObserver);
  std::string (*installedDrivers)();
  std::string (*connectionName)(std::string_view);
  void (*closeAllConnections)();
  ResultSet (*runStatement)(const std::string&, std::string_view, const std::vector<Value>&);
  std::vector<Column> (*streamStatement)(const std::string&, std::string_view,
                                         const std::vector<Value>&, const RowSink&);
  std::vector<std::string> (*primaryKeyOf)(const std::string&, std::string_view);
  bool (*isSqlite)(const std::string&);
  sqltext::Dialect (*dialectOf)(const std::string&);
};

// The program's backend; defined once per program (linked_backend.cpp, or the library its
// KVORAN_BACKENDS names).
const DbBackend& backend();

// The Qt SQL backend (kv_platform_db_qt).
const DbBackend& qtSqlBackend();

}  // namespace kv::db
