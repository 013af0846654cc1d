// The entries of the backend modules; KV_BACKEND_DB, KV_BACKEND_XLSX or KV_BACKEND_SERVERS says
// which this is. Each gives the table of the backend it links.
#include "app/dispatch/modules/backends.h"

#define KV_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

#ifdef KV_BACKEND_DB
KV_MODULE_ENTRY const kv::db::DbBackend* kvoran_db_backend() {
  return &kv::db::qtSqlBackend();
}
#endif

#ifdef KV_BACKEND_XLSX
KV_MODULE_ENTRY kv::lib::XlsxWriter kvoran_xlsx_writer() {
  return &kv::lib::writeXlsx;
}
#endif

#ifdef KV_BACKEND_SERVERS
KV_MODULE_ENTRY kv::lib::servers::ServerFactories kvoran_servers_factories() {
  return kv::lib::servers::linkedServerFactories();
}
#endif
