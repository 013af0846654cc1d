// Query results out of a real database (the fixture's SQLite file or PostgreSQL server): the
// array's grid, SDF lines and the PHP page, which a real PHP checks where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "library/db_dialogs.h"
#include "library/db_results.h"
#include "library/lib_error.h"
#include "library/message_pump.h"
#include "library/str_convert.h"
#include "platform/cp1251.h"
#include "platform/handle_table.h"

namespace kv::lib::test {
namespace {

std::string cp(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

// A list the handle table owns, as a script's list is (freed by List_Clear).
ListId newList(std::vector<std::string> lines = {}) {
  return HandleTable::instance().add(std::make_unique<LineList>(std::move(lines)));
}
std::vector<std::string> linesOf(ListId id) {
  return listOf(id) ? listOf(id)->lines() : std::vector<std::string>{"<freed>"};
}

// Counts the pump's calls; a test may act on the nth.
struct PumpScope {
  int calls = 0;
  std::function<void(int)> onCall;
  PumpScope() {
    setMessagePump([this] {
      ++calls;
      if (onCall) onCall(calls);
    });
  }
  ~PumpScope() { setMessagePump({}); }
};

// `php -l` over the page written as the routine's caller saves it (CP1251, CR LF); '' when
// the page parses, the checker's output otherwise; nullopt without a php.
std::optional<std::string> phpLint(const LineList& page, const std::string& path) {
  if (std::system("command -v php > /dev/null 2>&1") != 0) return std::nullopt;
  std::ofstream(path, std::ios::binary) << page.text();
  const std::string command = "php -n -l '" + path + "' 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    if (::pclose(p) == 0) return std::string();
  }
  return out.empty() ? std::string("php failed") : out;
}

class Results : public Database {
 protected:
  // Names as the driver spells unquoted ones.
  static std::string n(std::string name) {
    if (kPostgres)
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }
  void TearDown() override {
    for (ListId id : lists_) List_Clear(id);
    Database::TearDown();
  }
  ListId list(std::vector<std::string> lines = {}) {
    return lists_.emplace_back(newList(std::move(lines)));
  }
  std::vector<ListId> lists_;
};

// ---- the array

TEST_F(Results, TheGridHoldsTheNamesRowAndTrimmedTexts) {
  exec("UPDATE T SET B = '  Ivanov  ' WHERE ID = 1");
  struct Case {
    const char* name;
    std::vector<std::string> sql;
    std::string excluded;
    int rows, cols;
    std::vector<std::string> cells;  // row by row
  };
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
    const std::optional<ResultGrid> g = DB_SQL_Open_to_Variant(" TEST ", list(c.sql), c.excluded);
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(g->rows, c.rows) << c.name;
    EXPECT_EQ(g->cols, c.cols) << c.name;
    EXPECT_EQ(std::vector<std::string>(g->cells.begin(), g->cells.end()), c.cells) << c.name;
  }
}

TEST_F(Results, NoTextGivesNothingAndAnErrorPassesOn) {
  EXPECT_FALSE(DB_SQL_Open_to_Variant("TEST", 0, ""));
  EXPECT_FALSE(DB_SQL_Open_to_Variant("TEST", list(), ""));
  EXPECT_TRUE(seen_.empty());
  EXPECT_THROW(DB_SQL_Open_to_Variant("TEST", list({"SELECT NOPE FROM T"}), ""), db::DbError);
  EXPECT_THROW(DB_SQL_Open_to_Variant("TEST", list({"SELECT 1; DROP TABLE T"}), ""), db::DbError);
  EXPECT_EQ(count(), 3);
}

TEST_F(Results, ValuesOfAnyLengthAndCharacterArriveAsCp1251) {
  const std::string wide = kPostgres ? "chr(20013) || 'a'" : "char(20013) || 'a'";
  exec("UPDATE T SET C = " + wide + " WHERE ID = 1");
  exec("UPDATE T SET C = '" + std::string(70000, 'w') + "' WHERE ID = 2");
  exec("UPDATE T SET B = '" + cp("Щука") + "' WHERE ID = 3");
  const auto g = DB_SQL_Open_to_Variant("TEST", list({"SELECT C, B FROM T ORDER BY ID"}), "");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->at(1, 0), "?a");
  EXPECT_EQ(g->at(2, 0), std::string(70000, 'w'));
  EXPECT_EQ(g->at(3, 1), cp("Щука"));
}

// ---- SDF

TEST_F(Results, SdfLinesQuoteEveryValue) {
  exec("UPDATE T SET B = 'say \"hi\", then' WHERE ID = 1");
  const std::string chr = kPostgres ? "chr" : "char";
  exec("UPDATE T SET B = 'two' || " + chr + "(13) || " + chr + "(10) || 'lines' WHERE ID = 2");
  const ListId sql = list({"", "select ID, B, C", "   ", "from T order by ID"});
  const ListId res = list({"old"});
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", sql, res), 4);
  EXPECT_EQ(linesOf(res), (std::vector<std::string>{
                              "\"" + n("ID") + "\",\"" + n("B") + "\",\"" + n("C") + "\"",
                              R"("1","say ""hi"", then","x")",
                              "\"2\",\"two\r\nlines\",\"\"",
                              R"("3","Sidorov","z")",
                          }));
  // The script's own SQL list lost its blank lines.
  EXPECT_EQ(linesOf(sql), (std::vector<std::string>{"select ID, B, C", "from T order by ID"}));
}

TEST_F(Results, SdfNeedsSelectAtTheFirstCharacter) {
  struct Case {
    const char* name;
    std::vector<std::string> sql;
  };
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
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", list({"select 1"}), 0), 0);
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", 0, list()), 0);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(count(), 3);
}

TEST_F(Results, ThePumpRunsPerRecordAndAFreedListEndsTheRoutine) {
  PumpScope pump;
  const ListId res = list();
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", list({"select * from T"}), res), 4);
  EXPECT_EQ(pump.calls, 3);
  EXPECT_TRUE(DB_SQL_Open_to_Variant("TEST", list({"select * from T"}), ""));
  EXPECT_EQ(pump.calls, 6);

  // A handler run by the pump frees the result list, or the SQL list.
  const ListId doomed = newList();
  pump.onCall = [&](int call) {
    if (call == 7) List_Clear(doomed);
  };
  EXPECT_EQ(DB_SQL_Open_to_SDF("TEST", list({"select * from T"}), doomed), 0);
  EXPECT_EQ(pump.calls, 7);
  const ListId sql = newList({"select * from T"});
  pump.onCall = [&](int call) {
    if (call == 8) List_Clear(sql);
  };
  EXPECT_FALSE(DB_SQL_Open_to_Variant("TEST", sql, ""));
  EXPECT_EQ(pump.calls, 8);
}

// ---- the PHP page

TEST_F(Results, ThePageMatchesItsGoldenFile) {
  const ListId params = list({
      cp("title= Список & <b> "),
      cp("HEAD=Товары \"на складе\""),
      "hostname=db.local",
      "UserName=shop",
      "PASSWORD=p$w",
      "DBNAME=shop",
      "YesConnect_to_MySQL=1",
  });
  const ListId display = list({cp("B=Фамилия"), "", "x="});
  const ListId page = list();
  const int lines = DB_SQL_Open_to_PHP("TEST", list({"select ID, B", "", "from T -- \"$x\""}),
                                       params, display, page);
  EXPECT_EQ(lines, 172);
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
    const bool connect = c.connect != "0" && c.connect != "-3";
    EXPECT_EQ(lines,
              112 + 50 * connect + 2 * c.columns + 2 * c.fields + static_cast<int>(c.sql.size()))
        << c.name;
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
  const Case cases[] = {
      {"an empty label is the name", {"name="}, {"NAME=NAME"}},
      {"no '=' or no name: dropped", {"name", "=x", " = y"}, {}},
      {"blanks before '=': the name as label", {" b =Label"}, {"B=B"}},
      {"the label blank-trimmed", {"c=  Lab el  "}, {"C=Lab el"}},
      {"a later line finds the first's label", {"a=1", "A=2"}, {"A=1", "A=1"}},
      {"Cyrillic names upper-cased", {cp("имя=x")}, {cp("ИМЯ=x")}},
  };
  for (const Case& c : cases) {
    LineList l(c.in);
    normaliseDisplayList(l);
    EXPECT_EQ(l.lines(), c.out) << c.name;
  }
  // A display column the query lacks shows non-breaking spaces.
  const ListId page = list();
  DB_SQL_Open_to_PHP("TEST", list({"select ID from T"}), 0, list({"NONE=Nothing", "id="}), page);
  const std::vector<std::string> l = linesOf(page);
  EXPECT_EQ(
      std::count(l.begin(), l.end(), "    $SHead = $SHead . \"<td align='left'>&nbsp;</td>\";"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "    $SHead = $SHead . \"<td align='left'>$_ID</td>\";"),
            1);
}

TEST_F(Results, TheDefaultsAreSettings) {
  LineList none;
  const PhpPageDefaults builtIn = phpPageDefaults(dir_ / "absent.ini");
  const PhpPageSettings s = readPhpPageSettings(nullptr, builtIn);
  EXPECT_EQ(s.title, cp("Заголовок страницы"));
  EXPECT_EQ(s.head, cp("Здесь должен быть заголовок таблицы"));
  EXPECT_EQ(s.hostName, "localhost");
  EXPECT_EQ(s.userName, "root");
  EXPECT_EQ(s.password, "TocLur");
  EXPECT_EQ(s.dbName, "???");
  EXPECT_TRUE(s.connect);
  const std::string ini = dir_.file("Kvoran.ini", "[DB]\r\nPHP_Password=s3cret\r\n");
  const LineList params({"PASSWORD=  ", "DBNAME = x", "dbname=  shop  "});
  const PhpPageSettings t = readPhpPageSettings(&params, phpPageDefaults(ini));
  EXPECT_EQ(t.password, "s3cret");
  EXPECT_EQ(t.dbName, "shop");
}

TEST_F(Results, HostileValuesKeepThePageValid) {
  const char* hostile[] = {"\"", "\\", "$x", "?>", "<?php", "{$x}", "a\\\"b"};
  for (const char* h : hostile) {
    const std::string v = h;
    const ListId params = list({"TITLE=" + v, "HEAD=" + v, "HOSTNAME=" + v, "USERNAME=" + v,
                                "PASSWORD=" + v, "DBNAME=" + v});
    const ListId page = list();
    DB_SQL_Open_to_PHP("TEST", list({"select ID, B from T", "-- " + v}), params,
                       list({"ID=" + v, "B=" + v}), page);
    const auto lint = phpLint(*listOf(page), dir_ / "page.php");
    if (!lint) GTEST_SKIP() << "php absent: install php-cli";
    EXPECT_EQ(*lint, "") << v;
    // The title is markup-free.
    EXPECT_EQ(linesOf(page)[4].find('<', 9), linesOf(page)[4].size() - 8) << v;
  }
}

TEST_F(Results, AFieldThatIsNoPhpNameIsAnError) {
  const ListId page = list({"old"});
  try {
    DB_SQL_Open_to_PHP("TEST", list({"select ID AS \"A B\", B from T"}), 0, 0, page);
    FAIL() << "no error";
  } catch (const LibraryError& e) {
    EXPECT_NE(std::string(e.what()).find("'A B'"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(linesOf(page).empty());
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
  EXPECT_FALSE(DB_SQL_ExportTo("TEST", nullptr, "x.csv"));
  EXPECT_FALSE(DB_SQL_ExportTo("TEST", &empty, "x.csv"));
  EXPECT_TRUE(seen_.empty());
  const LineList sql({"SELECT ID FROM T"});
  EXPECT_TRUE(DB_SQL_ExportTo(" TEST ", &sql, " x.csv "));
  const LineList bad({"SELECT NOPE FROM T"});
  EXPECT_THROW(DB_SQL_ExportTo("TEST", &bad, "x.csv"), db::DbError);
}

}  // namespace
}  // namespace kv::lib::test
