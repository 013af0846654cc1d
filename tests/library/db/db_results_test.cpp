// Query results out of a real database (the fixture's SQLite file or PostgreSQL server): the
// array's grid, SDF lines and the PHP page, which a real PHP checks where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "library/base/lib_error.h"
#include "library/base/message_pump.h"
#include "library/db/db_dialogs.h"
#include "library/db/db_results.h"
#include "library/db/sql_builders.h"
#include "library/strings/lists.h"
#include "platform/cp1251.h"
#include "platform/handle_table.h"
#include "tests/support/run_command.h"

namespace kv::lib::test {
namespace {

// Turns a UTF-8 literal into CP1251 bytes, the encoding the routines take and return, so that
// Cyrillic expectations compare byte for byte.
std::string cp(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

// A list the handle table owns, as a script's list is (freed by List_Clear).
ListId newList(std::vector<std::string> lines = {}) {
  // The caller must free the list with List_Clear. The lists a pump handler frees are made here
  // rather than through Results::list, so TearDown does not clear them a second time.
  return HandleTable::instance().add(std::make_unique<LineList>(std::move(lines)));
}
// A handle that no longer resolves gives the single line "<freed>", so a freed list can be told
// apart from an empty one.
std::vector<std::string> linesOf(ListId id) {
  return listOf(id) ? listOf(id)->lines() : std::vector<std::string>{"<freed>"};
}

// Counts the pump's calls; a test may act on the nth.
struct PumpScope {
  // Incremented before onCall runs, so the handler receives 1 on the first pump call, 2 on the
  // second, and so on.
  int calls = 0;
  std::function<void(int)> onCall;
  PumpScope() {
    setMessagePump([this] {
      ++calls;
      if (onCall) onCall(calls);
    });
  }
  // Installing an empty function unhooks the counter when the scope ends, even when an assertion
  // has already failed.
  ~PumpScope() { setMessagePump({}); }
};

// `php -l` over the page written as the routine's caller saves it (CP1251, CR LF); '' when
// the page parses, the checker's output otherwise; nullopt without a php.
std::optional<std::string> phpLint(const LineList& page, const std::string& path) {
  // Without a php on the PATH the caller gets nullopt and skips its check.
  if (std::system("command -v php > /dev/null 2>&1") != 0) return std::nullopt;
  // Binary mode keeps the page's CR LF line ends exactly as the library wrote them.
  std::ofstream(path, std::ios::binary) << page.text();
  // -n runs without any php.ini and -l only checks syntax. stderr is merged so that the checker's
  // message comes back in r.out.
  const std::string command = "php -n -l '" + path + "' 2>&1";
  const kv::test::CommandResult r = kv::test::runCommand(command);
  if (r.exitCode == 0) return std::string();
  // A failing run with no output still yields a non-empty text, so an empty string always means
  // the page parsed.
  return r.out.empty() ? std::string("php failed") : r.out;
}

// Every list made through list() is recorded in lists_ and freed in TearDown.
class Results : public Database {
 protected:
  // Names as the driver spells unquoted ones.
  static std::string n(std::string name) {
    // PostgreSQL folds unquoted names to lower case and SQLite keeps them as written, so n("ID")
    // is "id" on PostgreSQL and "ID" on SQLite.
    if (kPostgres)
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }
  void TearDown() override {
    // The lists are freed before the base fixture's teardown runs.
    for (ListId id : lists_) List_Clear(id);
    Database::TearDown();
  }
  ListId list(std::vector<std::string> lines = {}) {
    // emplace_back returns a reference to the stored id, so the id is recorded and returned in one
    // step.
    return lists_.emplace_back(newList(std::move(lines)));
  }
  std::vector<ListId> lists_;
};

// ---- the array

TEST_F(Results, TheGridHoldsTheNamesRowAndTrimmedTexts) {
  // The blanks around the value show that the grid trims texts: the first record's cell comes back
  // without them.
  exec("UPDATE T SET B = '  Ivanov  ' WHERE ID = 1");
  struct Case {
    const char* name;
    std::vector<std::string> sql;
    std::string excluded;
    int rows, cols;
    std::vector<std::string> cells;  // row by row
  };
  // rows counts the names row as well: three records give 4, no records give 1. cells is row-major
  // and starts with the names. A name is excluded only when it matches a listed name as a whole,
  // in any case and with blanks ignored. "ID," removes ID but keeps D, which only ends it.
  const Case cases[] = {
      {"two fields of three records",
       {"SELECT ID, B FROM T", "ORDER BY ID"},
       "",
       4,
       2,
       {n("ID"), n("B"), "1", "Ivanov", "2", "Petrov", "3", "Sidorov"}},
      {"a whole name left out, any case",
       {"SELECT ID, B FROM T ORDER BY ID"},
       " id ",
       4,
       1,
       {n("B"), "Ivanov", "Petrov", "Sidorov"}},
      {"a name that ends a listed one stays",
       {"SELECT ID, D FROM T ORDER BY ID"},
       "ID,",
       4,
       1,
       {n("D"), "31.01.2024", "", ""}},
      {"every field left out", {"SELECT ID FROM T WHERE ID = 1"}, "x, ID", 2, 0, {}},
      {"no records: the names row",
       {"SELECT ID, C FROM T WHERE ID < 0"},
       "",
       1,
       2,
       {n("ID"), n("C")}},
      {"NULL as '', numbers with a point",
       {"SELECT C, E, F FROM T WHERE ID < 3 ORDER BY ID"},
       "",
       3,
       3,
       {n("C"), n("E"), n("F"), "x", "12.5", "True", "", "", "False"}},
      {"any text runs, unchecked", {"  select 1 AS ONE"}, "", 2, 1, {n("ONE"), "1"}},
  };
  for (const Case& c : cases) {
    // The padded alias shows that blanks around an alias are ignored. The lines of a multi-line
    // SQL list are run as one statement.
    const std::optional<ResultGrid> g = DB_SQL_Open_to_Variant(" TEST ", list(c.sql), c.excluded);
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(g->rows, c.rows) << c.name;
    EXPECT_EQ(g->cols, c.cols) << c.name;
    EXPECT_EQ(std::vector<std::string>(g->cells.begin(), g->cells.end()), c.cells) << c.name;
  }
}

TEST_F(Results, NoTextGivesNothingAndAnErrorPassesOn) {
  // A list id of 0 and an empty list both give nullopt without sending anything. The two errors
  // below pass on as DbError.
  EXPECT_FALSE(DB_SQL_Open_to_Variant("TEST", 0, ""));
  EXPECT_FALSE(DB_SQL_Open_to_Variant("TEST", list(), ""));
  EXPECT_TRUE(seen_.empty());
  EXPECT_THROW(DB_SQL_Open_to_Variant("TEST", list({"SELECT NOPE FROM T"}), ""), db::DbError);
  EXPECT_THROW(DB_SQL_Open_to_Variant("TEST", list({"SELECT 1; DROP TABLE T"}), ""), db::DbError);
  // Three records remain, so the DROP in the second statement never ran.
  EXPECT_EQ(count(), 3);
}

TEST_F(Results, ValuesOfAnyLengthAndCharacterArriveAsCp1251) {
  // The function is spelled chr on PostgreSQL and char on SQLite. It makes a character that CP1251
  // cannot hold, which comes back as '?'.
  const std::string wide = kPostgres ? "chr(20013) || 'a'" : "char(20013) || 'a'";
  exec("UPDATE T SET C = " + wide + " WHERE ID = 1");
  // A 70000-character value comes back whole.
  exec("UPDATE T SET C = '" + std::string(70000, 'w') + "' WHERE ID = 2");
  exec("UPDATE T SET B = '" + cp("Щука") + "' WHERE ID = 3");
  const auto g = DB_SQL_Open_to_Variant("TEST", list({"SELECT C, B FROM T ORDER BY ID"}), "");
  ASSERT_TRUE(g);
  // at(row, col) counts the names row as row 0, so row 1 is the first record.
  EXPECT_EQ(g->at(1, 0), "?a");
  EXPECT_EQ(g->at(2, 0), std::string(70000, 'w'));
  EXPECT_EQ(g->at(3, 1), cp("Щука"));
}

// ---- SDF

TEST_F(Results, SdfLinesQuoteEveryValue) {
  // The embedded double quotes are doubled in the SDF line and the comma stays inside the quotes.
  exec("UPDATE T SET B = 'say \"hi\", then' WHERE ID = 1");
  const std::string chr = kPostgres ? "chr" : "char";
  // B gets a CR LF pair and C gets a lone LF and a lone CR. Each of these breaks becomes a single
  // blank in the expected lines.
  exec("UPDATE T SET B = 'two' || " + chr + "(13) || " + chr + "(10) || 'lines' WHERE ID = 2");
  exec("UPDATE T SET C = 'a' || " + chr + "(10) || 'b' || " + chr + "(13) || 'c' WHERE ID = 3");
  // The blank and all-blank lines are removed from this very list, as the last check shows.
  const ListId sql = list({"", "select ID, B, C", "   ", "from T order by ID"});
  const ListId res = list({"old"});
  // 4 is the names line plus one line per record. The "old" line is replaced, not kept.
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", sql, res), 4);
  // SDF has no quoting for line ends: each line break inside a value becomes one blank, and
  // every record stays one line when the list is written out and read back.
  EXPECT_EQ(linesOf(res), (std::vector<std::string>{
                              "\"" + n("ID") + "\",\"" + n("B") + "\",\"" + n("C") + "\"",
                              R"("1","say ""hi"", then","x")",
                              R"("2","two lines","")",
                              R"("3","Sidorov","a b c")",
                          }));
  LineList back;
  // Reading the written text back into a fresh list must give four lines again, which would fail
  // if any break had stayed inside a value.
  back.setText(listOf(res)->text());
  EXPECT_EQ(back.count(), 4);
  // The script's own SQL list lost its blank lines.
  EXPECT_EQ(linesOf(sql), (std::vector<std::string>{"select ID, B, C", "from T order by ID"}));
}

TEST_F(Results, SdfNeedsSelectAtTheFirstCharacter) {
  struct Case {
    const char* name;
    std::vector<std::string> sql;
  };
  // Each case must return 0 and leave the result list empty; its "old" line is cleared even though
  // nothing runs.
  const Case cases[] = {
      {"a leading blank", {" select * from T"}},
      {"another statement", {"DELETE FROM T"}},
      {"blank lines only", {"", "  "}},
  };
  for (const Case& c : cases) {
    const ListId res = list({"old"});
    EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", list(c.sql), res), 0) << c.name;
    EXPECT_TRUE(linesOf(res).empty()) << c.name;
  }
  // A result list id of 0, or an SQL list id of 0, also gives 0.
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", list({"select 1"}), 0), 0);
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", 0, list()), 0);
  // None of these calls sent a statement, and the table keeps its three records.
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(count(), 3);
}

TEST_F(Results, ThePumpRunsPerRecordAndAFreedListEndsTheRoutine) {
  PumpScope pump;
  const ListId res = list();
  // Three records and three pump calls: the pump runs once per record, not for the names line.
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", list({"select * from T"}), res), 4);
  EXPECT_EQ(pump.calls, 3);
  EXPECT_TRUE(DB_SQL_Open_to_Variant("TEST", list({"select * from T"}), ""));
  // The grid routine calls it once per record too, which brings the total from 3 to 6.
  EXPECT_EQ(pump.calls, 6);

  // A handler run by the pump frees the result list, or the SQL list.
  const ListId doomed = newList();
  pump.onCall = [&](int call) {
    // Call 7 happens on the first record of the next query. Freeing the result list there makes
    // the routine return 0 and stop: the count stays at 7, so no later record was read.
    if (call == 7) List_Clear(doomed);
  };
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", list({"select * from T"}), doomed), 0);
  EXPECT_EQ(pump.calls, 7);
  const ListId sql = newList({"select * from T"});
  pump.onCall = [&](int call) {
    // Freeing the SQL list during pump call 8 makes the grid routine return nothing, and the count
    // shows it stopped after that call.
    if (call == 8) List_Clear(sql);
  };
  EXPECT_FALSE(DB_SQL_Open_to_Variant("TEST", sql, ""));
  EXPECT_EQ(pump.calls, 8);
}

// ---- the PHP page

TEST_F(Results, ThePageMatchesItsGoldenFile) {
  // The keys come in mixed case and the values hold markup, '&', quotes and '$', all of which the
  // golden page shows escaped.
  const ListId params = list({
      cp("title= Список & <b> "),
      cp("HEAD=Товары \"на складе\""),
      "hostname=db.local",
      "UserName=shop",
      "PASSWORD=p$w",
      "DBNAME=shop",
      "YesConnect_to_MySQL=1",
  });
  // The blank line is the only change the call makes to the script's display list. "x=" stays as
  // written even though the page treats it as a column.
  const ListId display = list({cp("B=Фамилия"), "", "x="});
  const ListId page = list();
  // A blank SQL line and a comment holding quotes and "$x" must come out as valid PHP.
  const int lines = DB_SQL_Open_to_PHP("TEST", list({"select ID, B", "", "from T -- \"$x\""}),
                                       params, display, page);
  // 172 lines, by the formula of the next test: 112 + 50 for the connection + 2·2 display columns
  // (B and x) + 2·2 fields (ID and B) + 2 non-blank SQL lines.
  EXPECT_EQ(lines, 172);
  // KVORAN_TEST_DATA is the directory that holds the golden files. Binary mode keeps the CR LF
  // ends so the texts compare byte for byte.
  std::ifstream golden(KVORAN_TEST_DATA "/php_page.golden", std::ios::binary);
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(listOf(page)->text(), expected.str());
  EXPECT_EQ(linesOf(display), (std::vector<std::string>{cp("B=Фамилия"), "x="}));
  if (const auto lint = phpLint(*listOf(page), dir_ / "page.php")) {
    EXPECT_EQ(*lint, "");
  }
}

TEST_F(Results, TheLineCountFollowsConnectionColumnsFieldsAndSqlLines) {
  struct Case {
    const char* name;
    std::string connect;
    std::vector<std::string> display;
    std::vector<std::string> sql;
    int columns, fields;
  };
  // connect is the value of YESCONNECT_TO_MYSQL: "1", text that is not a number and an empty value
  // all connect, while "0" and "-3" do not. An empty display list makes every field a column, so
  // "select *" over the eight fields of T gives 8 and 8.
  const Case cases[] = {
      {"two of each", "1", {"ID=Key", "B=Name"}, {"select ID, B", "from T"}, 2, 2},
      {"without the connection", "0", {"ID=Key", "B=Name"}, {"select ID, B", "from T"}, 2, 2},
      {"not a number connects", "x", {}, {"select ID, B, C from T"}, 3, 3},
      // A display list of nameless lines is emptied after the fields were considered.
      {"a negative number does not", "-3", {"C"}, {"select ID from T"}, 0, 1},
      {"no display list: every field", "", {}, {"select *", "from", "T"}, 8, 8},
  };
  for (const Case& c : cases) {
    const ListId page = list();
    const ListId params = list({"YESCONNECT_TO_MYSQL=" + c.connect});
    const int lines = DB_SQL_Open_to_PHP("TEST", list(c.sql), params, list(c.display), page);
    // Mirrors the cases: only "0" and "-3" suppress the connection. For "two of each" the formula
    // gives 112 + 50 + 4 + 4 + 2 = 172, and without the connection it gives 122.
    const bool connect = c.connect != "0" && c.connect != "-3";
    EXPECT_EQ(lines,
              112 + 50 * connect + 2 * c.columns + 2 * c.fields + static_cast<int>(c.sql.size()))
        << c.name;
    // The returned number is the page's actual line count.
    EXPECT_EQ(lines, listOf(page)->count()) << c.name;
    const std::vector<std::string> l = linesOf(page);
    const bool hasConnect =
        std::count(l.begin(), l.end(),
                   "Connect_to_MySQL_DB($hostName, $userName, $password, $DBname);") == 1;
    EXPECT_EQ(hasConnect, connect) << c.name;
    if (const auto lint = phpLint(*listOf(page), dir_ / "page.php")) {
      EXPECT_EQ(*lint, "") << c.name;
    }
  }
}

TEST_F(Results, TheDisplayListIsNormalised) {
  struct Case {
    const char* name;
    std::vector<std::string> in, out;
  };
  // Names are trimmed and upper-cased, Cyrillic ones through CP1251 as well. Labels are
  // blank-trimmed. A line without '=' or without a name is dropped. A repeated name keeps its line
  // but takes the label of its first occurrence.
  const Case cases[] = {
      {"an empty label is the name", {"name="}, {"NAME=NAME"}},
      {"no '=' or no name: dropped", {"name", "=x", " = y"}, {}},
      {"blanks before '=': the name as label", {" b =Label"}, {"B=B"}},
      {"the label blank-trimmed", {"c=  Lab el  "}, {"C=Lab el"}},
      {"a later line finds the first's label", {"a=1", "A=2"}, {"A=1", "A=1"}},
      {"Cyrillic names upper-cased", {cp("имя=x")}, {cp("ИМЯ=x")}},
  };
  for (const Case& c : cases) {
    // The function works on a LineList object directly, with no handle table involved.
    LineList l(c.in);
    normaliseDisplayList(l);
    EXPECT_EQ(l.lines(), c.out) << c.name;
  }
  // A display column the query lacks shows non-breaking spaces.
  const ListId page = list();
  // A params id of 0 makes the page use its defaults. NONE names no column of the query, so its
  // cell is a non-breaking space, while "id=" becomes ID and its cell prints $_ID.
  DB_SQL_Open_to_PHP("TEST", list({"select ID from T"}), 0, list({"NONE=Nothing", "id="}), page);
  const std::vector<std::string> l = linesOf(page);
  EXPECT_EQ(
      std::count(l.begin(), l.end(), "    $SHead = $SHead . \"<td align='left'>&nbsp;</td>\";"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "    $SHead = $SHead . \"<td align='left'>$_ID</td>\";"),
            1);
}

TEST_F(Results, TheDefaultsAreSettings) {
  LineList none;
  // The ini file does not exist, so the built-in defaults apply, and a null params list leaves
  // every one of them in place.
  const PhpPageDefaults builtIn = phpPageDefaults(dir_ / "absent.ini");
  const PhpPageSettings s = readPhpPageSettings(nullptr, builtIn);
  EXPECT_EQ(s.title, cp("Заголовок страницы"));
  EXPECT_EQ(s.head, cp("Здесь должен быть заголовок таблицы"));
  EXPECT_EQ(s.hostName, "localhost");
  EXPECT_EQ(s.userName, "root");
  EXPECT_EQ(s.password, "TocLur");
  EXPECT_EQ(s.dbName, "???");
  EXPECT_TRUE(s.connect);
  // The [DB] section's PHP_Password replaces the built-in password default.
  const std::string ini = dir_.file("Kvoran.ini", "[DB]\r\nPHP_Password=s3cret\r\n");
  // A blank PASSWORD value falls back to the ini's password. "DBNAME = x", with blanks before '=',
  // is not taken. The lower-case key is, and its value is trimmed to "shop".
  const LineList params({"PASSWORD=  ", "DBNAME = x", "dbname=  shop  "});
  const PhpPageSettings t = readPhpPageSettings(&params, phpPageDefaults(ini));
  EXPECT_EQ(t.password, "s3cret");
  EXPECT_EQ(t.dbName, "shop");
}

TEST_F(Results, HostileValuesKeepThePageValid) {
  const char* hostile[] = {"\"", "\\", "$x", "?>", "<?php", "{$x}", "a\\\"b"};
  for (const char* h : hostile) {
    const std::string v = h;
    // Each hostile text goes into all six settings, an SQL comment line and both labels at once.
    const ListId params = list({"TITLE=" + v, "HEAD=" + v, "HOSTNAME=" + v, "USERNAME=" + v,
                                "PASSWORD=" + v, "DBNAME=" + v});
    const ListId page = list();
    DB_SQL_Open_to_PHP("TEST", list({"select ID, B from T", "-- " + v}), params,
                       list({"ID=" + v, "B=" + v}), page);
    const auto lint = phpLint(*listOf(page), dir_ / "page.php");
    // Skips the whole test once the first page is built and no php is found.
    if (!lint) GTEST_SKIP() << "php absent: install php-cli";
    EXPECT_EQ(*lint, "") << v;
    // The title is markup-free.
    EXPECT_EQ(linesOf(page)[4].find('<', 9), linesOf(page)[4].size() - 8) << v;
  }
}

TEST_F(Results, TheHeadAndTheLabelsAreMarkupFreeLikeTheTitle) {
  // YESCONNECT_TO_MYSQL=0 keeps the connection lines out of the page.
  const ListId params =
      list({"TITLE=<i>T</i> & co", "HEAD=<b>A & B</b> \"$x\"", "YESCONNECT_TO_MYSQL=0"});
  const ListId page = list();
  DB_SQL_Open_to_PHP("TEST", list({"select ID, B from T"}), params,
                     list({"ID=<script>1</script>", "B=a&b"}), page);
  const std::vector<std::string> l = linesOf(page);
  const auto has = [&](const std::string& line) {
    return std::count(l.begin(), l.end(), line) == 1;
  };
  EXPECT_TRUE(has("  <title>&lt;i&gt;T&lt;/i&gt; &amp; co</title>"));
  // The head is HTML-escaped first and then escaped for a PHP double-quoted string, so its quotes
  // and '$' carry backslashes.
  EXPECT_TRUE(has("  print \"&lt;b&gt;A &amp; B&lt;/b&gt; \\\"\\$x\\\"\";"));
  EXPECT_TRUE(
      has("  $SHead = $SHead . \"<td align='center'><b>&lt;script&gt;1&lt;/script&gt;"
          "</b></td>\";"));
  EXPECT_TRUE(has("  $SHead = $SHead . \"<td align='center'><b>a&amp;b</b></td>\";"));
  if (const auto lint = phpLint(*listOf(page), dir_ / "page.php")) {
    EXPECT_EQ(*lint, "");
  }
}

TEST_F(Results, AFieldThatIsNoPhpNameIsAnError) {
  const ListId page = list({"old"});
  try {
    // "A B" cannot be a PHP variable name. The error names the field in quotes, and the page loses
    // its "old" line even though the call fails.
    DB_SQL_Open_to_PHP("TEST", list({"select ID AS \"A B\", B from T"}), 0, 0, page);
    FAIL() << "no error";
  } catch (const LibraryError& e) {
    EXPECT_NE(std::string(e.what()).find("'A B'"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(linesOf(page).empty());
  // SQLite names the column COUNT(*), which is no PHP name. PostgreSQL names it count, so the
  // check runs only on SQLite.
  if (!kPostgres) {
    EXPECT_THROW(DB_SQL_Open_to_PHP("TEST", list({"select COUNT(*) from T"}), 0, 0, page),
                 LibraryError);
  }
  const std::pair<const char*, bool> names[] = {
      {"_a1", true}, {"1a", false}, {"", false}, {"a-b", false}, {"\xC8\xD4", true}};
  for (const auto& [name, ok] : names) EXPECT_EQ(isPhpName(name), ok) << name;
}

}  // namespace
}  // namespace kv::lib::test

namespace kv::lib::test {
namespace {

TEST_F(Results, ExportToRunsTheDialogOverTheOpenQuery) {
  const LineList empty;
  // A null or empty SQL list gives false and sends nothing.
  EXPECT_FALSE(DB_SQL_ExportTo("TEST", nullptr, "x.csv"));
  EXPECT_FALSE(DB_SQL_ExportTo("TEST", &empty, "x.csv"));
  EXPECT_TRUE(seen_.empty());
  const LineList sql({"SELECT ID FROM T"});
  // Blanks around the alias and around the file name are accepted.
  EXPECT_TRUE(DB_SQL_ExportTo(" TEST ", &sql, " x.csv "));
  const LineList bad({"SELECT NOPE FROM T"});
  // A statement the database rejects passes on as DbError.
  EXPECT_THROW(DB_SQL_ExportTo("TEST", &bad, "x.csv"), db::DbError);
}

}  // namespace
}  // namespace kv::lib::test

namespace kv::lib::test {
namespace {

// ---- one guard on every road

// A quoting form of the fixture's dialect: a condition that is one statement with a ';'
// inside the form, and one that holds a second statement that a reader without the form's
// rules would take for part of a quote. SQLite's variables pass the guard and then fail in
// the driver, since no value is bound to them.
struct QuotingForm {
  // Labels the form in failure messages.
  const char* name;
  // A condition that holds one statement and must pass the guard.
  std::string single;
  // A condition that hides a second statement and must be refused by the guard with nothing sent.
  std::string second;
  // false when the single condition is expected to fail after the guard. The loop then only checks
  // that any error is not the guard's and that something was sent.
  bool runs = true;
};

std::vector<QuotingForm> quotingForms() {
  // PostgreSQL's forms. Its line comment ends at a lone CR, which is what puts the DROP in "line
  // comment" into a statement of its own.
  if (kPostgres)
    return {
        {"string", "B <> 'a;b'", "B <> 'x'; DROP TABLE VICTIM; --'"},
        {"escape string", "B <> E'\\';'", "B <> E'\\''; DROP TABLE VICTIM; --'"},
        // With standard_conforming_strings off the server would read it as the line before.
        {"backslash before a quote in a plain string", "B <> 'C:\\dir;'",
         "B <> 'a\\''; DROP TABLE VICTIM; --'"},
        {"escape string continued on the next line", "B <> E'a'\n'\\';'",
         "B <> E'a'\n'\\' ' ; DROP TABLE VICTIM; --'"},
        {"Unicode string", "B <> U&'d\\0061t;a'", "B <> U&'x'; DROP TABLE VICTIM; --'"},
        {"quoted identifier", "ID IN (SELECT ID AS \"a;b\" FROM T)",
         "ID IN (SELECT ID AS \"'\" FROM T); DROP TABLE VICTIM; --'"},
        {"dollar quote", "B <> $$a;b$$", "B <> $$'$$; DROP TABLE VICTIM; --'"},
        {"tagged dollar quote", "B <> $q$a;$$;b$q$", "B <> $q$'$q$; DROP TABLE VICTIM; --'"},
        {"nested comment", "B <> 'x' /* a /* ; */ ; */",
         "B <> 'x' /* a /* */ */; DROP TABLE VICTIM; --"},
        {"line comment", "B <> 'x' -- a; b\n", "B <> 'x' -- a\r; DROP TABLE VICTIM"},
    };
  // SQLite's forms. Its backslashes escape nothing, its block comments do not nest and its line
  // comments run to the line feed, so a CR inside one does not end it.
  return {
      {"string", "B <> 'a;b'", "B <> 'x'; DROP TABLE VICTIM; --'"},
      {"no backslash escapes", "B <> 'a\\;'", "B <> 'a\\'; DROP TABLE VICTIM; --'"},
      {"quoted identifier", "ID IN (SELECT ID AS \"a;b\" FROM T)",
       "ID IN (SELECT ID AS \"'\" FROM T); DROP TABLE VICTIM; --'"},
      {"bracket identifier", "ID IN (SELECT ID AS [a;b] FROM T)",
       "ID IN (SELECT ID AS [x'] FROM T); DROP TABLE VICTIM; --'"},
      {"backquote identifier", "ID IN (SELECT ID AS `a;b` FROM T)",
       "ID IN (SELECT ID AS `x'` FROM T); DROP TABLE VICTIM; --'"},
      {"line comment to the line feed", "B <> 'x' -- a\r; b\n",
       "B <> 'x' -- a\n; DROP TABLE VICTIM"},
      {"block comment that does not nest", "B <> 'x' /* ; */",
       "B <> 'x' /* /* */ ; DROP TABLE VICTIM; -- */"},
      {"no dollar quotes", "B <> $a$", "B <> $a$; DROP TABLE VICTIM; --$a$", false},
      {"variable with a suffix", "B <> $a(x;y)", "B <> $a(');DROP/**/TABLE/**/VICTIM;--')", false},
  };
}

TEST_F(Results, EveryQuotingFormPassesOneStatementAndRefusesASecond) {
  // VICTIM holds one row, and every road must leave exactly that row in place.
  exec("DROP TABLE IF EXISTS VICTIM");
  exec("CREATE TABLE VICTIM (N INTEGER)");
  exec("INSERT INTO VICTIM VALUES (1)");
  const auto select = [](const std::string& cond) { return "SELECT ID FROM T WHERE " + cond; };
  // Each road builds a full statement around the condition through one library routine.
  const std::pair<const char*, std::function<void(const std::string&)>> roads[] = {
      {"DB_GetFieldValue", [](const std::string& c) { DB_GetFieldValue("TEST", "T", "B", c); }},
      {"DB_OrderBy",
       [](const std::string& c) {
         LineList res;
         DB_OrderBy("TEST", "T", "B", "", c, &res);
       }},
      {"DB_ExecSQL",
       [&](const std::string& c) {
         const LineList sql = lines({select(c)});
         DB_ExecSQL("TEST", &sql);
       }},
      {"DB_SQL_Open_to_Variant",
       [&](const std::string& c) { (void)DB_SQL_Open_to_Variant("TEST", list({select(c)}), ""); }},
      {"DB_SQL_Open_to_SDF",
       [&](const std::string& c) { DB_SQL_Open_to_SDF("TEST", list({select(c)}), list()); }},
      {"DB_SQL_ExportTo",
       [&](const std::string& c) {
         const LineList sql = lines({select(c)});
         DB_SQL_ExportTo("TEST", &sql, "x.csv");
       }},
      {"DB_PutMemoFieldValue",
       [](const std::string& c) { DB_PutMemoFieldValue("TEST", "T", "C", c, "v", false); }},
      {"DB_DeleteRecords", [](const std::string& c) { DB_DeleteRecords("TEST", "T", c); }},
  };
  for (const QuotingForm& form : quotingForms()) {
    for (const auto& [road, run] : roads) {
      // Clearing before each run means the checks below see only this run's statements.
      seen_.clear();
      if (form.runs) {
        EXPECT_NO_THROW(run(form.single)) << form.name << " through " << road;
      } else {
        try {
          run(form.single);
        } catch (const db::DbError& e) {
          EXPECT_EQ(std::string(e.what()).find("more than one"), std::string::npos) << e.what();
        }
        // A form that fails in the driver must still have been sent, which shows the guard let it
        // through.
        EXPECT_FALSE(seen_.empty()) << form.name << " through " << road;
      }
      seen_.clear();
      try {
        run(form.second);
        ADD_FAILURE() << form.name << " through " << road << ": a second statement ran";
      } catch (const db::DbError& e) {
        // The refusal must be the guard's own error, not a failure from the database.
        EXPECT_NE(std::string(e.what()).find("more than one statement"), std::string::npos)
            << form.name << " through " << road << ": " << e.what();
      }
      // A key lookup may still be sent, but no sent statement may mention VICTIM.
      for (const std::string& sql : seen_)
        EXPECT_EQ(sql.find("VICTIM"), std::string::npos) << form.name << " sent: " << sql;
      // ASSERT stops at the first road through which the DROP ran, since every later check would
      // then be meaningless.
      ASSERT_EQ(value("SELECT COUNT(*) FROM VICTIM"), "1") << form.name << " through " << road;
    }
    // The single conditions run through writing roads such as DB_PutMemoFieldValue and
    // DB_DeleteRecords, so T is rebuilt before the next form.
    resetTable();
  }
}

TEST_F(Results, TableAndKeyNamesNeverBecomeSql) {
  exec("DROP TABLE IF EXISTS VICTIM");
  exec("CREATE TABLE VICTIM (N INTEGER)");
  // A quoted name is an identifier; the key lookup carries it as a value.
  const std::string name = "\"x'); DROP TABLE VICTIM; --\"";
  // As an identifier the quoted text names no table, so both the key lookup and the open fail with
  // DbError.
  EXPECT_THROW(DB_PutMemoFieldValue("TEST", name, "C", "ID=1", "v", false), db::DbError);
  db::Table t;
  t.DatabaseName = "TEST";
  t.TableName = name;
  EXPECT_THROW(t.open(), db::DbError);
  // The count query succeeding with "0" shows that VICTIM still exists.
  EXPECT_EQ(value("SELECT COUNT(*) FROM VICTIM"), "0");
}

}  // namespace
}  // namespace kv::lib::test
