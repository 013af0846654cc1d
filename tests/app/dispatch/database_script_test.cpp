// A script on the default alias, run by scriptrun --app: it makes its own TQuery, creates a
// table, inserts and reads through it and the builders, hands the query to DB_RecordCount
// and Query_Clear, and finds its id dead afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/dispatch/dispatcher.h"
#include "engine/runtime/values/errors.h"
#include "platform/db/dataset.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"
#include "tests/support/run_command.h"

namespace {

using kv::engine::Variant;

TEST(DatabaseScript, AnObjectOfAnotherClassIsTheInvalidCastError) {
  kv::app::ScriptDispatcher dispatcher;
  auto& table = kv::HandleTable::instance();
  const auto list = table.add(std::make_unique<kv::LineList>());
  const auto query = table.add(std::make_unique<kv::db::Query>());
  for (const char* name : {"DB_RECORDCOUNT", "QUERY_CLEAR", "DB_GETFIELDTYPE"}) {
    Variant params[] = {Variant(list)};
    try {
      dispatcher.call(name, params);
      ADD_FAILURE() << name;
    } catch (const kv::engine::ScriptError& e) {
      EXPECT_STREQ(e.what(), "Invalid class typecast") << name;
    }
  }
  // The query itself, closed: 0 records; nil: 0 as well.
  Variant params[] = {Variant(query)};
  EXPECT_EQ(dispatcher.call("DB_RECORDCOUNT", params).toInt(), 0);
  Variant nil[] = {Variant(0)};
  EXPECT_EQ(dispatcher.call("DB_RECORDCOUNT", nil).toInt(), 0);
  table.release(list);
  table.release(query);
}

TEST(DatabaseScript, AScriptMakesOpensAndFreesItsOwnQuery) {
  char tmpl[] = "/tmp/kv_dbscript_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string command = "KVORAN_PROGRAM_DIR='" + dir + "/' '" KVORAN_SCRIPTRUN "' --app " +
                              "--var v --var n --var first --var dead --var cast '" KVORAN_TEST_DATA
                              "/database.pas' 2>&1";
  const kv::test::CommandResult r = kv::test::runCommand(command);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "v=Petr\nn=2\nfirst=1\ndead=dead\ncast=refused\n");
  // The default alias is the SQLite file in ProgramDir.
  struct stat st {};
  EXPECT_EQ(::stat((dir + "/Kvoran.sqlite").c_str(), &st), 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
