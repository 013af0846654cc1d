// The database connection and the workbook writer through their modules. The connection's
// resolver and observer are kept here until the module is loaded (the alias registry installs
// its resolver at every start) and handed to it then, so a run that opens no database never
// loads Qt SQL.
#include <mutex>
#include <string>
#include <utility>

#include "app/dispatch/modules/backends.h"
#include "app/dispatch/modules/modules.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/servers/excel_server.h"
#include "library/servers/jet_server.h"

namespace kv {
namespace {

using app::modules::DbBackend;

// The lock guards backend, error and, until loading, the stored resolver and observer.
struct DbModule {
  std::mutex mutex;
  const DbBackend* backend = nullptr;  // once loaded
  std::string error;                   // why it could not be loaded
  db::AliasResolver resolver;          // until loaded
  db::StatementObserver observer;
};

DbModule& dbModule() {
  static DbModule m;
  return m;
}

// Loads the module on first use and answers the backend, or throws with the recorded reason.
const DbBackend& dbBackend() {
  DbModule& m = dbModule();
  const std::lock_guard lock(m.mutex);
  // A failed attempt records its reason in error, so later calls skip loading and throw the same
  // message.
  if (!m.backend && m.error.empty()) {
    if (void* module = app::modules::openModule("kvoran_db", m.error)) {
      using Entry = const DbBackend* (*)();
      if (auto entry = reinterpret_cast<Entry>(
              app::modules::moduleSymbol(module, "kvoran_db_backend", m.error))) {
        // The stored resolver and observer are handed over under the lock, so a concurrent setter
        // either stores before this or reaches the loaded backend.
        m.backend = entry();
        m.backend->setAliasResolver(std::move(m.resolver));
        m.backend->setStatementObserver(std::move(m.observer));
      }
    }
  }
  // Also reached when an earlier attempt failed, giving each caller the same DbError.
  if (!m.backend) throw db::DbError("The database layer is not available: " + m.error);
  return *m.backend;
}

}  // namespace

namespace db {

KV_DEFERRED_DEFINITION AliasResolver setAliasResolver(AliasResolver resolver) {
  DbModule& m = dbModule();
  {
    const std::lock_guard lock(m.mutex);
    // Before loading, the new resolver is stored and the previous stored one is returned, so
    // nothing loads Qt SQL.
    if (!m.backend) return std::exchange(m.resolver, std::move(resolver));
  }
  // Called outside the lock; once set, backend is never reset here, so the pointer stays usable.
  return m.backend->setAliasResolver(std::move(resolver));
}

KV_DEFERRED_DEFINITION StatementObserver setStatementObserver(StatementObserver observer) {
  DbModule& m = dbModule();
  {
    const std::lock_guard lock(m.mutex);
    // Same exchange as for the resolver: kept until the module loads, then handed to it.
    if (!m.backend) return std::exchange(m.observer, std::move(observer));
  }
  return m.backend->setStatementObserver(std::move(observer));
}

KV_DEFERRED_DEFINITION std::string installedDrivers() {
  return dbBackend().installedDrivers();
}

KV_DEFERRED_DEFINITION std::string connectionName(std::string_view alias) {
  return dbBackend().connectionName(alias);
}

KV_DEFERRED_DEFINITION void closeAllConnections() {
  DbModule& m = dbModule();
  {
    const std::lock_guard lock(m.mutex);
    // Closing never triggers a load: an unloaded module has no connections to close.
    if (!m.backend) return;  // nothing was ever opened
  }
  m.backend->closeAllConnections();
}

KV_DEFERRED_DEFINITION ResultSet runStatement(const std::string& alias, std::string_view sql,
                                              const std::vector<Value>& binds) {
  return dbBackend().runStatement(alias, sql, binds);
}

KV_DEFERRED_DEFINITION std::vector<Column> streamStatement(const std::string& alias,
                                                           std::string_view sql,
                                                           const std::vector<Value>& binds,
                                                           const RowSink& onRow) {
  return dbBackend().streamStatement(alias, sql, binds, onRow);
}

KV_DEFERRED_DEFINITION std::vector<std::string> primaryKeyOf(const std::string& alias,
                                                             std::string_view table) {
  return dbBackend().primaryKeyOf(alias, table);
}

KV_DEFERRED_DEFINITION bool isSqlite(const std::string& alias) {
  return dbBackend().isSqlite(alias);
}

}  // namespace db

namespace lib {

KV_DEFERRED_DEFINITION std::optional<std::string> writeXlsx(const ExportTable& t,
                                                            const ExportOptions& o,
                                                            const std::string& osTarget) {
  // The load runs once per process; a failure is permanent and its reason kept in error.
  static std::once_flag once;
  static app::modules::XlsxWriter writer = nullptr;
  static std::string error;
  std::call_once(once, [] {
    if (void* module = app::modules::openModule("kvoran_xlsx", error)) {
      using Entry = app::modules::XlsxWriter (*)();
      if (auto entry = reinterpret_cast<Entry>(
              app::modules::moduleSymbol(module, "kvoran_xlsx_writer", error)))
        writer = entry();
    }
  });
  // The optional carries a message: the load failure here, otherwise whatever the module's writer
  // answers.
  if (!writer) return "The workbook writer is not available: " + error;
  return writer(t, o, osTarget);
}

}  // namespace lib

namespace lib::servers {

// The spreadsheet servers register at once but load their module (the workbook store's
// libraries) only when a script first creates one of their objects.
namespace {
// Both server kinds share one load of the module; excel picks the application factory, otherwise
// the connection factory.
engine::DispatchPtr makeDeferred(bool excel) {
  static std::once_flag once;
  static app::modules::ServerFactories factories{};
  static std::string error;
  std::call_once(once, [] {
    if (void* module = app::modules::openModule("kvoran_servers", error)) {
      using Entry = app::modules::ServerFactories (*)();
      if (auto entry = reinterpret_cast<Entry>(
              app::modules::moduleSymbol(module, "kvoran_servers_factories", error)))
        factories = entry();
    }
  });
  auto make = excel ? factories.excelApplication : factories.adoConnection;
  // A failed load leaves factories empty, so every later creation answers a null DispatchPtr.
  return make ? make() : engine::DispatchPtr();  // none: "Server execution failed"
}
}  // namespace

KV_DEFERRED_DEFINITION void registerSpreadsheetServers() {
  // Registration itself loads nothing; each lambda loads the module when a script first creates
  // that object.
  engine::RegisterProgId(kExcelProgId, [] { return makeDeferred(true); });
  engine::RegisterProgId(kAdoConnectionProgId, [] { return makeDeferred(false); });
}

// Removes both registrations.
KV_DEFERRED_DEFINITION void unregisterSpreadsheetServers() {
  engine::UnregisterProgId(kExcelProgId);
  engine::UnregisterProgId(kAdoConnectionProgId);
}

}  // namespace lib::servers
}  // namespace kv
