// The database tests' fixture: a program directory with the alias file, recording viewers and
// messages, and the statements seen; the table T made afresh for each test. Run with
// KVORAN_TEST_POSTGRES set, the alias TEST names a PostgreSQL server that the program starts
// once (credentials from a pgpass file the fixture writes); otherwise an SQLite file. One build
// of the tests serves both.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/base/user_messages.h"
#include "library/db/db_aliases.h"
#include "library/desktop/viewers.h"
#include "pg_server.h"
#include "platform/db/connection.h"
#include "platform/line_list.h"
#include "tests/support/temp_dir.h"

namespace kv::lib::test {

// Only whether the variable is defined matters, not its value, and it is read once during static
// initialisation, so changing it later in the run has no effect.
inline const bool kPostgres = std::getenv("KVORAN_TEST_POSTGRES") != nullptr;
// Stays null until the global environment's SetUp runs; only the PostgreSQL branch of the fixture
// dereferences it.
inline PgServer* server = nullptr;
class ServerEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test; the result of start is stored rather than asserted so that each
  // test reports the failure itself along with the server's error text.
  void SetUp() override {
    server = &server_;
    started_ = server_.start();
  }
  bool started_ = false;
  PgServer server_;
};
// The environment is registered only in PostgreSQL mode, and Google Test takes ownership of it; in
// SQLite mode the pointer stays null and is never read.
inline ServerEnvironment* environment =
    kPostgres ? static_cast<ServerEnvironment*>(
                    ::testing::AddGlobalTestEnvironment(new ServerEnvironment))
              : nullptr;

// Keeps every viewer request.
struct RecordingViewers : Viewers {
  struct Shown {
    std::string caption, head;
    std::vector<std::string> lines;
  };
  // A list state carries no caption here, so the record gets an empty one; every request is
  // answered with Ok.
  ModalResult runList(ListViewerState& state) override {
    log.push_back({"", state.head, state.lines});
    return ModalResult::Ok;
  }
  ModalResult runText(TextViewerState& state) override {
    log.push_back({state.caption, state.head, state.lines});
    return ModalResult::Ok;
  }
  // Grid views and exports are refused and not recorded.
  ModalResult runGrid(GridViewerState&) override { return ModalResult::Cancel; }
  bool runExport(const ExportRequest&) override { return false; }
  std::vector<Shown> log;
};

// Puts CRLF between lines and none after the last, e.g. {"a","b"} gives "a\r\nb"; an empty leading
// line is swallowed, so {"","b"} gives "b".
inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : "\r\n") + l;
  return s;
}

class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kPostgres) {
      // A failure already recorded for this test stops setup before the server is touched.
      if (::testing::Test::HasFailure()) return;
      if (PgServer::binDir().empty())
        GTEST_SKIP() << "PostgreSQL binaries absent: install postgresql";
      // A fatal assertion here only leaves SetUp, which is why derived fixtures check
      // HasFatalFailure afterwards.
      ASSERT_TRUE(environment->started_) << server->error();
      // Credentials from a pgpass file the test writes, never from the alias.
      const std::string pgpass = dir_ / "pgpass";
      // The pgpass format is host:port:database:user:password, with * matching any database; libpq
      // ignores the file unless it is 0600, hence the chmod.
      std::ofstream(pgpass) << "127.0.0.1:" << server->port() << ":*:" << server->user() << ":"
                            << PgServer::kPassword << "\n";
      ::chmod(pgpass.c_str(), 0600);
      ::setenv("PGPASSFILE", pgpass.c_str(), 1);
      // The alias carries no password, so the connection depends on PGPASSFILE being set first.
      writeAliases("[TEST]\r\nDRIVER=QPSQL\r\nDATABASE=postgres\r\nHOST=127.0.0.1\r\nPORT=" +
                   std::to_string(server->port()) + "\r\nUSER NAME=" + server->user() + "\r\n");
    } else {
      writeAliases("[TEST]\r\nDATABASE=test.sqlite\r\n");
    }
    previousViewers_ = setViewers(&viewers_);
    previousMessages_ = setUserMessages(&messages_);
    // Records only the SQL text and ignores the first argument.
    db::setStatementObserver(
        [this](const std::string&, const std::string& sql) { seen_.push_back(sql); });
    // Runs after the observer is installed; resetTable clears the log at its end.
    resetTable();
  }
  void resetTable() {
    // The PostgreSQL server outlives a single test, so a table left by an earlier test must be
    // dropped.
    exec("DROP TABLE IF EXISTS T");
    exec(
        "CREATE TABLE T (ID INTEGER PRIMARY KEY, A INTEGER, B VARCHAR(30), C TEXT, D DATE, "
        "E NUMERIC(10,2), F BOOLEAN, G DOUBLE PRECISION)");
    exec("INSERT INTO T VALUES (1, 10, 'Ivanov', 'x', '2024-01-31', 12.5, '1', 2.25)");
    // Rows 2 and 3 share A = 20, which the filter and ordering tests rely on.
    exec("INSERT INTO T VALUES (2, 20, 'Petrov', NULL, NULL, NULL, '0', NULL)");
    exec("INSERT INTO T VALUES (3, 20, 'Sidorov', 'z', NULL, NULL, '0', NULL)");
    // This leaves seen_ holding only the statements a test issues itself.
    seen_.clear();
  }
  void TearDown() override {
    db::setStatementObserver({});
    setViewers(previousViewers_);
    setUserMessages(previousMessages_);
    db::closeAllConnections();
  }

  void writeAliases(const std::string& text) { dir_.file(kAliasFileName, text); }
  void exec(const std::string& sql) { db::runStatement("TEST", sql); }
  std::string value(const std::string& sql) {
    const db::ResultSet rs = db::runStatement("TEST", sql);
    // Returns "" both for no rows and for a NULL first cell.
    return rs.rows.empty() || !rs.rows[0][0] ? "" : *rs.rows[0][0];
  }
  // std::stoi throws if value returns "".
  int count() { return std::stoi(value("SELECT COUNT(*) FROM T")); }

  TempDir dir_;
  // Declared after dir_ because it is built from dir_.dir(), and members are initialised in
  // declaration order.
  AliasRegistryScope aliases_{dir_.dir()};
  RecordingViewers viewers_;
  RecordingUserMessages messages_;
  Viewers* previousViewers_ = nullptr;
  UserMessages* previousMessages_ = nullptr;
  std::vector<std::string> seen_;
};

inline LineList lines(std::vector<std::string> l) {
  return LineList(std::move(l));
}

}  // namespace kv::lib::test
