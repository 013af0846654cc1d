#include "platform/db/sql_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::db::sqltext {
namespace {

struct GuardCase {
  const char* name;
  std::string sql;
  Verdict verdict;
};

TEST(SqlText, TheGuardLetsOneStatementThrough) {
  const GuardCase cases[] = {
      {"plain", "SELECT 1", Verdict::Single},
      {"trailing semicolon and blanks", "SELECT 1 ;  \r\n", Verdict::Single},
      {"several trailing semicolons", "SELECT 1;;", Verdict::Single},
      {"comment after the end", "SELECT 1; -- done\r\n/* end */", Verdict::Single},
      {"second statement", "UPDATE T SET A=1; DROP TABLE T", Verdict::Several},
      {"second statement after a comment", "SELECT 1; /* x */ SELECT 2", Verdict::Several},
      {"quoted semicolon", "SELECT 'a;b' FROM T", Verdict::Single},
      {"doubled quote", "SELECT 'it''s; fine'", Verdict::Single},
      {"quoted identifier", "SELECT \"a;b\" FROM T", Verdict::Single},
      {"line comment", "SELECT 1 -- ; DROP TABLE T", Verdict::Single},
      {"line comment ends at the line", "SELECT 1 -- x\n; DROP TABLE T", Verdict::Several},
      {"block comment", "SELECT /* ; DROP */ 1", Verdict::Single},
      {"dollar quote", "SELECT $q$ ; DROP TABLE T $q$", Verdict::Single},
      {"empty dollar tag", "SELECT $$;$$", Verdict::Single},
      {"positional parameter is no tag", "SELECT $1; DROP TABLE T", Verdict::Several},
      {"unterminated quote is one statement", "SELECT 'a; DROP TABLE T", Verdict::Single},
      {"unterminated comment is one statement", "SELECT 1 /* ; DROP", Verdict::Single},
      {"backslash does not end a quote early", "SELECT E'a\\'; DROP TABLE T; --'",
       Verdict::Several},
      {"NUL", std::string("SELECT 1\0", 9), Verdict::HasNul},
      {"empty", "", Verdict::Single},
  };
  for (const auto& c : cases) EXPECT_EQ(checkStatement(c.sql), c.verdict) << c.name;
}

TEST(SqlText, TheBodyDropsOnlyWhatFollowsTheStatement) {
  EXPECT_EQ(statementBody("SELECT 1;\r\n"), "SELECT 1");
  EXPECT_EQ(statementBody("SELECT /* a */ 1 -- b\r\n"), "SELECT /* a */ 1");
  EXPECT_EQ(statementBody("SELECT 'x;'"), "SELECT 'x;'");
  // An open comment stays for the database to refuse.
  EXPECT_EQ(statementBody("SELECT 1 /* x"), "SELECT 1 /* x");
  EXPECT_EQ(statementBody("-- only\r\n"), "");
}

TEST(SqlText, MarkersAreNamedOnceInOrderOfFirstAppearance) {
  const Markers m = parseMarkers(
      "SELECT :b, :A, :a::text, ':c', \"d:e\" /* :f */ FROM T -- :g\n"
      "WHERE X = :B AND t = '12:30' AND $$:h$$ = :\xC8\xEC\xFF");
  EXPECT_EQ(m.names, (std::vector<std::string>{"b", "A", "\xC8\xEC\xFF"}));
  EXPECT_EQ(m.order, (std::vector<int>{0, 1, 1, 0, 2}));
  EXPECT_EQ(m.rewritten,
            "SELECT ?, ?, ?::text, ':c', \"d:e\" /* :f */ FROM T -- :g\n"
            "WHERE X = ? AND t = '12:30' AND $$:h$$ = ?");
}

TEST(SqlText, AColonWithoutANameIsPlainText) {
  const Markers m = parseMarkers("SELECT a:=1, :1, x: , ::int");
  EXPECT_TRUE(m.names.empty());
  EXPECT_EQ(m.rewritten, "SELECT a:=1, :1, x: , ::int");
}

}  // namespace
}  // namespace kv::db::sqltext
