// The store against LibreOffice: workbooks it made read back, workbooks the store wrote open
// in it with the same values, and ".xls" through its converter.
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/date_serial.h"
#include "platform/sheets/files.h"
#include "platform/sheets/workbook.h"
#include "tests/platform/sheets/sheet_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kv::sheets {
namespace {

using kv::lib::test::TempDir;

const std::string kFixture = std::string(KVORAN_TEST_DATA) + "/fixture.fods";

// soffice converting files into dir/out; true when it ran.
bool office(const TempDir& dir, const std::string& filter, const std::vector<std::string>& files) {
  std::string command = "cd '" + dir.dir() + "' && timeout 300 soffice --headless --norestore " +
                        "'-env:UserInstallation=file://" + dir.dir() + "profile' --convert-to '" +
                        filter + "' --outdir out";
  for (const auto& f : files) command += " '" + f + "'";
  command += " > soffice.log 2>&1";
  return std::system(command.c_str()) == 0;
}

using Rows = std::vector<std::vector<std::string>>;

Rows readCsv(const std::string& text) {
  Rows rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

double day(int y, int m, int d) {
  return *kv::date::encodeDate(y, m, d);
}

// What the fixture holds, as read from the file LibreOffice made of it.
void expectFixture(const Workbook& book) {
  ASSERT_EQ(book.sheetCount(), 2);
  EXPECT_EQ(book.sheet(0).name(), "Данные");
  EXPECT_EQ(book.sheet(1).name(), "Second");
  const Sheet& s = book.sheet(0);
  EXPECT_EQ(s.value(1, 1), Value::ofText("Привет"));
  EXPECT_TRUE(s.format(1, 1).font.bold);
  EXPECT_EQ(s.value(1, 2), Value::ofNumber(42));
  EXPECT_EQ(s.formula(1, 3), "B1*2+0.5");
  EXPECT_EQ(s.value(1, 3), Value::ofNumber(84.5));
  EXPECT_EQ(s.value(1, 4), Value::ofDate(day(2024, 3, 1)));
  EXPECT_EQ(s.formula(1, 5), "A1&\", мир\"");
  EXPECT_EQ(s.value(1, 5), Value::ofText("Привет, мир"));
  EXPECT_EQ(s.value(2, 1), Value::ofNumber(-0.125));
  EXPECT_EQ(s.value(2, 2).number, 1);  // a truth value, as a number or as true
  EXPECT_EQ(s.formula(2, 3), "SUM(B1,A2)");
  EXPECT_EQ(s.value(2, 3), Value::ofNumber(41.875));
  ASSERT_EQ(s.value(2, 4).kind, Value::Kind::Date);
  EXPECT_NEAR(s.value(2, 4).number, day(1999, 12, 31) + 18.5 / 24, 1e-6);
  EXPECT_EQ(s.value(2, 5), Value::ofText("日本語 ✓"));
  EXPECT_EQ(s.usedRange(), (Range{1, 1, 2, 5}));
  EXPECT_EQ(book.sheet(1).value(3, 3), Value::ofNumber(85.5));
  EXPECT_EQ(book.sheet(1).formula(3, 3), "Данные!C1+1");
  std::map<std::string, std::string> names;
  for (const auto& n : book.names()) {
    std::string ref = n.refersTo;
    std::erase(ref, '\'');
    names[n.name] = ref;
  }
  EXPECT_EQ(names["Answer"], "Данные!$B$1");
  EXPECT_EQ(names["Block"], "Данные!$A$1:$C$2");
}

TEST(Office, XlsxMadeByLibreOfficeReadsBack) {
  TempDir dir;
  ASSERT_TRUE(office(dir, "xlsx", {kFixture})) << *TempDir::read(dir / "soffice.log");
  Workbook book;
  Status s = loadWorkbook(dir / "out/fixture.xlsx", book);
  ASSERT_TRUE(s) << s.message();
  expectFixture(book);
  EXPECT_TRUE(book.droppedParts().empty()) << book.droppedParts()[0];
}

TEST(Office, XlsMadeByLibreOfficeReadsBackThroughItsConverter) {
  TempDir dir;
  ASSERT_TRUE(office(dir, "xls:MS Excel 97", {kFixture})) << *TempDir::read(dir / "soffice.log");
  Workbook book;
  Status s = loadWorkbook(dir / "out/fixture.xls", book);
  ASSERT_TRUE(s) << s.message();
  expectFixture(book);
  EXPECT_EQ(book.sourcePath(), dir / "out/fixture.xls");
}

Workbook storeBook() {
  Workbook book;
  Sheet& s = *book.addSheet("Лист1");
  s.setValue(1, 1, Value::ofText("Привет"));
  s.setValue(1, 2, Value::ofNumber(3.25));
  s.setFormula(1, 3, "B1*2", Value::ofNumber(6.5));
  s.setValue(1, 4, Value::ofDate(day(2024, 3, 1)));
  s.setValue(2, 1, Value::ofText("日本語 ✓, \"quoted\""));
  s.setValue(2, 2, Value::ofBool(true));
  s.setFormula(2, 3, "A1&\"!\"", Value::ofText("Привет!"));
  s.setValue(2, 4, Value::ofNumber(-1e-3));
  s.setArrayFormula({1, 5, 2, 5}, "TRANSPOSE(B1:C1)", Value::ofNumber(3.25));
  s.setValue(2, 5, Value::ofNumber(6.5));
  s.editFormat(1, 1, [](Format& f) { f.font.bold = true; });
  s.setColumnWidth(1, 20);
  s.insertPictureData(4, 2, test::tinyPng(), "dot.png");
  book.addSheet("Итог")->setValue(2, 2, Value::ofNumber(10));
  return book;
}

TEST(Office, WorkbooksTheStoreWritesOpenInLibreOffice) {
  TempDir dir;
  Workbook book = storeBook();
  Status s = saveWorkbook(book, dir / "store.xlsx");
  ASSERT_TRUE(s) << s.message();
  s = saveWorkbook(book, dir / "copy.xls");
  ASSERT_TRUE(s) << s.message();
  // No XLSX bytes under the ".xls" name: BIFF8 lives in an OLE compound file.
  EXPECT_EQ(TempDir::read(dir / "copy.xls")->substr(0, 4), "\xD0\xCF\x11\xE0");
  ASSERT_TRUE(office(dir,
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                     {"store.xlsx", "copy.xls"}))
      << *TempDir::read(dir / "soffice.log");
  const Rows first = {{"Привет", "3.25", "6.5", "01.03.2024", "3.25"},
                      {"日本語 ✓, \"quoted\"", "TRUE", "Привет!", "-0.001", "6.5"}};
  const Rows second = {{"", ""}, {"", "10"}};
  // Sheet names in these file names are UTF-8, read as they are.
  auto csv = [&](const std::string& name) {
    auto bytes = kv::readFileBytes(dir / ("out/" + name));
    EXPECT_TRUE(bytes) << name << ": " << *TempDir::read(dir / "soffice.log");
    return readCsv(bytes.value_or(""));
  };
  EXPECT_EQ(csv("store-Лист1.csv"), first);
  EXPECT_EQ(csv("store-Итог.csv"), second);
  // LibreOffice's converter keeps a truth value in .xls as the number.
  Rows firstXls = first;
  firstXls[1][1] = "1";
  EXPECT_EQ(csv("copy-Лист1.csv"), firstXls);
  EXPECT_EQ(csv("copy-Итог.csv"), second);
  // The store reads its own .xls back through the converter.
  Workbook back;
  s = loadWorkbook(dir / "copy.xls", back);
  ASSERT_TRUE(s) << s.message();
  EXPECT_EQ(back.sheet(0).value(2, 1), Value::ofText("日本語 ✓, \"quoted\""));
  EXPECT_EQ(back.sheet(0).formula(1, 3), "B1*2");
  // The array formula went through both of LibreOffice's conversions as one.
  EXPECT_EQ(back.sheet(0).arrayFormulas(),
            (std::vector<ArrayFormula>{{{1, 5, 2, 5}, "TRANSPOSE(B1:C1)"}}));
  EXPECT_EQ(back.sheet(0).value(2, 5), Value::ofNumber(6.5));
}

// A stand-in converter: a script with the given body.
std::string fakeOffice(const TempDir& dir, const std::string& body) {
  return dir.file("fake-soffice", "#!/bin/sh\n" + body + "\n", 0755);
}

class ConverterGuard {
 public:
  explicit ConverterGuard(Converter c) : saved_(converter()) { setConverter(c); }
  ~ConverterGuard() { setConverter(saved_); }

 private:
  Converter saved_;
};

TEST(Office, WithoutLibreOfficeXlsIsAnErrorNamingIt) {
  TempDir dir;
  ConverterGuard guard({dir / "no-such-soffice", std::chrono::seconds(5)});
  EXPECT_FALSE(converterAvailable());
  dir.file("a.xls", "whatever");
  Workbook book;
  Status s = loadWorkbook(dir / "a.xls", book);
  EXPECT_EQ(s.fault(), Fault::NoConverter);
  EXPECT_NE(s.message().find("libreoffice-calc-nogui"), std::string::npos) << s.message();
  const std::string before = *TempDir::read(dir / "a.xls");
  EXPECT_EQ(saveWorkbook(storeBook(), dir / "a.xls").fault(), Fault::NoConverter);
  EXPECT_EQ(*TempDir::read(dir / "a.xls"), before);
  EXPECT_TRUE(saveWorkbook(storeBook(), dir / "a.xlsx"));  // XLSX needs no converter
}

TEST(Office, AConverterThatFailsOrHangsIsStopped) {
  TempDir dir;
  dir.file("old.xls", "old contents");
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"fails", "echo 'General Error' >&2; exit 1"},
      {"writes nothing", "exit 0"},
      // Its child stays behind too: the whole group is ended.
      {"hangs", "sleep 60 & sleep 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConverterGuard guard({fakeOffice(dir, c.body), std::chrono::milliseconds(500)});
    EXPECT_TRUE(converterAvailable());
    const auto start = std::chrono::steady_clock::now();
    Status s = saveWorkbook(storeBook(), dir / "old.xls");
    EXPECT_EQ(s.fault(), Fault::Converter) << s.message();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(*TempDir::read(dir / "old.xls"), "old contents");
    Workbook book;
    EXPECT_EQ(loadWorkbook(dir / "old.xls", book).fault(), Fault::Converter);
    EXPECT_EQ(book.sheetCount(), 0);
  }
  ConverterGuard guard(
      {fakeOffice(dir, "echo 'General Error' >&2; exit 1"), std::chrono::seconds(5)});
  Status s = saveWorkbook(storeBook(), dir / "old.xls");
  EXPECT_NE(s.message().find("General Error"), std::string::npos) << s.message();
}

// Whether a process group is gone: killed members may stay zombies for a moment until the
// process that inherited them reaps them.
bool groupGone(pid_t group) {
  for (int i = 0; i < 500; ++i) {
    if (::kill(-group, 0) == -1 && errno == ESRCH) return true;
    ::usleep(10000);
  }
  return false;
}

// A converter that hangs lets the application's events run while it is waited for, and a
// stop raised from them ends it with every process of its group; one that runs out of time is
// named in the message.
TEST(Office, AHangingConverterPumpsEventsAndAStopEndsItsGroup) {
  TempDir dir;
  dir.file("old.xls", "old contents");
  const std::string pidFile = dir / "pid";
  ConverterGuard guard({fakeOffice(dir, "echo $$ > '" + pidFile + "'; sleep 60 & sleep 60"),
                        std::chrono::seconds(60)});
  struct Stopped {};
  int pumped = 0;
  Workbook book;
  EXPECT_THROW(loadWorkbook(dir / "old.xls", book, {},
                            [&] {
                              if (++pumped == 30) throw Stopped{};
                              return true;
                            }),
               Stopped);
  EXPECT_EQ(pumped, 30);
  EXPECT_EQ(book.sheetCount(), 0);
  const auto pid = TempDir::read(pidFile);
  ASSERT_TRUE(pid);
  const pid_t group = std::stoi(*pid);
  // No converter or helper of its group is left running.
  EXPECT_TRUE(groupGone(group));

  // The user's stop: the pump answers false, the conversion ends as stopped.
  pumped = 0;
  Status stopped = loadWorkbook(dir / "old.xls", book, {}, [&] { return ++pumped < 20; });
  EXPECT_EQ(stopped.fault(), Fault::Stopped) << stopped.message();
  EXPECT_EQ(pumped, 20);
  EXPECT_TRUE(groupGone(std::stoi(*TempDir::read(pidFile))));

  ConverterGuard quick({fakeOffice(dir, "sleep 60"), std::chrono::milliseconds(300)});
  const Status s = saveWorkbook(storeBook(), dir / "old.xls", [] { return true; });
  EXPECT_EQ(s.fault(), Fault::Converter);
  EXPECT_NE(s.message().find("(" + converter().program + ")"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("no result within"), std::string::npos) << s.message();
  EXPECT_EQ(*TempDir::read(dir / "old.xls"), "old contents");
}

}  // namespace
}  // namespace kv::sheets
