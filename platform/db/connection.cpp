#include "platform/db/connection.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/cp1251.h"
#include "platform/db/backend.h"
#include "platform/db/sql_text.h"
#include "platform/qt_text.h"

// The implementation of connection.h's functions, reached through the table at the end. Calls
// within this file stay in it: a module that holds it never calls back into the program's
// connection functions.
namespace kv::db::qtsql {

AliasResolver setAliasResolver(AliasResolver r);
StatementObserver setStatementObserver(StatementObserver o);
std::string installedDrivers();
std::string connectionName(std::string_view alias);
void closeAllConnections();
ResultSet runStatement(const std::string& alias, std::string_view sql,
                       const std::vector<Value>& binds);
std::vector<Column> streamStatement(const std::string& alias, std::string_view sql,
                                    const std::vector<Value>& binds, const RowSink& onRow);
std::vector<std::string> primaryKeyOf(const std::string& alias, std::string_view table);
bool isSqlite(const std::string& alias);
sqltext::Dialect dialectOf(const std::string& alias);

namespace {

constexpr std::string_view kConnectionPrefix = "~~35!!HH!!28~~";

AliasResolver& resolver() {
  static AliasResolver r;
  return r;
}
StatementObserver& observer() {
  static StatementObserver o;
  return o;
}
// The settings each kept connection was opened with, by connection name.
std::map<std::string, ConnectionSpec>& kept() {
  static std::map<std::string, ConnectionSpec> m;
  return m;
}

std::string errorText(const QSqlError& e) {
  QString text = e.databaseText();
  if (text.isEmpty()) text = e.text();
  if (text.isEmpty()) text = e.driverText();
  return fromQt(text.trimmed());
}

ConnectionSpec specOf(const std::string& alias) {
  if (!resolver()) throw DbError("Alias '" + alias + "': no alias registry");
  return resolver()(alias);
}

// Whether a connect-option list names key (case-blind) before an '='.
bool namesOption(const QString& options, const QString& key) {
  return options.contains(
      QRegularExpression("(^|[\\s;])" + key + "\\s*=", QRegularExpression::CaseInsensitiveOption));
}

// The driver's connect options with the layer's own: SQLite waits 5 s for a locked file,
// PostgreSQL for a server at most connectTimeout (an option of the alias's own wins).
QString connectOptions(const ConnectionSpec& spec) {
  QString options = toQt(spec.options);
  const auto add = [&options](const QString& option) {
    options = options.isEmpty() ? option : options + ";" + option;
  };
  if (spec.driver == "QSQLITE" && !options.contains("QSQLITE_BUSY_TIMEOUT"))
    add("QSQLITE_BUSY_TIMEOUT=5000");
  if (spec.driver == "QPSQL" && spec.connectTimeout > 0 && !namesOption(options, "connect_timeout"))
    add("connect_timeout=" + QString::number(spec.connectTimeout));
  return options;
}

QSqlDatabase connectionFor(const std::string& alias, const ConnectionSpec& spec) {
  const QString name = toQt(connectionName(alias));
  auto& open = kept();
  if (auto it = open.find(connectionName(alias)); it != open.end()) {
    if (it->second == spec) {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      if (db.isOpen()) return db;
    }
    open.erase(it);
    QSqlDatabase::removeDatabase(name);
  }
  if (!QSqlDatabase::isDriverAvailable(toQt(spec.driver)))
    throw DbError("Alias '" + alias + "': driver '" + spec.driver +
                  "' is not installed (installed: " + installedDrivers() + ")");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(toQt(spec.driver), name);
    db.setDatabaseName(toQt(spec.database));
    if (!spec.host.empty()) db.setHostName(toQt(spec.host));
    if (spec.port >= 0) db.setPort(spec.port);
    if (!spec.user.empty()) db.setUserName(toQt(spec.user));
    db.setConnectOptions(connectOptions(spec));
    std::string why;
    if (db.open()) {
      // The server cancels a statement that runs longer than the alias allows.
      QSqlQuery set(db);
      if (spec.driver != "QPSQL" ||
          set.exec("SET statement_timeout = " + QString::number(spec.statementTimeout * 1000))) {
        open.emplace(connectionName(alias), spec);
        return db;
      }
      why = errorText(set.lastError());
    } else {
      why = errorText(db.lastError());
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw DbError("Alias '" + alias + "': cannot connect: " + why);
  }
}

QSqlDatabase connectionFor(const std::string& alias) {
  return connectionFor(alias, specOf(alias));
}

std::string formatFloat(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

std::string twoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}
std::string dateText(const QDate& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day(), d.month(), d.year());
  return buf;
}
std::string timeText(const QTime& t) {
  return twoDigits(t.hour()) + ":" + twoDigits(t.minute()) + ":" + twoDigits(t.second());
}

// A value as the field shows it: '.' in numbers, dd.mm.yyyy, hh:nn:ss, True/False.
Value valueText(const QVariant& v, FieldType type) {
  if (v.isNull()) return std::nullopt;
  switch (type) {
    case FieldType::ftBoolean: {
      const QString s = v.toString().trimmed().toLower();
      const bool on = !(s.isEmpty() || s == "0" || s == "f" || s == "false");
      return std::string(on ? "True" : "False");
    }
    case FieldType::ftDate: {
      const QDate d = v.typeId() == QMetaType::QDate
                          ? v.toDate()
                          : QDate::fromString(v.toString().left(10), Qt::ISODate);
      if (d.isValid()) return dateText(d);
      break;
    }
    case FieldType::ftTime: {
      const QTime t = v.typeId() == QMetaType::QTime
                          ? v.toTime()
                          : QTime::fromString(v.toString().left(8), Qt::ISODate);
      if (t.isValid()) return timeText(t);
      break;
    }
    case FieldType::ftDateTime: {
      QDateTime dt =
          v.typeId() == QMetaType::QDateTime
              ? v.toDateTime()
              : QDateTime::fromString(v.toString().left(19).replace(' ', 'T'), Qt::ISODate);
      if (!dt.isValid() && v.typeId() != QMetaType::QDateTime) {
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
      }
      if (dt.isValid()) return dateText(dt.date()) + " " + timeText(dt.time());
      break;
    }
    default:
      break;
  }
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return formatFloat(v.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }
    case QMetaType::Bool:
      return std::string(v.toBool() ? "True" : "False");
    default:
      return fromQt(v.toString());
  }
}

// The type of a column that declares none: the kind of its first value.
FieldType typeOfValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
      return FieldType::ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return FieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
      return FieldType::ftFloat;
    case QMetaType::Bool:
      return FieldType::ftBoolean;
    case QMetaType::QByteArray:
      return FieldType::ftBlob;
    case QMetaType::QDate:
      return FieldType::ftDate;
    case QMetaType::QTime:
      return FieldType::ftTime;
    case QMetaType::QDateTime:
      return FieldType::ftDateTime;
    default:
      return FieldType::ftString;
  }
}

// PostgreSQL's type ids to the field types.
std::optional<DeclaredType> typeOfPostgres(int oid, int length) {
  using enum FieldType;
  switch (oid) {
    case 16:
      return DeclaredType{ftBoolean, 0};
    case 17:
      return DeclaredType{ftBlob, 0};
    case 18:
      return DeclaredType{ftString, 1};
    case 20:
      return DeclaredType{ftLargeint, 0};
    case 21:
      return DeclaredType{ftSmallint, 0};
    case 23:
    case 26:
      return DeclaredType{ftInteger, 0};
    case 25:
      return DeclaredType{ftMemo, 0};
    case 700:
    case 701:
      return DeclaredType{ftFloat, 0};
    case 790:
      return DeclaredType{ftCurrency, 0};
    case 1042:
    case 1043:
      return length > 0 ? DeclaredType{ftString, length} : DeclaredType{ftMemo, 0};
    case 1082:
      return DeclaredType{ftDate, 0};
    case 1083:
      return DeclaredType{ftTime, 0};
    case 1114:
    case 1184:
      return DeclaredType{ftDateTime, 0};
    case 1700:
      return DeclaredType{ftBCD, 0};
    case 2950:
      return DeclaredType{ftGuid, 0};
    default:
      return std::nullopt;
  }
}

// The declared types of the result's columns, where the driver tells them.
std::vector<std::optional<DeclaredType>> declaredTypes(const QSqlQuery& q, const QSqlRecord& rec,
                                                       const QString& driver) {
  std::vector<std::optional<DeclaredType>> types(static_cast<std::size_t>(rec.count()));
  if (driver == "QSQLITE") {
    // Qt reports no length for varchar(30) and a date as text: SQLite's own declaration does.
    const QVariant h = q.result()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0) {
      sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
      for (int i = 0; stmt && i < rec.count(); ++i)
        if (const char* d = sqlite3_column_decltype(stmt, i))
          types[static_cast<std::size_t>(i)] = typeOfDeclaration(d);
    }
  } else if (driver == "QPSQL") {
    for (int i = 0; i < rec.count(); ++i)
      types[static_cast<std::size_t>(i)] =
          typeOfPostgres(rec.field(i).typeID(), rec.field(i).length());
  }
  return types;
}

}  // namespace

AliasResolver setAliasResolver(AliasResolver r) {
  return std::exchange(resolver(), std::move(r));
}

StatementObserver setStatementObserver(StatementObserver o) {
  return std::exchange(observer(), std::move(o));
}

std::string installedDrivers() {
  return fromQt(QSqlDatabase::drivers().join(", "));
}

std::string connectionName(std::string_view alias) {
  return std::string(kConnectionPrefix) + cp1251::upper(alias);
}

void closeAllConnections() {
  for (const auto& [name, spec] : kept()) QSqlDatabase::removeDatabase(toQt(name));
  kept().clear();
}

namespace {

// The single-statement guard: a refused text is a DbError and nothing runs.
void guard(std::string_view sql, sqltext::Dialect dialect) {
  switch (sqltext::checkStatement(sql, dialect)) {
    case sqltext::Verdict::HasNul:
      throw DbError("SQL text holds a NUL character");
    case sqltext::Verdict::Several:
      throw DbError("SQL text holds more than one statement; nothing was run");
    case sqltext::Verdict::Single:
      break;
  }
}

// A value as a PostgreSQL escape-string constant, backslashes and quotes doubled: the same
// text under either setting of standard_conforming_strings.
std::string escapeString(std::string_view v) {
  std::string out = "E'";
  for (char c : v) {
    if (c == '\\' || c == '\'') out += c;
    out += c;
  }
  return out + "'";
}

// The statement with each placeholder replaced by its value's constant (NULL for none), set
// apart by blanks where a name would otherwise run on into it.
std::string withValues(std::string_view sql, const std::vector<Value>& binds) {
  const std::vector<std::size_t> at = sqltext::placeholders(sql, sqltext::Dialect::Postgres);
  if (at.size() != binds.size())
    throw DbError("SQL text has " + std::to_string(at.size()) + " parameter markers for " +
                  std::to_string(binds.size()) + " values");
  const auto word = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 128 || b == '_' || b == '$' || std::isalnum(b);
  };
  std::string out;
  std::size_t from = 0;
  for (std::size_t k = 0; k < at.size(); ++k) {
    out.append(sql.substr(from, at[k] - from));
    if (!out.empty() && word(out.back())) out += ' ';
    out += binds[k] ? escapeString(*binds[k]) : "NULL";
    from = at[k] + 1;
    if (from < sql.size() && word(sql[from])) out += ' ';
  }
  out.append(sql.substr(from));
  return out;
}

// The time an SQLite statement may spend inside SQLite (the caller's work on each fetched row
// does not count): its progress handler interrupts the statement once the time is used up,
// and the statement fails with "interrupted".
class SqliteDeadline {
 public:
  SqliteDeadline(const QSqlDatabase& db, int seconds) : left_(std::chrono::seconds(seconds)) {
    const QVariant h = db.driver()->handle();
    if (seconds <= 0 || !h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    handle_ = *static_cast<sqlite3* const*>(h.constData());
    if (handle_) sqlite3_progress_handler(handle_, 1000, &SqliteDeadline::due, this);
  }
  ~SqliteDeadline() {
    if (handle_) sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
  }
  SqliteDeadline(const SqliteDeadline&) = delete;
  SqliteDeadline& operator=(const SqliteDeadline&) = delete;

  // Runs one call into SQLite (executing, fetching the next row) on the clock.
  template <class F>
  bool run(F&& step) {
    since_ = Clock::now();
    const bool ok = step();
    left_ -= Clock::now() - since_;
    return ok;
  }
  bool expired() const { return handle_ && left_ <= Clock::duration::zero(); }

 private:
  using Clock = std::chrono::steady_clock;
  static int due(void* self) {
    auto* d = static_cast<SqliteDeadline*>(self);
    return Clock::now() - d->since_ >= d->left_ ? 1 : 0;
  }
  sqlite3* handle_ = nullptr;
  Clock::duration left_;
  Clock::time_point since_ = Clock::now();
};

// The one road of a statement to its database: the guard in the driver's dialect, the
// connection, the observer, the run; rows are handed to onRow as they are fetched (nullptr:
// none are read).
void execute(const std::string& alias, std::string_view sql, const std::vector<Value>& binds,
             ResultSet& rs, const RowSink* onRow) {
  const ConnectionSpec spec = specOf(alias);
  const sqltext::Dialect dialect = sqltext::dialectOfDriver(spec.driver);
  guard(sql, dialect);
  std::string body(sqltext::statementBody(sql, dialect));
  if (body.empty()) throw DbError("SQL text is empty");
  const bool inlined = dialect == sqltext::Dialect::Postgres && !binds.empty();
  if (inlined) {
    // Qt's driver would paste the values itself, after its own simpler reading of quotes.
    body = withValues(body, binds);
    guard(body, dialect);
  }
  QSqlDatabase db = connectionFor(alias, spec);
  if (observer()) observer()(alias, body);
  SqliteDeadline deadline(db, spec.statementTimeout);
  const auto failure = [&](const QSqlError& e) {
    if (deadline.expired())
      return DbError("Statement cancelled after " + std::to_string(spec.statementTimeout) +
                     " s (STATEMENT TIMEOUT of the alias): " + errorText(e));
    return DbError(errorText(e));
  };
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
  bool ok;
  if (binds.empty() || inlined) {
    ok = deadline.run([&] { return q.exec(toQt(body)); });
  } else {
    ok = q.prepare(toQt(body));
    if (ok) {
      for (const Value& v : binds) q.addBindValue(v ? QVariant(toQt(*v)) : QVariant());
      ok = deadline.run([&] { return q.exec(); });
    }
  }
  if (!ok) throw failure(q.lastError());
  rs.rowsAffected = q.numRowsAffected();
  // PostgreSQL's driver asks lastval(), which fails in a session without a sequence.
  if (db.driverName() == "QSQLITE" && !q.isSelect()) {
    const QVariant id = q.lastInsertId();
    if (id.isValid()) rs.lastInsertId = id.toLongLong();
  }
  if (!q.isSelect()) return;
  const QSqlRecord rec = q.record();
  const auto declared = declaredTypes(q, rec, db.driverName());
  const auto n = static_cast<std::size_t>(rec.count());
  rs.columns.resize(n);
  std::vector<bool> typed(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    rs.columns[i].name = fromQt(rec.fieldName(static_cast<int>(i)));
    if (const auto& d = declared[i]) {
      rs.columns[i].type = d->type;
      rs.columns[i].size = d->size;
      typed[i] = true;
    }
  }
  Row row(n);
  bool more = onRow != nullptr;
  while (more && deadline.run([&] { return q.next(); })) {
    for (std::size_t i = 0; i < n; ++i) {
      const QVariant v = q.value(static_cast<int>(i));
      Column& c = rs.columns[i];
      if (!typed[i] && !v.isNull()) {
        c.type = typeOfValue(v);
        typed[i] = true;
      }
      row[i] = valueText(v, c.type);
      if (c.type == FieldType::ftString && !declared[i] && row[i])
        c.size = std::max(c.size, static_cast<int>(row[i]->size()));
    }
    more = (*onRow)(rs.columns, row);
  }
  if (q.lastError().isValid()) throw failure(q.lastError());
  for (std::size_t i = 0; i < n; ++i)
    if (!typed[i]) rs.columns[i].type = FieldType::ftString;
}

}  // namespace

ResultSet runStatement(const std::string& alias, std::string_view sql,
                       const std::vector<Value>& binds) {
  ResultSet rs;
  const RowSink keep = [&rs](const std::vector<Column>&, Row& row) {
    rs.rows.push_back(std::move(row));
    row.resize(rs.columns.size());
    return true;
  };
  execute(alias, sql, binds, rs, &keep);
  return rs;
}

std::vector<Column> streamStatement(const std::string& alias, std::string_view sql,
                                    const std::vector<Value>& binds, const RowSink& onRow) {
  ResultSet rs;
  execute(alias, sql, binds, rs, &onRow);
  return std::move(rs.columns);
}

namespace {

// The parts of a checked identifier ("s"."t", s.t, t), quotes removed.
std::vector<std::string> nameParts(std::string_view name) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '"') {
      if (quoted && i + 1 < name.size() && name[i + 1] == '"') {
        parts.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == '.' && !quoted) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

std::vector<std::string> primaryKeyOf(const std::string& alias, std::string_view table) {
  // The name travels as a bound value through the guarded road, never pasted into SQL.
  ResultSet rs;
  if (specOf(alias).driver == "QPSQL") {
    // to_regclass reads the name as SQL does: quotes, a schema, unquoted names folded.
    rs = runStatement(alias,
                      "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = "
                      "i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indisprimary AND "
                      "i.indrelid = to_regclass(?) ORDER BY array_position(i.indkey::int2[], "
                      "a.attnum)",
                      {std::string(table)});
  } else {
    const std::vector<std::string> parts = nameParts(table);
    if (parts.size() == 1)
      rs = runStatement(alias, "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk",
                        {parts[0]});
    else
      rs = runStatement(alias, "SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk",
                        {parts.back(), parts[parts.size() - 2]});
  }
  std::vector<std::string> names;
  for (const Row& row : rs.rows)
    if (row[0]) names.push_back(*row[0]);
  return names;
}

bool isSqlite(const std::string& alias) {
  return connectionFor(alias).driverName() == "QSQLITE";
}

sqltext::Dialect dialectOf(const std::string& alias) {
  try {
    return sqltext::dialectOfDriver(specOf(alias).driver);
  } catch (const DbError&) {
    return sqltext::Dialect::Strict;
  }
}

}  // namespace kv::db::qtsql

namespace kv::db {

const DbBackend& qtSqlBackend() {
  static constexpr DbBackend backend{
      &qtsql::setAliasResolver, &qtsql::setStatementObserver, &qtsql::installedDrivers,
      &qtsql::connectionName,   &qtsql::closeAllConnections,  &qtsql::runStatement,
      &qtsql::streamStatement,  &qtsql::primaryKeyOf,         &qtsql::isSqlite,
      &qtsql::dialectOf};
  return backend;
}

}  // namespace kv::db
