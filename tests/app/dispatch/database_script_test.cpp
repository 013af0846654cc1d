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
#include <string>

namespace {

TEST(DatabaseScript, AScriptMakesOpensAndFreesItsOwnQuery) {
  char tmpl[] = "/tmp/kv_dbscript_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string command = "KVORAN_PROGRAM_DIR='" + dir + "/' '" KVORAN_SCRIPTRUN "' --app " +
                              "--var v --var n --var first --var dead '" KVORAN_TEST_DATA
                              "/database.pas' 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out, "v=Petr\nn=2\nfirst=1\ndead=dead\n");
  // The default alias is the SQLite file in ProgramDir.
  struct stat st {};
  EXPECT_EQ(::stat((dir + "/Kvoran.sqlite").c_str(), &st), 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
