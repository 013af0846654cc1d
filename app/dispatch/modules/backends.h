// The entries of the backend modules that stand behind a platform seam rather than an area
// of script functions: the database connection (Qt SQL) and the workbook writer.
#pragma once

#include "engine/runtime/values/dispatch.h"
#include "library/sheets/table_export_xlsx.h"
#include "platform/db/connection.h"

namespace kv::app::modules {

// The connection functions of platform/db/connection.h, as the module defines them.
struct DbBackend {
  db::AliasResolver (*setAliasResolver)(db::AliasResolver);
  db::StatementObserver (*setStatementObserver)(db::StatementObserver);
  std::string (*installedDrivers)();
  std::string (*connectionName)(std::string_view);
  void (*closeAllConnections)();
  db::ResultSet (*runStatement)(const std::string&, std::string_view,
                                const std::vector<db::Value>&);
  std::vector<db::Column> (*streamStatement)(const std::string&, std::string_view,
                                             const std::vector<db::Value>&, const db::RowSink&);
  std::vector<std::string> (*primaryKeyOf)(const std::string&, std::string_view);
  bool (*isSqlite)(const std::string&);
  db::sqltext::Dialect (*dialectOf)(const std::string&);
};

using XlsxWriter = std::optional<std::string> (*)(const lib::ExportTable&,
                                                  const lib::ExportOptions&, const std::string&);

// The in-process spreadsheet servers' factories (library/servers).
struct ServerFactories {
  engine::DispatchPtr (*excelApplication)();
  engine::DispatchPtr (*adoConnection)();
};

}  // namespace kv::app::modules

// Module "kvoran_db": const DbBackend* kvoran_db_backend();
// Module "kvoran_xlsx": XlsxWriter kvoran_xlsx_writer();
// Module "kvoran_servers": ServerFactories kvoran_servers_factories();
