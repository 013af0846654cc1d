// The database helpers and SQL builders on a real database: SQLite files the test makes, or
// (run with KVORAN_TEST_POSTGRES set) a PostgreSQL server the test starts. Every builder's
// lines are seen as run through the statement observer, with their effect on the data.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "library/base/user_messages.h"
#include "library/db/db_aliases.h"
#include "library/db/db_helpers.h"
#include "library/db/sql_builders.h"
#include "library/desktop/viewers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace kv::lib::test {
namespace {

using db::DbError;

// ---- the builders: their lines as run and their effect

TEST_F(Database, ReadersRunTheirLinesAndReadTheResult) {
  // res is shared by the cases, so each routine that fills it must replace its lines; otherwise a
  // later case would see those of earlier ones.
  LineList res;
  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string sql;
    std::string result;
  };
  // Each expected statement has its parts joined by CR LF. " id , c,g" leaves out ID, C and G
  // whatever their case or spacing. Several ordered fields come back SDF-quoted, while a single
  // field comes unquoted and without its empty values. The numbers after the field names are their
  // type codes.
  const Case cases[] = {
      {"field value", [] { return DB_GetFieldValue(" TEST ", "T", "B", "ID=2"); },
       "SELECT B\r\nFROM\r\nT\r\nWHERE\r\nID=2", "Petrov"},
      {"field value, no filter, no record",
       [] { return DB_GetFieldValue("TEST", "T", "B", "ID=99"); },
       "SELECT B\r\nFROM\r\nT\r\nWHERE\r\nID=99", ""},
      {"record, whole names left out",
       [&] {
         DB_GetRecValue("TEST", "T", "ID=1", &res, " id , c,g");
         return joined(res.lines());
       },
       "SELECT *\r\nFROM T\r\nWHERE\r\nID=1",
       kPostgres ? "a=10\r\nb=Ivanov\r\nd=31.01.2024\r\ne=12.5\r\nf=True"
                 : "A=10\r\nB=Ivanov\r\nD=31.01.2024\r\nE=12.5\r\nF=True"},
      {"group by with a count",
       [&] {
         DB_GroupBy("TEST", "T", "A", "COUNT(*)", "", "A", &res);
         return joined(res.lines());
       },
       "SELECT A,COUNT(*)\r\nFROM T\r\nGROUP BY\r\nA\r\nORDER BY\r\nA", "10=1\r\n20=2"},
      {"order by, every field quoted",
       [&] {
         DB_OrderBy("TEST", "T", "ID,B", "ID", "A=20", &res);
         return joined(res.lines());
       },
       "SELECT ID,B\r\nFROM T\r\nWHERE\r\nA=20\r\nORDER BY\r\nID",
       "\"2\",\"Petrov\"\r\n\"3\",\"Sidorov\""},
      {"order by one field skips empty values",
       [&] {
         DB_OrderBy("TEST", "T", "C", "ID", "", &res);
         return joined(res.lines());
       },
       "SELECT C\r\nFROM T\r\nORDER BY\r\nID", "x\r\nz"},
      {"field names with their types",
       [&] {
         DB_GetFieldNames("TEST", "T", &res);
         return joined(res.lines());
       },
       "SELECT *\r\nFROM T",
       kPostgres ? "id=3\r\na=3\r\nb=1\r\nc=16\r\nd=9\r\ne=8\r\nf=5\r\ng=6"
                 : "ID=3\r\nA=3\r\nB=1\r\nC=16\r\nD=9\r\nE=8\r\nF=5\r\nG=6"},
  };
  for (const auto& c : cases) {
    seen_.clear();
    EXPECT_EQ(c.call(), c.result) << c.name;
    // Each reader sends exactly one statement.
    EXPECT_EQ(seen_, std::vector<std::string>{c.sql}) << c.name;
  }
  // No error view was shown during any of the reads.
  EXPECT_TRUE(viewers_.log.empty());
}

TEST_F(Database, WritersRunTheirLinesAndChangeTheData) {
  // The blank line is dropped and the remaining assignments are joined with commas.
  const LineList update = lines({"A=5", "", "B='Q'"});
  // "x" has no '=' and is dropped. "A =7" keeps its name but finds no value, which leaves the
  // trailing empty value in the expected INSERT.
  const LineList insert = lines({"ID=4", "x", "B='q'", "A =7"});
  struct Case {
    const char* name;
    std::function<bool()> call;
    std::string sql;
    std::string check;  // a query and its expected answer after the call
    std::string answer;
  };
  // A true last argument trims the value, so " 11 " is written as 11.
  const Case cases[] = {
      {"put a field", [] { return DB_PutFieldValue("TEST", "T", "A", "ID=1", " 11 ", true); },
       "UPDATE T\r\nSET\r\nA=11\r\nWHERE\r\nID=1", "SELECT A FROM T WHERE ID=1", "11"},
      {"update a record", [&] { return DB_UpdateRecValue("TEST", "T", "ID=2", &update); },
       "UPDATE T\r\nSET\r\nA=5,\r\nB='Q'\r\nWHERE\r\nID=2", "SELECT B FROM T WHERE A=5", "Q"},
      {"insert a record; a name with blanks finds no value",
       [&] { return DB_InsertRecValue("TEST", "T", &insert); },
       "INSERT INTO T\r\n(\r\nID,B,A\r\n)\r\nVALUES\r\n(\r\n4,'q',\r\n)", "", ""},
      {"delete records", [] { return DB_DeleteRecords("TEST", "T", "A=20"); },
       "DELETE from T\r\nWHERE\r\nA=20", "SELECT COUNT(*) FROM T", "1"},
      {"a statement that matches no row is still True",
       [] { return DB_DeleteRecords("TEST", "T", "A=999"); }, "DELETE from T\r\nWHERE\r\nA=999",
       "SELECT COUNT(*) FROM T", "3"},
      {"free SQL without its comment lines",
       [] {
         // The comment-only first line and the blank line are dropped and the statement line is
         // trimmed. A comment followed by text is kept, so only ID 3 is deleted.
         const LineList sql =
             lines({"/* old */", "  DELETE FROM T  ", "", "/* keep */ WHERE ID = 3"});
         return DB_ExecSQL(" TEST ", &sql);
       },
       "DELETE FROM T\r\n/* keep */ WHERE ID = 3", "SELECT COUNT(*) FROM T", "2"},
  };
  for (const auto& c : cases) {
    // Every case starts from the fixture's three records.
    resetTable();
    bool ok = false;
    try {
      ok = c.call();
    } catch (const DbError&) {
      // The insert's empty value is the database's error: the lines are what the test shows.
      ok = std::string(c.name).starts_with("insert");
    }
    EXPECT_TRUE(ok) << c.name;
    // Only the first statement sent is compared with the case.
    EXPECT_EQ(seen_.empty() ? "" : seen_.front(), c.sql) << c.name;
    // An empty check skips the data check, as for the failing insert.
    if (!c.check.empty()) {
      EXPECT_EQ(value(c.check), c.answer) << c.name;
    }
  }
}

TEST_F(Database, NeutralResultsTouchNoDatabase) {
  LineList res = lines({"old"});
  // Each of these inputs gives its neutral result without sending anything: an empty field or
  // table name, a null result list, an empty or all-blank filter on a writer, or a null list. The
  // empty table name also clears res.
  EXPECT_EQ(DB_GetFieldValue("TEST", "T", "", ""), "");
  EXPECT_EQ(DB_GetRecValue("TEST", "", "", &res, ""), 0);
  EXPECT_TRUE(res.empty());
  EXPECT_EQ(DB_GetRecValue("TEST", "T", "", nullptr, ""), 0);
  EXPECT_FALSE(DB_PutFieldValue("TEST", "T", "A", "", "1", false));
  EXPECT_FALSE(DB_DeleteRecords("TEST", "T", " "));
  EXPECT_FALSE(DB_UpdateRecValue("TEST", "T", "ID=1", nullptr));
  EXPECT_FALSE(DB_ExecSQL("TEST", nullptr));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(count(), 3);
}

// ---- errors: the view, then the error at the caller

TEST_F(Database, AFailedStatementIsShownThenPassesOn) {
  // The failed statement is shown with the routine's name as the head and each part of it on a
  // line of its own, and the DbError then reaches the caller.
  EXPECT_THROW(DB_GetFieldValue("TEST", "NOPE", "B", "ID=1"), DbError);
  ASSERT_EQ(viewers_.log.size(), 1u);
  EXPECT_EQ(viewers_.log[0].head, "Get_FieldValue_withFilter_from_Table");
  EXPECT_EQ(viewers_.log[0].lines,
            (std::vector<std::string>{"SELECT B", "FROM", "NOPE", "WHERE", "ID=1"}));

  EXPECT_THROW(DB_PutFieldValue("TEST", "NOPE", "A", "ID=1", "1", false), DbError);
  ASSERT_EQ(viewers_.log.size(), 2u);
  // This routine puts its name in the caption and a fixed text in the head instead.
  EXPECT_EQ(viewers_.log[1].caption, "Update_Field_in_Table");
  EXPECT_EQ(viewers_.log[1].head, "Error in SQL-text");

  // Only comment lines: an empty statement, refused, shown with no lines.
  const LineList comments = lines({"/* a */", "(* b *)"});
  EXPECT_THROW(DB_ExecSQL("TEST", &comments), DbError);
  ASSERT_EQ(viewers_.log.size(), 3u);
  EXPECT_EQ(viewers_.log[2].caption, "SQL_Execute");
  EXPECT_TRUE(viewers_.log[2].lines.empty());

  // The memo writer reports through the message log, naming the field and the value, and no fourth
  // view is shown.
  EXPECT_THROW(DB_PutMemoFieldValue("TEST", "T", "NOPE", "ID=1", "v", false), DbError);
  ASSERT_EQ(messages_.log.size(), 1u);
  EXPECT_EQ(messages_.log[0].text, "Update_FieldMEMO_in_Table. Error in: NOPE=v");

  // With no viewers installed the error still passes on.
  setViewers(nullptr);
  // With the viewers removed, the DbError still reaches the caller.
  EXPECT_THROW(DB_GetFieldValue("TEST", "NOPE", "B", ""), DbError);
}

TEST_F(Database, ASecondStatementIsRefusedBeforeAnythingRuns) {
  const LineList twice = lines({"UPDATE T SET A=1; DROP TABLE T"});
  EXPECT_THROW(DB_ExecSQL("TEST", &twice), DbError);
  EXPECT_THROW(DB_GetFieldValue("TEST", "T", "A", "1=1; DROP TABLE T"), DbError);
  EXPECT_THROW(DB_DeleteRecords("TEST", "T", "ID=1; DROP TABLE T"), DbError);
  // The ')' tries to close the key lookup's bracket so that the DROP would follow it.
  EXPECT_THROW(DB_PutMemoFieldValue("TEST", "T", "C", "ID=1); DROP TABLE T; --", "v", false),
               DbError);
  // Only the table's key lookup was sent.
  for (const std::string& sql : seen_) EXPECT_EQ(sql.find("DROP"), std::string::npos) << sql;
  EXPECT_EQ(count(), 3);
  // A keeps its old value, so the UPDATE before the ';' never ran either: the whole text is
  // refused at once.
  EXPECT_EQ(value("SELECT A FROM T WHERE ID=1"), "10");
  // A quoted ';' is no second statement.
  EXPECT_TRUE(DB_PutFieldValue("TEST", "T", "B", "ID=1", "'a;b'", false));
  EXPECT_EQ(value("SELECT B FROM T WHERE ID=1"), "a;b");
}

TEST_F(Database, AnOpenQuoteIsForTheDatabaseToRefuseAndNulIsRefusedHere) {
  const LineList open = lines({"UPDATE T SET B = 'x; DROP TABLE T"});
  EXPECT_THROW(DB_ExecSQL("TEST", &open), DbError);
  ASSERT_EQ(seen_.size(), 1u);  // sent, and refused by the database
  // The explicit length of 27 keeps the NUL byte, which a C string would stop at.
  const LineList nul = lines({std::string("DELETE FROM T\0 WHERE ID = 1", 27)});
  EXPECT_THROW(DB_ExecSQL("TEST", &nul), DbError);
  // The count of sent statements is unchanged, so the text with the NUL was refused before
  // sending.
  EXPECT_EQ(seen_.size(), 1u);  // never sent
  EXPECT_EQ(count(), 3);
}

TEST_F(Database, BoundValuesRoundTripAsTheyAre) {
  // The value holds a quote, double quotes, ';', a parameter-like ":x" and "--".
  const std::string v = "it's \"quoted\"; :x -- not a comment";
  EXPECT_TRUE(DB_PutMemoFieldValue("TEST", "T", "C", "ID=2", v, false));
  EXPECT_EQ(value("SELECT C FROM T WHERE ID=2"), v);
  // The table's statements carried the value as a bound parameter (SQLite) or as one
  // escape-string constant (PostgreSQL), never as SQL of its own.
  bool sent = false;
  for (const std::string& s : seen_) {
    EXPECT_EQ(s.find("it's"), std::string::npos) << s;
    // On PostgreSQL the value appears only as one E'…' constant with its quote doubled. On SQLite
    // it is bound and appears nowhere in the statements.
    sent = sent || s.find("E'it''s \"quoted\"; :x -- not a comment'") != std::string::npos;
  }
  EXPECT_EQ(sent, kPostgres);

  db::Query q;
  q.DatabaseName = "TEST";
  q.SQL.add("SELECT C FROM T WHERE C = :v OR B = :V");
  // "x" has no '=' and " =1" has no name, so only the v line sets a parameter and the call returns
  // 1.
  LineList params = lines({"v=" + v, "x", " =1"});
  EXPECT_EQ(Query_SetParamsFromList(&q, &params), 1);
  EXPECT_EQ(q.params()[0].paramType, db::ParamType::ptOutput);
  q.open();
  EXPECT_EQ(DB_RecordCount(&q), 1);
  EXPECT_EQ(q.field(0)->asString(), v);
  q.close();
  // A closed query counts 0 records.
  EXPECT_EQ(DB_RecordCount(&q), 0);
}

TEST_F(Database, ValuesStayValuesWhenBackslashesChangeMeaning) {
  if (!kPostgres) GTEST_SKIP() << "PostgreSQL's standard_conforming_strings";
  exec("DROP TABLE IF EXISTS VICTIM");
  exec("CREATE TABLE VICTIM (N INTEGER)");
  // The session now reads backslashes in plain strings as escapes.
  exec("SET standard_conforming_strings = off");
  const std::string v = "\\'); DROP TABLE VICTIM; -- \\\\ '' \\";
  EXPECT_TRUE(DB_PutMemoFieldValue("TEST", "T", "C", "ID=2", v, false));
  db::Query q;
  q.DatabaseName = "TEST";
  q.SQL.add("SELECT C FROM T WHERE C = :v");
  q.params().set("v", v);
  q.open();
  ASSERT_EQ(DB_RecordCount(&q), 1);
  EXPECT_EQ(q.field(0)->asString(), v);
  q.close();
  // The count query succeeding with "0" shows that VICTIM survived.
  EXPECT_EQ(value("SELECT COUNT(*) FROM VICTIM"), "0");
}

TEST_F(Database, CyrillicIsStoredAsUtf8) {
  const std::string ivan = "\xC8\xE2\xE0\xED";  // "Иван" in CP1251
  EXPECT_TRUE(DB_PutMemoFieldValue("TEST", "T", "C", "ID=1", ivan, false));
  EXPECT_EQ(DB_GetFieldValue("TEST", "T", "C", "ID=1"), ivan);
  const std::string hex =
      kPostgres ? "SELECT upper(encode(convert_to(C, 'UTF8'), 'hex')) FROM T WHERE ID=1"
                : "SELECT hex(CAST(C AS BLOB)) FROM T WHERE ID=1";
  // The hex of the stored bytes shows that the CP1251 value was converted to UTF-8 on the way in,
  // and the read above shows it converted back on the way out.
  EXPECT_EQ(value(hex), "D098D0B2D0B0D0BD");
}

TEST_F(Database, MemoWritesOnlyOneMatchingRecord) {
  // A filter that matches two records still returns true but changes neither.
  EXPECT_TRUE(DB_PutMemoFieldValue("TEST", "T", "C", "A=20", "both", false));
  EXPECT_EQ(value("SELECT COUNT(*) FROM T WHERE C='both'"), "0");
  // With a single match the value is written, trimmed because of the true flag.
  EXPECT_TRUE(DB_PutMemoFieldValue("TEST", "T", "C", "A=20 AND ID=3", "  one  ", true));
  EXPECT_EQ(value("SELECT C FROM T WHERE ID=3"), "one");
}

TEST_F(Database, AnswersAreNullAsEmptyForeignAsQuestionMarksAndOfAnyLength) {
  exec(kPostgres ? "UPDATE T SET C = chr(20013) || 'x' WHERE ID=1"
                 : "UPDATE T SET C = char(20013) || 'x' WHERE ID=1");
  EXPECT_EQ(DB_GetFieldValue("TEST", "T", "C", "ID=1"), "?x");
  EXPECT_EQ(DB_GetFieldValue("TEST", "T", "C", "ID=2"), "");
  exec(kPostgres ? "UPDATE T SET C = repeat('y', 100000) WHERE ID=3"
                 : "UPDATE T SET C = printf('%.*c', 100000, 'y') WHERE ID=3");
  EXPECT_EQ(DB_GetFieldValue("TEST", "T", "C", "ID=3"), std::string(100000, 'y'));
}

TEST_F(Database, ATableWithoutAKeyOpensReadOnly) {
  if (!kPostgres) GTEST_SKIP() << "SQLite tables have a rowid";
  exec("DROP TABLE IF EXISTS N");
  exec("CREATE TABLE N (X INTEGER)");
  exec("INSERT INTO N VALUES (1)");
  db::Table t;
  t.DatabaseName = "TEST";
  t.TableName = "N";
  t.open();
  t.edit();
  t.fieldByName("X").setAsString("2");
  try {
    // Without a primary key there is no way to locate the row, so post fails and X keeps 1.
    t.post();
    ADD_FAILURE() << "posted without a key";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("no primary key"), std::string::npos) << e.what();
  }
  EXPECT_EQ(value("SELECT X FROM N"), "1");
}

// ---- datasets of the scripts

TEST_F(Database, RecordCountsAreExactAndFieldsMadeByScriptsBindByName) {
  db::Query q;
  q.DatabaseName = "TEST";
  q.setName("Q1");
  q.SQL.add("SELECT ID, B FROM T ORDER BY ID");
  // Before the query is opened, and for a null dataset, the count is 0.
  EXPECT_EQ(DB_RecordCount(&q), 0);
  EXPECT_EQ(DB_RecordCount(nullptr), 0);

  // The field name is trimmed and upper-cased to "B", and the class name is matched without regard
  // to case or surrounding blanks. The component name is the dataset's name followed by the field
  // name, and the last number 1 makes the field calculated.
  db::Field* b = DB_TField_Create(" b ", "  tstringfield", &q, 30, 1, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FieldName, "B");
  EXPECT_EQ(b->name(), "Q1B");
  EXPECT_EQ(b->Size, 30);
  EXPECT_TRUE(b->Calculated);
  EXPECT_EQ(DB_GetFieldType(b), "ftString");
  // A negative size becomes 0, and false clears Calculated.
  EXPECT_TRUE(DB_TField_Attr_Assign(b, &q, -5, false));
  EXPECT_EQ(b->Size, 0);
  EXPECT_FALSE(b->Calculated);

  // Refused: negative size, a class outside the list, a field the dataset has.
  EXPECT_EQ(DB_TField_Create("X", "TStringField", &q, -1, 0, nullptr), nullptr);
  EXPECT_EQ(DB_TField_Create("X", "TMemoField", &q, 0, 0, nullptr), nullptr);
  EXPECT_EQ(DB_TField_Create("b", "TStringField", &q, 0, 0, nullptr), nullptr);
  db::Query unnamed;
  // A dataset without a name cannot give the field a component name.
  EXPECT_EQ(DB_TField_Create("X", "TStringField", &unnamed, 0, 0, nullptr), nullptr);
  // A name that makes no component name fails and leaves nothing behind.
  EXPECT_THROW(DB_TField_Create("A B", "TIntegerField", &q, 0, 0, nullptr), DbError);
  EXPECT_THROW(DB_TField_Create("\xC8\xC4", "TIntegerField", &q, 0, 0, nullptr), DbError);
  // Neither failed call left a field behind.
  EXPECT_EQ(q.fieldCount(), 1);

  q.open();
  EXPECT_EQ(DB_RecordCount(&q), 3);
  // Opening binds the created field B by name and adds no field for ID.
  EXPECT_EQ(q.fieldCount(), 1);
  EXPECT_EQ(b->asString(), "Ivanov");
  q.close();

  // A created field that the query lacks makes open fail with its name in quotes.
  ASSERT_NE(DB_TField_Create("MISSING", "TIntegerField", &q, 0, 0, nullptr), nullptr);
  try {
    q.open();
    ADD_FAILURE() << "opened without a column";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("'MISSING'"), std::string::npos) << e.what();
  }
  EXPECT_THROW(q.setName("\xC8"), DbError);
}

TEST_F(Database, QueryClearFreesTheScriptsObject) {
  auto owned = std::make_unique<db::Query>();
  db::Query* q = owned.get();
  const auto id = HandleTable::instance().add(std::move(owned));
  q->DatabaseName = "TEST";
  q->SQL.add("SELECT * FROM T");
  q->open();
  // Query_Clear removes the query from the handle table, even while it is open.
  Query_Clear(q);
  EXPECT_EQ(HandleTable::instance().find(id), nullptr);

  auto t = std::make_unique<db::Table>();
  db::Table* table = t.get();
  const auto tid = HandleTable::instance().add(std::move(t));
  table->DatabaseName = "TEST";
  table->TableName = "T";
  // Ordering by A and then ID puts the record with ID 3 last.
  table->IndexFieldNames = "A;ID";
  table->open();
  table->last();
  EXPECT_EQ(table->fieldByName("ID").asString(), "3");
  table->edit();
  table->fieldByName("B").setAsString("edited");
  // true posts the pending edit before the table is freed, as the value read afterwards shows.
  Table_Clear(table, true);
  EXPECT_EQ(HandleTable::instance().find(tid), nullptr);
  EXPECT_EQ(value("SELECT B FROM T WHERE ID=3"), "edited");
}

TEST_F(Database, TableNamesAndIndexFieldsAreIdentifiers) {
  db::Table t;
  t.DatabaseName = "TEST";
  // Statements, filters, empty names and names that start with a digit are all refused as table
  // names.
  for (const char* bad : {"T; DROP TABLE T", "T WHERE 1=1", "", "1T"}) {
    t.TableName = bad;
    EXPECT_THROW(t.open(), DbError) << bad;
  }
  // Quoted names keep their case; PostgreSQL folds the unquoted T of the fixture to t.
  t.TableName = kPostgres ? "\"t\"" : "\"T\"";
  // A direction word is no field name and is refused as well.
  t.IndexFieldNames = "B DESC";
  EXPECT_THROW(t.open(), DbError);
  t.IndexFieldNames = "B";
  t.open();
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_EQ(t.fieldByName("B").asString(), "Ivanov");
  t.insert();
  t.fieldByName("ID").setAsString("9");
  t.fieldByName("D").setAsString("01.02.2023");
  t.post();
  // Inserting the new record, posting it and deleting it again leaves three records.
  t.deleteRecord();
  EXPECT_EQ(count(), 3);
}

// ---- helpers without a database

TEST_F(Database, FieldTypeNames) {
  EXPECT_EQ(DB_TFieldType_to_Integer(36), -1);
  // The cast wraps 257 to 1, the same as passing 1.
  EXPECT_EQ(DB_TFieldType_to_Integer(static_cast<std::uint8_t>(257)), 1);
  EXPECT_EQ(DB_TFieldType_to_String(200), "");
  EXPECT_EQ(DB_TFieldType_to_String(16), "ftMemo");
  // Matching ignores case but needs the "ft" prefix, and an unknown name gives 0.
  EXPECT_EQ(DB_String_to_TFieldType("FTMEMO"), 16);
  EXPECT_EQ(DB_String_to_TFieldType("memo"), 0);
  EXPECT_EQ(DB_FieldTypeDisplayName(18), "FMTMEMO");
  EXPECT_EQ(DB_GetFieldType(nullptr), "ftUnknown");
}

TEST_F(Database, CommentLines) {
  struct Case {
    const char* line;
    bool kept;
  };
  const Case cases[] = {
      {"(**)", true},     {"(* x *)", false},         {"(* a *) SELECT 2", true},
      {"/* a */", false}, {"/* a */ SELECT 1", true}, {"/* opens", false},
      {"  ", false},      {"SELECT 1", true},         {"-- kept", true},
  };
  for (const auto& c : cases) {
    LineList l = lines({c.line});
    // The routine returns the number of lines kept. A line made of a closed comment is dropped
    // unless text follows it, and so are an unclosed block comment and a blank line. "(**)" and
    // "--" lines are kept.
    EXPECT_EQ(SQL_DeleteCommentLines(&l, true), c.kept ? 1 : 0) << c.line;
  }
  LineList untrimmed = lines({"  SELECT 1  "});
  // false keeps the line's blanks.
  SQL_DeleteCommentLines(&untrimmed, false);
  EXPECT_EQ(untrimmed[0], "  SELECT 1  ");
  EXPECT_EQ(SQL_DeleteCommentLines(nullptr, true), 0);
}

TEST_F(Database, ParameterLists) {
  LineList l;
  // ':c' is inside quotes, and :A::text adds no third name, so only a and B are listed. true adds
  // "= " after each name.
  EXPECT_EQ(SQL_GetParamList("SELECT :a, :B, ':c', :A::text", &l, true), 2);
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"a= ", "B= "}));
  db::Query q;
  q.SQL.add("SELECT :x");
  // false lists bare names and replaces the list's earlier lines.
  EXPECT_EQ(Query_GetParamList(&q, &l, false), 1);
  EXPECT_EQ(l[0], "x");
  EXPECT_EQ(Query_GetParamList(nullptr, &l, false), 0);
  LineList none;
  EXPECT_EQ(Query_SetParamsFromList(&q, &none), 0);
}

// ---- aliases

TEST_F(Database, AliasInfoListsTheKeysButNoPassword) {
  LineList info = lines({"old"});
  // The alias that connected lists its keys, and no password is there to list.
  EXPECT_TRUE(DB_GetAliasBDE5_Info(" test ", &info));
  EXPECT_EQ(info[0], kPostgres ? "DRIVER=QPSQL" : "DATABASE=test.sqlite");
  for (const std::string& line : info.lines()) EXPECT_EQ(line.find("PASSWORD"), std::string::npos);
  info = lines({"old"});
  // A blank alias gives false and clears the list, and a null list gives false.
  EXPECT_FALSE(DB_GetAliasBDE5_Info(" ", &info));
  EXPECT_TRUE(info.empty());
  EXPECT_FALSE(DB_GetAliasBDE5_Info("TEST", nullptr));
  writeAliases(
      "[Test]\r\nDriver=QSQLITE\r\ndatabase=a.sqlite\r\nUser Name=me\r\n"
      "[Secret]\r\nDATABASE=s\r\nPASSWORD=hunter2\r\n");
  EXPECT_TRUE(DB_GetAliasBDE5_Info("test", &info));
  // Keys are listed upper-cased in the file's order, with their values as written.
  EXPECT_EQ(info.lines(),
            (std::vector<std::string>{"DRIVER=QSQLITE", "DATABASE=a.sqlite", "USER NAME=me"}));
  EXPECT_TRUE(DB_GetAliasBDE5_Info("SECRET", &info));
  // The PASSWORD key is left out of the listing.
  EXPECT_EQ(info.lines(), std::vector<std::string>{"DATABASE=s"});
  // An alias the file lacks is an error.
  EXPECT_THROW(DB_GetAliasBDE5_Info("nobody", &info), DbError);
}

TEST_F(Database, BadAliasesAreErrorsNamingThem) {
  struct Case {
    const char* file;
    const char* words;
  };
  // Each bad file must give an error naming the alias and the words listed: a password points to
  // .pgpass, an unknown driver names QSQLITE, a HOST without DATABASE names DATABASE, 70000 is
  // beyond the largest TCP port, and unreadable bytes or an empty file leave no X.
  const Case cases[] = {
      {"[X]\r\nDATABASE=s\r\nPASSWORD=p\r\n", ".pgpass"},
      {"[X]\r\nDRIVER=QNOPE\r\nDATABASE=s\r\n", "QSQLITE"},
      {"[X]\r\nHOST=h\r\n", "DATABASE"},
      {"[X]\r\nDATABASE=s\r\nPORT=70000\r\n", "PORT"},
      {"\xFF\xFE\x00[X\r\n\x01", "X"},
      {"", "X"},
  };
  for (const auto& c : cases) {
    writeAliases(std::string(
        c.file, std::char_traits<char>::length(c.file) + (c.file[0] == '\xFF' ? 4 : 0)));
    try {
      DB_GetFieldValue("X", "T", "A", "");
      ADD_FAILURE() << c.file;
    } catch (const DbError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("X"), std::string::npos) << m;
      EXPECT_NE(m.find(c.words), std::string::npos) << m;
    }
  }
}

TEST_F(Database, NoPasswordInAnyKeyOrOption) {
  const char* const refused[] = {
      "PASSWORD=p",
      "password=p",
      "PassWord = p",
      "Pwd=p",
      "OPTIONS=password=p",
      "OPTIONS=sslmode=require;password=p",
      "OPTIONS=service=a password=p",
      "OPTIONS=sslmode=require; PASSWORD = p",
      "OPTIONS=connect_timeout=2 password=p",
      "OPTIONS=application_name='a';Password='p'",
      "OPTIONS=DRIVER={x};UID=u;PWD=p",
      "DATABASE=postgresql://u:p@h/db",
  };
  for (const char* line : refused) {
    // The line first: of two DATABASE keys the first counts.
    writeAliases(std::string("[X]\r\n") + line + "\r\nDRIVER=QPSQL\r\nDATABASE=s\r\n");
    try {
      DB_GetFieldValue("X", "T", "A", "");
      ADD_FAILURE() << line << ": opened";
    } catch (const DbError& e) {
      // Any spelling, any separator inside OPTIONS, the short form PWD and a password inside a URL
      // are all refused with the same message.
      EXPECT_NE(std::string(e.what()).find("a PASSWORD is never kept"), std::string::npos)
          << line << ": " << e.what();
    }
    // Nor is it listed.
    LineList info;
    // The listing still succeeds for a refused alias and shows only the two valid keys.
    EXPECT_TRUE(DB_GetAliasBDE5_Info("X", &info));
    for (const std::string& l : info.lines())
      EXPECT_TRUE(l == "DRIVER=QPSQL" || l == "DATABASE=s") << line << ": " << l;
  }
  // libpq's own files and words that only begin like the key are no password.
  const char* const allowed[] = {
      "OPTIONS=passfile=/home/u/.pgpass",
      "OPTIONS=service=shop application_name=passwordless",
      "USER NAME=pwdclerk",
  };
  for (const char* line : allowed) {
    writeAliases(std::string("[X]\r\nDRIVER=QPSQL\r\nDATABASE=s\r\n") + line + "\r\n");
    // resolve must accept these lines.
    EXPECT_NO_THROW(aliasRegistry()->resolve("X")) << line;
  }
}

// A TCP port on 127.0.0.1 that accepts connections and never answers.
class SilentListener {
 public:
  SilentListener() {
    // The zero-filled address asks for any free port. The kernel completes connections into the
    // backlog of 8 without accept ever being called, so a client connects and then waits for an
    // answer that never comes.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    // On any failure above port_ stays 0, which the test's ASSERT_GT catches.
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copying would close the same descriptor twice.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(Database, AServerThatNeverAnswersIsAnErrorNotAHang) {
  if (kPostgres) GTEST_SKIP() << "needs only the driver: runs in the SQLite build";
  // The test needs the PostgreSQL driver even though the fixture's database is SQLite.
  if (db::installedDrivers().find("QPSQL") == std::string::npos) GTEST_SKIP() << "no QPSQL";
  const SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  const std::string server =
      "DRIVER=QPSQL\r\nDATABASE=x\r\nHOST=127.0.0.1\r\nUSER NAME=u\r\nPORT=" +
      std::to_string(silent.port()) + "\r\n";
  // The alias's key, and libpq's own option, which wins over the default of 10 s.
  const char* const timeouts[] = {"CONNECT TIMEOUT=2\r\n", "OPTIONS=connect_timeout=2\r\n"};
  for (const char* timeout : timeouts) {
    writeAliases("[HUNG]\r\n" + server + timeout);
    const auto start = std::chrono::steady_clock::now();
    try {
      DB_GetFieldValue("HUNG", "T", "A", "");
      ADD_FAILURE() << timeout << ": connected";
    } catch (const DbError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot connect"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("timeout"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << timeout;
  }
  // A timeout that is not a number is an error.
  writeAliases("[HUNG]\r\n" + server + "CONNECT TIMEOUT=soon\r\n");
  EXPECT_THROW(DB_GetFieldValue("HUNG", "T", "A", ""), DbError);
}

TEST_F(Database, AStatementThatRunsTooLongIsCancelled) {
  // The fixture's alias, with a statement timeout of 1 s.
  const std::string file = dir_ / kAliasFileName;
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The timeout key is appended to the fixture's own alias text, so the same database is used.
  writeAliases(text + "STATEMENT TIMEOUT=1\r\n");
  const std::string endless =
      kPostgres ? "SELECT pg_sleep(30)"
                : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                  "SELECT COUNT(*) FROM c";
  try {
    exec(endless);
    ADD_FAILURE() << "finished";
  } catch (const DbError& e) {
    std::string m = e.what();
    // The message is lower-cased so that either driver's capitalisation matches.
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(m.find("statement timeout"), std::string::npos) << e.what();
  }
  // The connection stays usable.
  EXPECT_EQ(count(), 3);
}

TEST_F(Database, ALockedSqliteFileIsAnErrorNotAHang) {
  if (kPostgres) GTEST_SKIP() << "an SQLite file's lock";
  // The alias waits 200 ms (the default wait is 5 s).
  writeAliases("[TEST]\r\nDATABASE=test.sqlite\r\nOPTIONS=QSQLITE_BUSY_TIMEOUT=200\r\n");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "test.sqlite").c_str(), &other), SQLITE_OK);
  // The second connection holds an exclusive lock until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    DB_DeleteRecords("TEST", "T", "ID=1");
    ADD_FAILURE() << "wrote to a locked file";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("database is locked"), std::string::npos) << e.what();
  }
  // Releasing the lock and closing the connection lets the count check read the file again.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(count(), 3);
}

TEST_F(Database, AFailedOpenIsNotKept) {
  if (kPostgres) GTEST_SKIP() << "an SQLite file's directory";
  writeAliases("[LATER]\r\nDATABASE=later/x.sqlite\r\n");
  const LineList create = lines({"CREATE TABLE L (N INTEGER)"});
  // The directory does not exist yet, so the open fails.
  EXPECT_THROW(DB_ExecSQL("LATER", &create), DbError);
  std::filesystem::create_directory(dir_ / "later");
  // After the directory is made, the same alias, spelled in another case, opens, so the failed
  // attempt was not cached.
  EXPECT_TRUE(DB_ExecSQL("later", &create));
}

TEST_F(Database, TheEmptyAliasIsTheDefaultSqliteFile) {
  const LineList create = lines({"CREATE TABLE D (N INTEGER)"});
  EXPECT_TRUE(DB_ExecSQL("", &create));
  struct stat st {};
  // The empty alias created the default database file in the test directory.
  EXPECT_EQ(::stat((dir_ / kDefaultDatabaseFileName).c_str(), &st), 0);
}

}  // namespace
}  // namespace kv::lib::test
