// The backends' tables of a program that loads them as modules (its KVORAN_BACKENDS is
// kv_loaded_backends). The connection's resolver and observer are kept here until the module is
// loaded (the alias registry installs its resolver at every start) and handed to it then, so a
// run that opens no database never loads Qt SQL.
#include <mutex>
#include <string>
#include <utility>

#include "app/dispatch/modules/backends.h"
#include "app/dispatch/modules/modules.h"

namespace kv {
namespace {

// The entry of a module, called once; nullptr with the reason in error when the module or its
// entry is missing.
template <class Entry>
Entry moduleEntry(std::string_view module, const char* symbol, std::string& error) {
  void* handle = app::modules::openModule(module, error);
  return handle ? reinterpret_cast<Entry>(app::modules::moduleSymbol(handle, symbol, error))
                : nullptr;
}

// ---- the database connection ----------------------------------------------------------------

struct DbModule {
  std::mutex mutex;
  const db::DbBackend* backend = nullptr;  // once loaded
  std::string error;                       // why it could not be loaded
  db::AliasResolver resolver;              // until loaded
  db::StatementObserver observer;
};

DbModule& dbModule() {
  static DbModule m;
  return m;
}

const db::DbBackend& dbLoaded() {
  DbModule& m = dbModule();
  const std::lock_guard lock(m.mutex);
  if (!m.backend && m.error.empty()) {
    using Entry = const db::DbBackend* (*)();
    if (auto entry = moduleEntry<Entry>("kvoran_db", "kvoran_db_backend", m.error)) {
      m.backend = entry();
      m.backend->setAliasResolver(std::move(m.resolver));
      m.backend->setStatementObserver(std::move(m.observer));
    }
  }
  if (!m.backend) throw db::DbError("The database layer is not available: " + m.error);
  return *m.backend;
}

// The module when it is loaded; nullptr (and the lock held in lock) while it is not.
const db::DbBackend* dbIfLoaded(std::unique_lock<std::mutex>& lock) {
  DbModule& m = dbModule();
  lock = std::unique_lock(m.mutex);
  if (!m.backend) return nullptr;
  lock.unlock();
  return m.backend;
}

// The entries of the loading table.
namespace dbload {

db::AliasResolver setAliasResolver(db::AliasResolver resolver) {
  std::unique_lock<std::mutex> lock;
  if (const db::DbBackend* b = dbIfLoaded(lock)) return b->setAliasResolver(std::move(resolver));
  return std::exchange(dbModule().resolver, std::move(resolver));
}

db::StatementObserver setStatementObserver(db::StatementObserver observer) {
  std::unique_lock<std::mutex> lock;
  if (const db::DbBackend* b = dbIfLoaded(lock))
    return b->setStatementObserver(std::move(observer));
  return std::exchange(dbModule().observer, std::move(observer));
}

std::string installedDrivers() {
  return dbLoaded().installedDrivers();
}

std::string connectionName(std::string_view alias) {
  return dbLoaded().connectionName(alias);
}

void closeAllConnections() {
  std::unique_lock<std::mutex> lock;
  if (const db::DbBackend* b = dbIfLoaded(lock)) b->closeAllConnections();
  // else nothing was ever opened
}

db::ResultSet runStatement(const std::string& alias, std::string_view sql,
                           const std::vector<db::Value>& binds) {
  return dbLoaded().runStatement(alias, sql, binds);
}

std::vector<db::Column> streamStatement(const std::string& alias, std::string_view sql,
                                        const std::vector<db::Value>& binds,
                                        const db::RowSink& onRow) {
  return dbLoaded().streamStatement(alias, sql, binds, onRow);
}

std::vector<std::string> primaryKeyOf(const std::string& alias, std::string_view table) {
  return dbLoaded().primaryKeyOf(alias, table);
}

bool isSqlite(const std::string& alias) {
  return dbLoaded().isSqlite(alias);
}

db::sqltext::Dialect dialectOf(const std::string& alias) {
  try {
    return dbLoaded().dialectOf(alias);
  } catch (const db::DbError&) {
    return db::sqltext::Dialect::Strict;
  }
}

}  // namespace dbload

// ---- the workbook writer --------------------------------------------------------------------

std::optional<std::string> writeXlsxLoaded(const lib::ExportTable& t, const lib::ExportOptions& o,
                                           const std::string& osTarget) {
  static std::once_flag once;
  static lib::XlsxWriter writer = nullptr;
  static std::string error;
  std::call_once(once, [] {
    using Entry = lib::XlsxWriter (*)();
    if (auto entry = moduleEntry<Entry>("kvoran_xlsx", "kvoran_xlsx_writer", error))
      writer = entry();
  });
  if (!writer) return "The workbook writer is not available: " + error;
  return writer(t, o, osTarget);
}

// ---- the spreadsheet servers ----------------------------------------------------------------

const lib::servers::ServerFactories& serversLoaded() {
  static const lib::servers::ServerFactories factories = [] {
    std::string error;
    using Entry = lib::servers::ServerFactories (*)();
    auto entry = moduleEntry<Entry>("kvoran_servers", "kvoran_servers_factories", error);
    return entry ? entry() : lib::servers::ServerFactories{};
  }();
  return factories;
}

template <engine::DispatchPtr (*lib::servers::ServerFactories::*Make)()>
engine::DispatchPtr makeLoaded() {
  auto make = serversLoaded().*Make;
  return make ? make() : engine::DispatchPtr();  // none: "Server execution failed"
}

}  // namespace

namespace db {

const DbBackend& backend() {
  static constexpr DbBackend loaded{
      &dbload::setAliasResolver, &dbload::setStatementObserver, &dbload::installedDrivers,
      &dbload::connectionName,   &dbload::closeAllConnections,  &dbload::runStatement,
      &dbload::streamStatement,  &dbload::primaryKeyOf,         &dbload::isSqlite,
      &dbload::dialectOf};
  return loaded;
}

}  // namespace db

namespace lib {

XlsxWriter xlsxWriter() {
  return &writeXlsxLoaded;
}

namespace servers {

ServerFactories serverFactories() {
  return {&makeLoaded<&ServerFactories::excelApplication>,
          &makeLoaded<&ServerFactories::adoConnection>};
}

}  // namespace servers
}  // namespace lib
}  // namespace kv
