// The servers' texts: cell addresses, typed entry, the Jet connection text and statement.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "library/servers/cell_address.h"
#include "library/servers/jet_text.h"
#include "library/servers/typed_entry.h"
#include "platform/date_serial.h"

namespace kv::lib::servers {
namespace {

// Tests the text parsers and writers of the servers layer: cell-range addresses, text entered the
// way a spreadsheet takes typing, and the Jet provider's connection text and single INSERT
// statement. Most tests push a table of cases through one function and label each failure with the
// case name or input text. The column-letter test also feeds columnName's output back into
// parseAddress, so both sides must keep the same one-based column numbering. The tests share no
// state.
TEST(CellAddress, ReadsTheFormsOfARange) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<CellBlock> block;
  };
  // A block holds a row then a column for each corner ("B3" gives row 3, column 2). Corners are
  // normalised to top-left and bottom-right, so "D10:b2" becomes rows 2..10 and columns 2..4. A
  // whole-column range spans rows 1..kMaxRows, and a whole-row range spans columns 1..kMaxColumns.
  // Mixing a cell with a row, or passing either limit, gives nullopt.
  const Case cases[] = {
      {"one cell", "B3", CellBlock{{3, 2}, {3, 2}}},
      {"absolute marks and small letters", " $b$3 ", CellBlock{{3, 2}, {3, 2}}},
      {"corners in any order", "D10:b2", CellBlock{{2, 2}, {10, 4}}},
      {"crossed corners", "B10:D2", CellBlock{{2, 2}, {10, 4}}},
      {"whole columns", "A:C", CellBlock{{1, 1}, {kMaxRows, 3}}},
      {"whole rows", "$2:5", CellBlock{{2, 1}, {5, kMaxColumns}}},
      {"the last cell", "XFD1048576", CellBlock{{kMaxRows, kMaxColumns}, {kMaxRows, kMaxColumns}}},
      {"a column past the sheet", "XFE1", std::nullopt},
      {"a row past the sheet", "A1048577", std::nullopt},
      {"row 0", "A0", std::nullopt},
      {"a lone column", "A", std::nullopt},
      {"a lone row", "7", std::nullopt},
      {"mixed sides", "A1:3", std::nullopt},
      {"empty", "  ", std::nullopt},
      {"a sheet name", "Sheet1!A1", std::nullopt},
      {"a mark that marks nothing", "A$", std::nullopt},
      {"two marks", "$$3:4", std::nullopt},
      {"three parts", "A1:B2:C3", std::nullopt},
      {"a blank inside", "A 1", std::nullopt},
      {"many letters do not wrap", "AAAAAAAAAAAAAAAA1", std::nullopt},
      {"many digits do not wrap", "A99999999999999999999", std::nullopt},
  };
  // Comparing optionals means a rejected text only passes when the expected value is nullopt.
  for (const Case& c : cases) EXPECT_EQ(parseAddress(c.text), c.block) << c.name;
}

TEST(CellAddress, WritesColumnLettersAndAddresses) {
  // Letters count from one with no zero digit, so 26 is "Z" and 27 is "AA"; zero has no name and
  // gives an empty string.
  EXPECT_EQ(columnName(1), "A");
  EXPECT_EQ(columnName(26), "Z");
  EXPECT_EQ(columnName(27), "AA");
  EXPECT_EQ(columnName(kMaxColumns), "XFD");
  EXPECT_EQ(columnName(0), "");
  // By default both corners get absolute marks. With false, the marks are dropped and a one-cell
  // block is written as a single address: column 28 is 26 + 2, which gives "AB".
  EXPECT_EQ(addressText({{1, 1}, {4, 3}}), "$A$1:$C$4");
  EXPECT_EQ(addressText({{2, 28}, {2, 28}}, false), "AB2");
  // The values sit on each side of a change in letter count (Z/AA, AZ/BA, ZZ/AAA) and at the last
  // column, so a wrong carry would show up here.
  for (int c : {1, 26, 27, 52, 53, 702, 703, 16384})
    EXPECT_EQ(parseAddress(columnName(c) + "1")->first.column, c) << c;
}

TEST(TypedEntry, EntersTextAsASpreadsheetTakesTyping) {
  // The expected serials come from the platform encoders, so no day count is written into the
  // test; dereferencing assumes both encodings succeed.
  const double feb1 = *date::encodeDate(2024, 2, 1);
  const double time = *date::encodeTime(13, 5, 9, 0);
  struct Case {
    const char* name;
    const char* text;
    EntryKind kind;
    double number;
    const char* asText;
  };
  // A comma or a point is the decimal mark. Dates are day.month.four-digit-year, with an optional
  // time whose fraction is added to the date serial. Any text that fails a rule comes back
  // unchanged as Text, blanks included.
  const Case cases[] = {
      {"empty clears", "", EntryKind::Empty, 0, ""},
      {"integer", "42", EntryKind::Number, 42, ""},
      {"comma decimals", "-12,5", EntryKind::Number, -12.5, ""},
      {"point decimals and blanks", " 3.25 ", EntryKind::Number, 3.25, ""},
      {"leading point", ".5", EntryKind::Number, 0.5, ""},
      {"exponent", "1e3", EntryKind::Number, 1000, ""},
      {"leading zeros become a number", "007", EntryKind::Number, 7, ""},
      {"negative zero is zero", "-0", EntryKind::Number, 0, ""},
      {"an apostrophe keeps text", "'007", EntryKind::Text, 0, "007"},
      {"only the first apostrophe goes", "''x", EntryKind::Text, 0, "'x"},
      {"an apostrophe alone is empty text", "'", EntryKind::Text, 0, ""},
      {"date", "01.02.2024", EntryKind::Date, feb1, ""},
      {"short day and month", "1.2.2024", EntryKind::Date, feb1, ""},
      {"date and time", "01.02.2024 13:05:09", EntryKind::Date, feb1 + time, ""},
      {"no such day", "30.02.2024", EntryKind::Text, 0, "30.02.2024"},
      {"two-digit year stays text", "01.02.24", EntryKind::Text, 0, "01.02.24"},
      {"bad time", "01.02.2024 25:00", EntryKind::Text, 0, "01.02.2024 25:00"},
      {"two separators", "1,2,3", EntryKind::Text, 0, "1,2,3"},
      {"overflow stays text", "1e999", EntryKind::Text, 0, "1e999"},
      {"words", "abc 12", EntryKind::Text, 0, "abc 12"},
      {"blanks stay text", "  ", EntryKind::Text, 0, "  "},
      {"a sign alone", "-", EntryKind::Text, 0, "-"},
  };
  for (const Case& c : cases) {
    const TypedEntry e = enterAsTyped(c.text);
    EXPECT_EQ(e.kind, c.kind) << c.name;
    // The number is checked only for Number and Date, and the text only for Text; for Empty only
    // the kind is checked.
    if (c.kind == EntryKind::Number || c.kind == EntryKind::Date) {
      // A tolerance is used because the date-and-time case adds two floating values.
      EXPECT_NEAR(e.number, c.number, 1e-9) << c.name;
    }
    if (c.kind == EntryKind::Text) {
      EXPECT_EQ(e.text, c.asText) << c.name;
    }
  }
  // EXPECT_NEAR cannot tell -0 from 0, so the sign bit is checked on its own.
  EXPECT_FALSE(std::signbit(enterAsTyped("-0").number));
}

TEST(JetConnection, ReadsTheProvidersText) {
  std::string error;
  // The quoted Data Source keeps its semicolon, and a doubled quote inside the value becomes one
  // quote.
  auto c = parseConnectionText(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/tmp/a;b \"\"x\"\".xls\";"
      "Extended Properties=Excel 8.0;",
      error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->dataSource, "/tmp/a;b \"x\".xls");
  EXPECT_EQ(c->extendedProperties, "Excel 8.0");

  // Keys and the provider value are matched ignoring case and surrounding blanks. Unknown keys
  // such as Mode are accepted. A single-quoted value may hold semicolons.
  c = parseConnectionText(
      " provider = microsoft.jet.oledb.4.0 ; data source = /tmp/a.xls ; Mode=Share Deny None;"
      "extended properties='Excel 8.0;HDR=Yes'",
      error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->dataSource, "/tmp/a.xls");
  EXPECT_EQ(c->extendedProperties, "Excel 8.0;HDR=Yes");

  // Rejected inputs: empty text, a missing or different provider, a missing or empty data source,
  // an unclosed quote, text after a closing quote, properties other than the Excel ones, a part
  // with no '=', and an empty key.
  const char* bad[] = {
      "",
      "Data Source=a.xls;Extended Properties=Excel 8.0;",
      "Provider=SQLOLEDB;Data Source=a.xls;Extended Properties=Excel 8.0;",
      "Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=Excel 8.0;",
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\";Extended Properties=Excel 8.0;",
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"a.xls;Extended Properties=Excel 8.0;",
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"a\"b;Extended Properties=Excel 8.0;",
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.xls;Extended Properties=Text;",
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.xls;junk;Extended Properties=Excel 8.0;",
      "Provider=Microsoft.Jet.OLEDB.4.0;=x;Data Source=a.xls;Extended Properties=Excel 8.0;",
  };
  // The same error string is reused for every case; only a false result is required, not a
  // particular message.
  for (const char* text : bad) EXPECT_FALSE(parseConnectionText(text, error)) << text;
}

TEST(JetStatement, TakesTheOneInsertAndNothingElse) {
  std::string error;
  // The bracketed sheet name must end in '$', which is stripped. With no column list, columns
  // stays empty. One trailing semicolon is allowed.
  auto s = parseInsert("insert into [Sheet2$] values (1,'a');", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->sheet, "Sheet2");
  EXPECT_TRUE(s->columns.empty());
  ASSERT_EQ(s->values.size(), 2u);
  EXPECT_EQ(s->values[0].kind, LiteralKind::Number);
  EXPECT_EQ(s->values[0].number, 1);
  EXPECT_EQ(s->values[1].kind, LiteralKind::Text);
  EXPECT_EQ(s->values[1].text, "a");

  // Keywords ignore case, bracketed column names keep their blanks, and non-ASCII bytes in a name
  // pass through unchanged. A doubled apostrophe inside a string becomes one apostrophe, and null
  // is its own literal kind.
  s = parseInsert("INSERT INTO [T 1$] (A,[B c], \xC8\xEC\xFF)  Values (-1.5e2, 'it''s', null)",
                  error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->sheet, "T 1");
  EXPECT_EQ(s->columns, (std::vector<std::string>{"A", "B c", "\xC8\xEC\xFF"}));
  EXPECT_EQ(s->values[0].number, -150);
  EXPECT_EQ(s->values[1].text, "it's");
  EXPECT_EQ(s->values[2].kind, LiteralKind::Null);

  // Rejected inputs: other statements, anything after the statement, an unbracketed sheet or one
  // without '$', an empty sheet, column and value counts that differ, column names that repeat
  // ignoring case, empty lists, a trailing comma, malformed or overflowing numbers, bare words,
  // double-quoted strings, a missing ')', a SELECT source, and keywords run together.
  const char* bad[] = {
      "",
      "delete from [Sheet1$]",
      "insert into [Sheet1$] values (1); drop table x",
      "insert into [Sheet1$] values (1);;",
      "insert into Sheet1 values (1)",
      "insert into [Sheet1] values (1)",
      "insert into [$] values (1)",
      "insert into [Sheet1$] (A,B) values (1)",
      "insert into [Sheet1$] (A,a) values (1,2)",
      "insert into [Sheet1$] () values (1)",
      "insert into [Sheet1$] values ()",
      "insert into [Sheet1$] values (1,)",
      "insert into [Sheet1$] values ('open)",
      "insert into [Sheet1$] values (x)",
      "insert into [Sheet1$] values (12abc)",
      "insert into [Sheet1$] values (1e)",
      "insert into [Sheet1$] values (1e999)",
      "insert into [Sheet1$] values (\"dq\")",
      "insert into [Sheet1$] values (1",
      "insert into [Sheet1$] select * from [Sheet2$]",
      "insertinto [Sheet1$] values (1)",
      "insert into [Sheet1$] valuesx (1)",
  };
  for (const char* text : bad) EXPECT_FALSE(parseInsert(text, error)) << text;
}

}  // namespace
}  // namespace kv::lib::servers
