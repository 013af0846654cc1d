// DB_GetFieldValue by key on a 100,000-row SQLite table, against a bare Qt loop that runs the
// same statement text on a kept connection. One iteration is one call; the figure for 10,000
// calls is 10,000 times the time per iteration.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "library/db/db_aliases.h"
#include "library/db/sql_builders.h"
#include "platform/db/connection.h"

namespace {

constexpr int kRows = 100000;

// A temporary program directory with the table in its default SQLite file.
struct Fixture {
  std::string dir;
  std::unique_ptr<kv::lib::AliasRegistryScope> aliases;
  Fixture() {
    char tmpl[] = "/tmp/kv_dbbench_XXXXXX";
    dir = ::mkdtemp(tmpl) ? std::string(tmpl) + "/" : std::string("/tmp/");
    aliases = std::make_unique<kv::lib::AliasRegistryScope>(dir);
    // The empty alias goes to the default SQLite file in the fixture's directory. A recursive CTE
    // fills IDs 1..kRows with names such as "Name 42".
    kv::db::runStatement("", "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(30))");
    kv::db::runStatement("",
                         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                         "WHERE x < " +
                             std::to_string(kRows) +
                             ") INSERT INTO T SELECT x, 'Name ' || x FROM c");
  }
  // Connections are closed before the directory is removed.
  ~Fixture() {
    kv::db::closeAllConnections();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// This function-local static is built on first use, shared by both lookup benchmarks, and
// destroyed at program exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_DB_GetFieldValue(benchmark::State& state) {
  fixture();
  // Both benchmarks use the same seed of 7, so they query the same sequence of keys, each uniform
  // in 1..kRows.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> key(1, kRows);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kv::lib::DB_GetFieldValue("", "T", "NAME", "ID=" + std::to_string(key(random))));
  }
}
BENCHMARK(BM_DB_GetFieldValue)->Unit(benchmark::kMicrosecond);

void BM_BareQtOnAKeptConnection(benchmark::State& state) {
  const Fixture& f = fixture();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
    db.setDatabaseName(QString::fromStdString(f.dir + kv::lib::kDefaultDatabaseFileName));
    db.open();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> key(1, kRows);
    for (auto _ : state) {
      // Each call builds a new forward-only query on the connection that was opened once.
      QSqlQuery q(db);
      q.setForwardOnly(true);
      q.exec(QString("SELECT NAME\r\nFROM\r\nT\r\nWHERE\r\nID=%1").arg(key(random)));
      if (q.next()) benchmark::DoNotOptimize(q.value(0).toString().toStdString());
    }
  }
  QSqlDatabase::removeDatabase("bench");
}
BENCHMARK(BM_BareQtOnAKeptConnection)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- query results: 100,000 rows of six columns, against the sqlite3 shell writing CSV.
#include "library/db/db_results.h"
#include "library/strings/lists.h"

namespace {

struct ResultsFixture {
  std::string dir;
  std::unique_ptr<kv::lib::AliasRegistryScope> aliases;
  ResultsFixture() {
    char tmpl[] = "/tmp/kv_dbresults_XXXXXX";
    dir = ::mkdtemp(tmpl) ? std::string(tmpl) + "/" : std::string("/tmp/");
    aliases = std::make_unique<kv::lib::AliasRegistryScope>(dir);
    kv::db::runStatement("",
                         "CREATE TABLE R (ID INTEGER, NAME VARCHAR(30), CODE VARCHAR(20), "
                         "PRICE REAL, DAY DATE, NOTE TEXT)");
    // NAME embeds double quotes so the output has quoting to do; row 5, for example, gives CODE
    // "C-5" and PRICE 6.25. The connections are closed once the table is filled.
    kv::db::runStatement(
        "",
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
            std::to_string(kRows) +
            ") INSERT INTO R SELECT x, 'Name \"' || x || '\" Ltd', 'C-' || (x % 997), x * 1.25, "
            "date('2020-01-01', '+' || (x % 3000) || ' days'), 'note of row ' || x FROM c");
    kv::db::closeAllConnections();
  }
  ~ResultsFixture() {
    kv::db::closeAllConnections();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string file() const { return dir + kv::lib::kDefaultDatabaseFileName; }
};

ResultsFixture& results() {
  static ResultsFixture f;
  return f;
}

// Each iteration spawns the sqlite3 shell, which must be on PATH, and discards its CSV output, so
// the timing includes process start-up.
void BM_Sqlite3CsvAnchor(benchmark::State& state) {
  const std::string command =
      "sqlite3 -csv '" + results().file() + "' 'select * from R' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_Sqlite3CsvAnchor)->Unit(benchmark::kMillisecond);

// The query and the output are handed to the library as ids of borrowed lists. The "lines" counter
// is the output's line count after the last iteration.
void BM_DB_SQL_Open_to_SDF(benchmark::State& state) {
  results();
  kv::LineList sql({"select * from R"});
  kv::lib::BorrowedList sqlId(sql);
  kv::LineList out;
  kv::lib::BorrowedList outId(out);
  for (auto _ : state)
    benchmark::DoNotOptimize(kv::lib::DB_SQL_Open_to_SDF("", sqlId.id(), outId.id()));
  state.counters["lines"] = out.count();
}
BENCHMARK(BM_DB_SQL_Open_to_SDF)->Unit(benchmark::kMillisecond);

void BM_DB_SQL_Open_to_Variant(benchmark::State& state) {
  results();
  kv::LineList sql({"select * from R"});
  kv::lib::BorrowedList sqlId(sql);
  for (auto _ : state)
    benchmark::DoNotOptimize(kv::lib::DB_SQL_Open_to_Variant("", sqlId.id(), ""));
}
BENCHMARK(BM_DB_SQL_Open_to_Variant)->Unit(benchmark::kMillisecond);

}  // namespace
