// The export writers: golden files of a 3 x 3 grid holding ';', '"', a line break, Cyrillic
// text and a date, and each format read back by a real reader: our CSV reader of the
// format's rules, Qt's XML reader, SQLite for the SQL and LibreOffice for the workbook.
#include "library/sheets/table_export.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <QFile>
#include <QXmlStreamReader>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Привет, мир
const std::string kCyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";

// Caption row and three records.
StringGrid fixtureGrid() {
  // The cells hold a separator, quotes, a CR LF inside a cell, Cyrillic text, dates and XML's
  // special characters, so every writer has to escape something.
  const Rows cells = {
      {"Name", "Note", "Date"},
      {"a;b", "say \"hi\"", "15.12.2026"},
      {"line1\r\nline2", kCyrillic, "01.02.2003"},
      {"plain", "", "x<y&z>'q'"},
  };
  // The first row is the caption row. setCell takes the column first, then the row.
  StringGrid g;
  g.setColCount(3);
  g.setRowCount(4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) g.setCell(c, r, cells[r][c]);
  return g;
}

// Returns the rows below the fixed rows, that is the three records without the caption, exactly as
// stored.
Rows gridRecords(const StringGrid& g) {
  Rows rows;
  for (int r = g.fixedRows(); r < g.rowCount(); ++r) {
    auto& row = rows.emplace_back();
    for (int c = 0; c < g.colCount(); ++c) row.push_back(g.cell(c, r));
  }
  return rows;
}

// A typed table: numbers, dates with and without a time, NULL.
class TypedSource : public TableSource {
 public:
  int columnCount() const override { return 3; }
  int rowCount() const override { return 2; }
  std::string columnName(int c) const override {
    return std::array<const char*, 3>{"ID", "BORN", "MEMO"}[static_cast<std::size_t>(c)];
  }
  ExportValue value(int r, int c) const override {
    using K = ExportValue::Kind;
    // Each value is built as kind, text, then number.
    if (c == 0) return {K::Number, "", r == 0 ? 1.5 : -2};
    if (c == 1) return {K::Date, "", r == 0 ? 46006 : 46006.75};  // 15.12.2025 (18:00)
    if (r == 0) return {K::Null, "", 0};
    return {K::Text, "it's", 0};
  }
};

// Records of a CSV text: ';' between fields, CR LF after records, quotes doubled inside
// quoted fields.
Rows readCsv(std::string_view s, char sep = ';') {
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one quote character.
      if (ch == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        field += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == sep) {
      row.push_back(std::move(field));
      field.clear();
    } else if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      field += ch;
    }
  }
  // Text after the last line break is not returned, so every record must end with one.
  return rows;
}

std::string golden(const std::string& name) {
  return std::string(KVORAN_TEST_DATA) + "/export/" + name;
}

// Every format except the binary workbook is rendered with a header, footer and title, then
// compared byte for byte with grid plus the format's extension.
TEST(TableExport, GoldenFiles) {
  const StringGrid g = fixtureGrid();
  const GridTableSource source(g);
  for (const auto& info : kExportFormats) {
    if (info.format == ExportFormat::Xlsx) continue;
    ExportOptions o;
    o.format = info.format;
    o.header = {"Report " + kCyrillic};
    o.footer = {"End"};
    o.title = "Grid";
    const std::string bytes = renderExport(source, o);
    const std::string file = golden(std::string("grid") + std::string(info.extension));
    // With the variable set, the golden file is rewritten from the current output, so the
    // comparison always passes on that run.
    if (std::getenv("KVORAN_WRITE_GOLDEN")) writeFileBytes(file, bytes);
    EXPECT_EQ(readFileBytes(file), bytes) << info.name;
  }
}

TEST(TableExport, CsvReadsBackExactly) {
  const StringGrid g = fixtureGrid();
  ExportOptions o;
  // The header contains the separator, so it must come back quoted as one field.
  o.header = {"head;er"};
  const Rows rows = readCsv(renderExport(GridTableSource(g), o));
  // One header line, the caption row and three records.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], std::vector<std::string>{"head;er"});
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Name", "Note", "Date"}));
  EXPECT_EQ(Rows(rows.begin() + 2, rows.end()), gridRecords(g));

  o.utf8 = true;
  o.header.clear();
  const Rows utf8 = readCsv(renderExport(GridTableSource(g), o));
  // With the header gone, row 2 is the second record, whose Note is the Cyrillic text, now written
  // as UTF-8.
  EXPECT_EQ(utf8[2][1], cp1251::toUtf8(kCyrillic));
}

// Without the caption row: numbers are written in short form, a whole date shows no time, 0.75 of
// a day is 18:00:00, and NULL is empty.
TEST(TableExport, TypedValuesAsText) {
  ExportOptions o;
  o.captionRow = false;
  const Rows rows = readCsv(renderExport(TypedSource(), o));
  EXPECT_EQ(rows, (Rows{{"1.5", "15.12.2025", ""}, {"-2", "15.12.2025 18:00:00", "it's"}}));
  // The SQL writer puts one INSERT per record: numbers bare, dates quoted, NULL as a keyword, the
  // apostrophe doubled, a CR LF after each statement, and EXPORT_TABLE as the table name when none
  // is set.
  o.format = ExportFormat::Sql;
  EXPECT_EQ(renderExport(TypedSource(), o),
            "INSERT INTO \"EXPORT_TABLE\" (\"ID\", \"BORN\", \"MEMO\") VALUES (1.5, '15.12.2025', "
            "NULL);\r\n"
            "INSERT INTO \"EXPORT_TABLE\" (\"ID\", \"BORN\", \"MEMO\") VALUES (-2, '15.12.2025 "
            "18:00:00', 'it''s');\r\n");
}

TEST(TableExport, XmlParsesBackEqual) {
  const StringGrid g = fixtureGrid();
  test::TempDir dir;
  ExportOptions o;
  o.format = ExportFormat::Xml;
  ASSERT_EQ(writeExport(GridTableSource(g), o, dir / "t.xml"), std::nullopt);
  QFile f(QString::fromStdString(dir / "t.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  Rows rows;
  std::vector<std::string> names;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"row") rows.emplace_back();
    if (xml.isStartElement() && xml.name() == u"column")
      names.push_back(cp1251::fromUtf8(xml.readElementText().toStdString()));
    if (xml.isStartElement() && xml.name() == u"field")
      rows.back().push_back(cp1251::fromUtf8(xml.readElementText().toStdString()));
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Note", "Date"}));
  EXPECT_EQ(rows, gridRecords(g));
}

TEST(TableExport, SqlRunsInSqliteAndReadsBackEqual) {
  const StringGrid g = fixtureGrid();
  ExportOptions o;
  o.format = ExportFormat::Sql;
  // The quote inside the name is doubled when quoted, giving "T""1", the name CREATE TABLE uses
  // below.
  o.tableName = "T\"1";
  o.utf8 = true;  // SQLite keeps text as UTF-8
  o.header = {"made by a test"};
  const std::string sql = renderExport(GridTableSource(g), o);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  char* error = nullptr;
  // The export writes only INSERT statements, so the test creates the table first.
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE \"T\"\"1\" (Name, Note, Date)", nullptr, nullptr, &error),
      SQLITE_OK);
  // Success also shows that the header line is something SQLite accepts.
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  Rows rows;
  sqlite3_stmt* st = nullptr;
  // Ordering by rowid returns the records in the order they were inserted.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM \"T\"\"1\" ORDER BY rowid", -1, &st, nullptr),
            SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto& row = rows.emplace_back();
    for (int c = 0; c < 3; ++c)
      row.push_back(cp1251::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(rows, gridRecords(g));
}

TEST(TableExport, FilesAreReplacedWholeAndErrorsReported) {
  test::TempDir dir;
  const StringGrid g = fixtureGrid();
  // The old contents are longer, so a file that still held some of them afterwards would not match
  // the new output.
  const std::string file =
      dir.file("t.csv", "old contents that are longer than the new ones........");
  ASSERT_EQ(writeExport(GridTableSource(g), {}, file), std::nullopt);
  EXPECT_EQ(readFileBytes(file), renderExport(GridTableSource(g), {}));
  // A folder that does not exist yields an error text for both text and workbook output.
  EXPECT_TRUE(writeExport(GridTableSource(g), {}, dir / "no/dir/t.csv").has_value());
  ExportOptions x;
  x.format = ExportFormat::Xlsx;
  EXPECT_TRUE(writeExport(GridTableSource(g), x, dir / "no/dir/t.xlsx").has_value());
  // Only t.csv may remain in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.dir()), {}), 1)
      << "no temporary file is left";
}

// Runs a command, its exit code.
int run(const std::string& command) {
  // -1 when the command did not exit normally, such as on a signal.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TableExport, LibreOfficeReadsTheWorkbook) {
  test::TempDir dir;
  const StringGrid g = fixtureGrid();
  ExportOptions o;
  o.format = ExportFormat::Xlsx;
  o.header = {"Top"};
  o.title = "Grid";
  ASSERT_EQ(writeExport(GridTableSource(g), o, dir / "grid.xlsx"), std::nullopt);
  o.header.clear();
  ASSERT_EQ(writeExport(TypedSource(), o, dir / "typed.xlsx"), std::nullopt);
  // timeout stops the converter after 300 seconds and kills it 10 seconds later. The profile
  // inside the temporary folder keeps the run apart from any user's own profile. Output and log go
  // to out and soffice.log.
  const std::string command =
      "cd '" + dir.dir() + "' && timeout -k 10 300 soffice --headless --norestore " +
      "'-env:UserInstallation=file://" + dir.dir() + "profile' --convert-to " +
      "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' " +
      "--outdir out grid.xlsx typed.xlsx > soffice.log 2>&1";
  ASSERT_EQ(run(command), 0) << readFileBytes(dir / "soffice.log").value_or("");
  // The output file is named after the book and the sheet's title, Grid.
  const auto gridCsv = readFileBytes(dir / "out/grid-Grid.csv");
  ASSERT_TRUE(gridCsv) << readFileBytes(dir / "soffice.log").value_or("");
  // The converted file is UTF-8; turning it into CP1251 allows comparison with the grid's text.
  Rows rows = readCsv(cp1251::fromUtf8(*gridCsv), ',');
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], "Top");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Name", "Note", "Date"}));
  // Each sheet is its own file (the last filter token). A cell's CR LF comes back as the workbook's
  // line break.
  Rows expected = gridRecords(g);
  // Record index 1 is the second record, the one whose first cell holds a line break.
  expected[1][0] = "line1\nline2";
  EXPECT_EQ(Rows(rows.begin() + 2, rows.end()), expected);

  const auto typedCsv = readFileBytes(dir / "out/typed-Grid.csv");
  ASSERT_TRUE(typedCsv);
  // This file is all ASCII, so it is read as it is; the caption row is on by default, so the
  // column names come first.
  EXPECT_EQ(readCsv(*typedCsv, ','), (Rows{{"ID", "BORN", "MEMO"},
                                           {"1.5", "15.12.2025", ""},
                                           {"-2", "15.12.2025 18:00:00", "it's"}}));
}

}  // namespace
}  // namespace kv::lib
