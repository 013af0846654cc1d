/*
 * Checks the SQL scanner of each dialect: whether a text holds one statement, several or a NUL,
 * and what remains once trailing semicolons, blanks and comments go. Also checks how :name markers
 * become question marks and where placeholders lie. Each case hinges on which quotes and comments
 * a dialect knows, since a semicolon, colon or question mark inside them is plain text.
 */
#include "platform/db/sql_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::db::sqltext {
namespace {

// The verdicts of SQLite, PostgreSQL and the strict reading of other drivers.
constexpr Verdict S = Verdict::Single;
// The strict reading honours no quote or comment, so any semicolon followed by more than blanks or
// semicolons gives M.
constexpr Verdict M = Verdict::Several;

// One text with the verdict expected from each of the three dialects; name labels a failure.
struct GuardCase {
  const char* name;
  std::string sql;
  Verdict sqlite, postgres, strict;
};

TEST(SqlText, TheGuardReadsEachDialectsQuotesAndComments) {
  // Many rows end with a quote or comment opener after DROP TABLE T, so a dialect that misreads a
  // quote still finds a second statement. In the escape string row PostgreSQL ends E'\'' after the
  // escaped quote and finds DROP. SQLite reads \'' as a backslash and a doubled quote, so its
  // string runs to the last quote.
  const GuardCase cases[] = {
      {"plain", "SELECT 1", S, S, S},
      {"empty", "", S, S, S},
      {"trailing semicolon and blanks", "SELECT 1 ;  \r\n", S, S, S},
      {"several trailing semicolons", "SELECT 1;;", S, S, S},
      {"comment after the end", "SELECT 1; -- done\r\n/* end */", S, S, M},
      {"second statement", "UPDATE T SET A=1; DROP TABLE T", M, M, M},
      {"second statement after a comment", "SELECT 1; /* x */ SELECT 2", M, M, M},
      {"quoted semicolon", "SELECT 'a;b' FROM T", S, S, M},
      {"doubled quote", "SELECT 'it''s; fine'", S, S, M},
      {"quoted identifier", "SELECT \"a;b\" FROM T", S, S, M},
      {"identifier hiding a quote", "SELECT 1 AS \"'\"; DROP TABLE T; --'", M, M, M},
      {"unterminated quote is one statement", "SELECT 'a; DROP TABLE T", S, S, M},
      {"unterminated comment is one statement", "SELECT 1 /* ; DROP", S, S, M},
      {"NUL", std::string("SELECT 1\0", 9), Verdict::HasNul, Verdict::HasNul, Verdict::HasNul},
      // Line comments: SQLite's runs to the line feed, PostgreSQL's to a CR as well.
      {"line comment", "SELECT 1 -- ; DROP TABLE T", S, S, M},
      {"line comment ends at the line feed", "SELECT 1 -- x\n; DROP TABLE T", M, M, M},
      {"a CR ends only PostgreSQL's comment", "SELECT 1 -- x\r; DROP TABLE T", S, M, M},
      // Block comments nest in PostgreSQL only.
      {"block comment", "SELECT /* ; DROP */ 1", S, S, M},
      {"nested comment", "SELECT /* a /* b */ ; DROP TABLE T */ 1", M, S, M},
      {"SQLite's comment ends at the first close", "SELECT 1 /* /* */ ; DROP TABLE T; -- */", M, S,
       M},
      {"a slash after the opener does not close", "SELECT 1 /*/ ; DROP TABLE T */", S, S, M},
      // Backslashes: escape strings, and plain strings while standard_conforming_strings is off.
      {"escape string", "SELECT E'\\''; DROP TABLE T; --'", S, M, M},
      {"escape string in lower case", "SELECT e'a\\'';' ; DROP TABLE T", M, M, M},
      {"escaped backslash ends the string", "SELECT E'a\\\\'; DROP TABLE T", M, M, M},
      {"a quoted ';' in an escape string", "SELECT E'\\';'", M, S, M},
      {"backslash and quote read two ways", "SELECT 'a\\''; DROP TABLE T; --'", S, M, M},
      {"national string reads as plain", "SELECT N'a\\''; DROP TABLE T; --'", S, M, M},
      {"a backslash before no quote", "SELECT 'C:\\dir;x'", S, S, M},
      {"Unicode string has no backslash escapes", "SELECT U&'\\0041;'", S, S, M},
      {"Unicode identifier", "SELECT 1 AS U&\"a;b\"", S, S, M},
      {"an E inside a name is no prefix", "SELECT namE'\\'; DROP TABLE T; --'", M, M, M},
      {"continued escape string keeps its escapes", "SELECT E'a'\n'\\' ' ; DROP TABLE T; --'", S, M,
       M},
      {"continued past a comment line", "SELECT E'a'\n-- c\n'\\' ' ; DROP TABLE T; --'", S, M, M},
      {"no continuation on the same line", "SELECT E'a' '\\' ; DROP TABLE T; --'", M, M, M},
      // Dollar quotes exist in PostgreSQL only; SQLite reads $name as a variable.
      {"dollar quote", "SELECT $q$ ; DROP TABLE T $q$", M, S, M},
      {"empty dollar tag", "SELECT $$;$$", M, S, M},
      {"dollar quote hiding a quote", "SELECT $a$'$a$; DROP TABLE T; --'", S, M, M},
      {"a longer tag does not close", "SELECT $a$ $ab$ ; $a$", M, S, M},
      {"positional parameter is no tag", "SELECT $1; DROP TABLE T", M, M, M},
      {"parameter then a tag", "SELECT $1$a$; $a$", M, S, M},
      {"dollar inside a name is no tag", "SELECT a$b$; DROP TABLE T; --$b$", M, M, M},
      {"dollar after a number opens a quote", "SELECT 1$a$ x $a$; DROP TABLE T; --$a$", M, M, M},
      {"dollar after an exponent", "SELECT 1e5$a$ x $a$; DROP TABLE T; --$a$", M, M, M},
      // Numbers of newer servers: 0x1F is a number there and 0 with a name before.
      {"dollar after a hexadecimal number", "SELECT 0x1F$a$ x $a$; DROP TABLE T; --$a$", M, M, M},
      {"dollar after an underscored number", "SELECT 1_0$a$; $a$", M, M, M},
      // SQLite's identifiers in brackets and backquotes.
      {"bracket identifier", "SELECT [a;b] FROM T", S, M, M},
      {"bracket hiding a quote", "SELECT [x'] ; DROP TABLE T; --'", M, S, M},
      {"backquote identifier", "SELECT `a;b` FROM T", S, M, M},
      {"backquote hiding a quote", "SELECT `x'` ; DROP TABLE T; --'", M, S, M},
      // SQLite's variables with a Tcl-style suffix run to a blank or ')'.
      {"variable suffix hiding a quote", "SELECT $a(');DROP/**/TABLE/**/T;--')", M, S, M},
      {"colon variable suffix", "SELECT :a(');DROP/**/TABLE/**/T;--')", M, S, M},
      {"at variable suffix holding ';'", "SELECT @a(x;y)", S, M, M},
  };
  // Each text goes through all three dialects, so one row checks them side by side.
  for (const auto& c : cases) {
    EXPECT_EQ(checkStatement(c.sql, Dialect::Sqlite), c.sqlite) << "SQLite: " << c.name;
    EXPECT_EQ(checkStatement(c.sql, Dialect::Postgres), c.postgres) << "PostgreSQL: " << c.name;
    EXPECT_EQ(checkStatement(c.sql, Dialect::Strict), c.strict) << "strict: " << c.name;
  }
}

// Driver names must match exactly: lower-case qpsql, like QMYSQL, falls back on the strict
// reading.
TEST(SqlText, DriversHaveTheirDialects) {
  EXPECT_EQ(dialectOfDriver("QSQLITE"), Dialect::Sqlite);
  EXPECT_EQ(dialectOfDriver("QPSQL"), Dialect::Postgres);
  EXPECT_EQ(dialectOfDriver("QMYSQL"), Dialect::Strict);
  EXPECT_EQ(dialectOfDriver("qpsql"), Dialect::Strict);
}

// statementBody cuts trailing semicolons, blanks and closed comments, and keeps an unclosed
// comment whole.
TEST(SqlText, TheBodyDropsOnlyWhatFollowsTheStatement) {
  struct Case {
    std::string sql;
    Dialect dialect;
    std::string body;
  };
  const Case cases[] = {
      {"SELECT 1;\r\n", Dialect::Postgres, "SELECT 1"},
      {"SELECT /* a */ 1 -- b\r\n", Dialect::Postgres, "SELECT /* a */ 1"},
      {"SELECT 'x;'", Dialect::Postgres, "SELECT 'x;'"},
      // An open comment stays for the database to refuse.
      {"SELECT 1 /* x", Dialect::Postgres, "SELECT 1 /* x"},
      {"SELECT 1 /* a /* b */", Dialect::Postgres, "SELECT 1 /* a /* b */"},
      {"SELECT 1 /* a /* b */", Dialect::Sqlite, "SELECT 1"},
      {"SELECT 1 /* a /* b */ c */", Dialect::Postgres, "SELECT 1"},
      {"SELECT 1 -- a\r", Dialect::Sqlite, "SELECT 1"},
      {"-- only\r\n", Dialect::Sqlite, ""},
      // The strict reading knows no comments.
      {"SELECT 1 -- a;\r\n", Dialect::Strict, "SELECT 1 -- a"},
  };
  for (const Case& c : cases) EXPECT_EQ(statementBody(c.sql, c.dialect), c.body) << c.sql;
}

TEST(SqlText, MarkersAreNamedOnceInOrderOfFirstAppearance) {
  // Markers match names in any case and keep the spelling first seen: :B reuses index 0 of b, and
  // :a reuses index 1 of A. Colons inside quotes, comments, the dollar quote and the :: of a cast
  // are left alone.
  const Markers m = parseMarkers(
      "SELECT :b, :A, :a::text, ':c', \"d:e\" /* :f */ FROM T -- :g\n"
      "WHERE X = :B AND t = '12:30' AND $$:h$$ = :\xC8\xEC\xFF",
      Dialect::Postgres);
  EXPECT_EQ(m.names, (std::vector<std::string>{"b", "A", "\xC8\xEC\xFF"}));
  // order holds one name index per marker in the text, so :b, :A, :a, :B and the last marker give
  // 0, 1, 1, 0, 2.
  EXPECT_EQ(m.order, (std::vector<int>{0, 1, 1, 0, 2}));
  // Only markers turn into ?; every other byte is copied as it stands.
  EXPECT_EQ(m.rewritten,
            "SELECT ?, ?, ?::text, ':c', \"d:e\" /* :f */ FROM T -- :g\n"
            "WHERE X = ? AND t = '12:30' AND $$:h$$ = ?");
}

TEST(SqlText, AColonWithoutANameIsPlainText) {
  // A colon starts a marker only when a name follows it: :=, :1, a colon before a blank and :: all
  // stay text.
  const Markers m = parseMarkers("SELECT a:=1, :1, x: , ::int", Dialect::Postgres);
  EXPECT_TRUE(m.names.empty());
  EXPECT_EQ(m.rewritten, "SELECT a:=1, :1, x: , ::int");
}

TEST(SqlText, MarkersFollowTheDialectsQuotes) {
  // Brackets and backquotes quote names only in SQLite, and dollar quotes only in PostgreSQL, so
  // each dialect hides a different pair of markers.
  const std::string quotes = "SELECT [a:b], `c:d`, $$:f$$, :g";
  EXPECT_EQ(parseMarkers(quotes, Dialect::Sqlite).names, (std::vector<std::string>{"f", "g"}));
  EXPECT_EQ(parseMarkers(quotes, Dialect::Postgres).names,
            (std::vector<std::string>{"b", "d", "g"}));
  // SQLite's string ends at the quote after the backslash; the rest opens another.
  const std::string escapes = "SELECT E'\\':e', :g";
  // SQLite closes the string at the quote after the backslash, which leaves :e outside. It then
  // opens a new string that swallows :g. PostgreSQL takes the backslash as an escape, keeps :e
  // quoted and finds :g.
  EXPECT_EQ(parseMarkers(escapes, Dialect::Sqlite).names, std::vector<std::string>{"e"});
  EXPECT_EQ(parseMarkers(escapes, Dialect::Postgres).names, std::vector<std::string>{"g"});
}

TEST(SqlText, PlaceholdersAreTheQuestionMarksOutsideQuotes) {
  const std::string sql = "SELECT ?, '?', \"?\", $$?$$, E'\\'?', /* ? */ ? -- ?";
  // Offsets are byte positions: 7 is the ? right after SELECT and a blank, and 43 is the one after
  // the closed block comment. The final ? lies in a line comment.
  EXPECT_EQ(placeholders(sql, Dialect::Postgres), (std::vector<std::size_t>{7, 43}));
  // In SQLite [?] is a quoted name, which leaves only the ? at offset 12.
  EXPECT_EQ(placeholders("SELECT [?], ?", Dialect::Sqlite), (std::vector<std::size_t>{12}));
}

}  // namespace
}  // namespace kv::db::sqltext
