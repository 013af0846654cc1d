// connection.h's functions, through the program's backend (backend.h).
#include <utility>

#include "platform/db/backend.h"

namespace kv::db {

// Every function in this file forwards its arguments unchanged to the matching member of backend()
// and returns its result. Whatever the backend gives back is returned to the caller as the
// previous resolver, so the caller can put it back later.
AliasResolver setAliasResolver(AliasResolver resolver) {
  return backend().setAliasResolver(std::move(resolver));
}

StatementObserver setStatementObserver(StatementObserver observer) {
  return backend().setStatementObserver(std::move(observer));
}

std::string installedDrivers() {
  return backend().installedDrivers();
}

std::string connectionName(std::string_view alias) {
  return backend().connectionName(alias);
}

void closeAllConnections() {
  backend().closeAllConnections();
}

// binds are passed through as they are. Their '?' order, the single-statement guard and any
// DbError come from the backend's runStatement; nothing is checked here first.
ResultSet runStatement(const std::string& alias, std::string_view sql,
                       const std::vector<Value>& binds) {
  return backend().runStatement(alias, sql, binds);
}

std::vector<Column> streamStatement(const std::string& alias, std::string_view sql,
                                    const std::vector<Value>& binds, const RowSink& onRow) {
  // onRow is passed by reference and only for the length of the call, so the sink must outlive
  // only this call.
  return backend().streamStatement(alias, sql, binds, onRow);
}

std::vector<std::string> primaryKeyOf(const std::string& alias, std::string_view table) {
  return backend().primaryKeyOf(alias, table);
}

bool isSqlite(const std::string& alias) {
  return backend().isSqlite(alias);
}

sqltext::Dialect dialectOf(const std::string& alias) {
  return backend().dialectOf(alias);
}

}  // namespace kv::db
