// The entries of the backend modules; KV_BACKEND_DB, KV_BACKEND_XLSX or KV_BACKEND_SERVERS says
// which this is.
#include "app/dispatch/modules/backends.h"

#define KV_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

#ifdef KV_BACKEND_DB
KV_MODULE_ENTRY const kv::app::modules::DbBackend* kvoran_db_backend() {
  namespace db = kv::db;
  static const kv::app::modules::DbBackend backend{
      &db::setAliasResolver, &db::setStatementObserver, &db::installedDrivers,
      &db::connectionName,   &db::closeAllConnections,  &db::runStatement,
      &db::streamStatement,  &db::primaryKeyOf,         &db::isSqlite,
      &db::dialectOf};
  return &backend;
}
#endif

#ifdef KV_BACKEND_XLSX
KV_MODULE_ENTRY kv::app::modules::XlsxWriter kvoran_xlsx_writer() {
  return &kv::lib::writeXlsx;
}
#endif

#ifdef KV_BACKEND_SERVERS
#include "library/servers/excel_server.h"
#include "library/servers/jet_server.h"

KV_MODULE_ENTRY kv::app::modules::ServerFactories kvoran_servers_factories() {
  return {&kv::lib::servers::makeExcelApplication, &kv::lib::servers::makeAdoConnection};
}
#endif
