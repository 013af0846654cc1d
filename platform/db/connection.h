// Connections of the dataset layer and the one way a statement reaches a database.
//
// A connection is kept per alias for the run, named "~~35!!HH!!28~~" + the alias upper-cased,
// opened on first use (a failed open is not kept, the next use tries again) and reopened when
// the alias's settings change. Aliases are resolved by the one installed resolver (the
// library's alias registry); texts are CP1251 here and UTF-16 towards Qt, so the databases
// hold UTF-8. Every statement passes the single-statement guard first; a refused text is a
// DbError and nothing runs.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/field_types.h"
#include "platform/db/sql_text.h"

namespace kv::db {

// Every error of the layer and of the databases: its message is CP1251.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message) : std::runtime_error(message) {}
};

// What an alias names: a Qt SQL driver and its connection settings. No password: PostgreSQL
// takes credentials from libpq's own files (~/.pgpass, PGPASSFILE, a service file).
struct ConnectionSpec {
  std::string driver = "QSQLITE";
  std::string database;
  std::string host;
  int port = -1;
  std::string user;
  std::string options;
  // Seconds, 0 for none. PostgreSQL waits at most connectTimeout for a server to answer (libpq
  // counts at least 2; a connect_timeout in options wins); a statement on PostgreSQL or SQLite
  // is cancelled after statementTimeout, with a DbError.
  int connectTimeout = kDefaultConnectTimeout;
  int statementTimeout = kDefaultStatementTimeout;
  static constexpr int kDefaultConnectTimeout = 10;
  static constexpr int kDefaultStatementTimeout = 60;
  bool operator==(const ConnectionSpec&) const = default;
};

// Resolves an alias (as the caller wrote it) or throws DbError naming it.
using AliasResolver = std::function<ConnectionSpec(const std::string& alias)>;
// Installs the resolver; returns the previous one. With none, every alias is an error.
AliasResolver setAliasResolver(AliasResolver resolver);

// Sees every statement as it is sent, with the alias; tests record them.
using StatementObserver = std::function<void(const std::string& alias, const std::string& sql)>;
StatementObserver setStatementObserver(StatementObserver observer);

// The SQL dialect of the alias's driver; Strict when the alias does not resolve.
sqltext::Dialect dialectOf(const std::string& alias);

// The Qt SQL drivers installed on this machine, comma-separated.
std::string installedDrivers();

// The name of the connection kept for an alias.
std::string connectionName(std::string_view alias);
// Closes and forgets every kept connection (the end of a run, tests).
void closeAllConnections();

// A column of a result with its type from the declared type.
struct Column {
  std::string name;
  FieldType type = FieldType::ftUnknown;
  int size = 0;
};
using Value = std::optional<std::string>;  // CP1251 text as the field shows it; nullopt: NULL
using Row = std::vector<Value>;
struct ResultSet {
  std::vector<Column> columns;
  std::vector<Row> rows;
  int rowsAffected = -1;
  std::optional<long long> lastInsertId;
};

// Runs one statement on the alias's connection with values bound to its '?' markers (in
// order; texts, nullopt for NULL); fetches every row when it returns any. SQLite binds the
// values; on PostgreSQL each becomes an escape-string constant (E'...', read alike whatever
// standard_conforming_strings says) and the guard checks the text as it is sent.
ResultSet runStatement(const std::string& alias, std::string_view sql,
                       const std::vector<Value>& binds = {});

// Runs one statement that returns rows and hands each row to onRow as it is fetched, keeping
// none (the row is the layer's buffer: the sink may move values out of it). A column without a
// declared type takes the kind of its first non-null value, so its type may settle after the first
// rows. onRow returns false to stop reading. The columns as they stand at the end (also with no
// rows).
using RowSink = std::function<bool(const std::vector<Column>& columns, Row& row)>;
std::vector<Column> streamStatement(const std::string& alias, std::string_view sql,
                                    const std::vector<Value>& binds, const RowSink& onRow);

// The primary key columns of a table (as written, quotes and a schema allowed), empty when it
// has none; and whether the alias's driver is SQLite (whose tables have a rowid).
std::vector<std::string> primaryKeyOf(const std::string& alias, std::string_view table);
bool isSqlite(const std::string& alias);

}  // namespace kv::db
