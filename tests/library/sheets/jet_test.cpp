// Workbook files through the Jet provider against the recording stand-ins: the texts sent byte
// for byte, the order of calls while the workbook is built, and the application quit on every
// way out of the build.
#include "library/sheets/jet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/onec_standin.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using engine::Variant;
using kv::testing::CallLog;
using kv::testing::ExcelStandIn;
using kv::testing::logOf;

// gtest builds a fresh fixture for each test, so each test gets its own xl_ and temporary folder.
// log() is the call log xl_ records into, and clearing it limits the expectations that follow to
// later calls.
class Jet : public ::testing::Test {
 protected:
  CallLog& log() { return *xl_.log; }
  ExcelStandIn xl_;
  test::TempDir dir_;
};

TEST_F(Jet, TheStatementsAreSentByteForByte) {
  struct Case {
    int sheet;
    const char *names, *values, *prefix, *statement;
  };
  // Blank names and a blank prefix drop the column list and fall back to Sheet plus the number,
  // and the values are trimmed, so sheet 3 with " 'x' " gives "[Sheet3$] values ('x');". Names A,B
  // with prefix T give "[T1$] (A,B)  values", keeping both spaces.
  const Case cases[] = {
      {2, "", "1,'a'", "", "insert into [Sheet2$] values (1,'a');"},
      {1, "A,B", "1,2", "T", "insert into [T1$] (A,B)  values (1,2);"},
      {3, "  ", " 'x' ", " \t", "insert into [Sheet3$] values ('x');"},
  };
  Variant cnn(engine::CreateOleObject("ADODB.Connection"));
  for (const Case& c : cases) {
    // The log is cleared per case, so each case must produce exactly one Execute with a single
    // text argument marked by reference, and the last statement xl_ received must equal the built
    // text.
    log().clear();
    EXPECT_EQ(JetInsertStatement(c.sheet, c.names, c.values, c.prefix), c.statement);
    EXPECT_TRUE(JetOLEDB40_Insert_in_Excel(cnn, c.sheet, c.names, c.values, c.prefix));
    EXPECT_EQ(log(), logOf({"Execute 1 (8&)"}));
    EXPECT_EQ(xl_.statements.back(), c.statement);
  }
  log().clear();
  // Sheet 0 and an empty handle are both refused before anything reaches xl_, which the empty log
  // then confirms.
  EXPECT_FALSE(JetOLEDB40_Insert_in_Excel(cnn, 0, "", "1", ""));
  EXPECT_FALSE(JetOLEDB40_Insert_in_Excel(Variant(), 1, "", "1", ""));
  EXPECT_TRUE(log().empty());
}

TEST_F(Jet, CloseCallsCloseOnALinkedConnectionOnly) {
  // An empty handle counts as unlinked, so nothing is called and the result is false.
  EXPECT_FALSE(JetOLEDB40_Close(Variant()));
  Variant cnn(engine::CreateOleObject("ADODB.Connection"));
  EXPECT_TRUE(JetOLEDB40_Close(cnn));
  EXPECT_EQ(log(), logOf({"close 1 ()"}));
  EXPECT_EQ(xl_.closes, 1);
  EXPECT_TRUE(cnn.isDispatch()) << "the handle keeps its value";
}

TEST_F(Jet, AnExistingFileWithoutRewriteIsConnectedToWithoutStartingExcel) {
  // The file exists and the third argument keeps its default, so no application is created. The
  // only call is the connection's Open, with the path in double quotes in the provider string.
  const std::string fn = dir_.file("t.xls", "old");
  const Variant cnn = JetOLEDB40_Create_to_Excel(fn, "A,B");
  EXPECT_TRUE(cnn.isDispatch());
  EXPECT_EQ(xl_.created, 0);
  EXPECT_EQ(log(), logOf({"Open 1 (8)"}));
  EXPECT_EQ(xl_.connections,
            std::vector<std::string>{"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + fn +
                                     "\";Extended Properties=Excel 8.0;"});
  // No file, nothing to build with: an empty result, no error.
  EXPECT_TRUE(JetOLEDB40_Create_to_Excel(dir_ / "none.xls", "").isEmpty());
  EXPECT_EQ(xl_.created, 0);
}

TEST_F(Jet, TheBuildWritesTheHeaderRowNamesTheSheetSavesAndQuits) {
  const std::string fn = dir_.file("t.xls", "old");
  // Sheet 2, row 3, column 2, prefix T: the sheet is renamed prefix plus number, T2, and the words
  // start at B3, one column each. The blank middle word leaves D3 for C. The existing file is
  // rebuilt because the third argument is true, and it is then connected to.
  const Variant cnn = JetOLEDB40_Create_to_Excel(fn, "A, ,C", true, 2, 3, 2, "T", true);
  EXPECT_TRUE(cnn.isDispatch()) << "the file exists, so the connection is made";
  EXPECT_EQ(
      log(),
      logOf({// Excel_Open(visible, one workbook)
             "Visible 4 (11)", "Workbooks 1 ()", "Add 1 ()",
             // the sheet count, the sheet, its name
             "ActiveWorkBook 1 ()", "WorkSheets 1 ()", "Count 1 ()", "ActiveWorkBook 1 ()",
             "WorkSheets 1 ()", "Count 1 ()", "ActiveWorkBook 1 ()", "WorkSheets 2 (3)",
             "ActiveWorkbook 1 ()", "WorkSheets 2 (3)", "Name 1 ()", "Name 4 (8)",
             // the names A and C; the blank word keeps its column
             "Cells 2 (3,3)", "Value 4 (8)", "Cells 2 (3,3)", "Value 4 (8)", "DisplayAlerts 4 (11)",
             "ActiveWorkbook 1 ()", "SaveAs 1 (8)", "Quit 1 ()", "Open 1 (8)"}));
  EXPECT_TRUE(xl_.at("app.Visible").toBool());
  EXPECT_EQ(xl_.sheetNames[1], "T2");
  EXPECT_EQ(xl_.cell(2, 3, 2), "A");
  EXPECT_EQ(xl_.cell(2, 3, 3), "");
  EXPECT_EQ(xl_.cell(2, 3, 4), "C");
  EXPECT_EQ(xl_.savedAs, std::vector<std::string>{fn});
  EXPECT_EQ(xl_.quits, 1);

  // Two commas in a row give no empty word: A and C are neighbours.
  JetOLEDB40_Create_to_Excel(fn, "A,,C", true);
  EXPECT_EQ(xl_.cell(1, 1, 1), "A");
  EXPECT_EQ(xl_.cell(1, 1, 2), "C");
  EXPECT_EQ(xl_.sheetNames[0], "Sheet1");
  EXPECT_EQ(xl_.quits, 2);
}

TEST_F(Jet, TooFewSheetsWritesNothingQuitsAndGivesEmptyForANewFile) {
  // The new workbook has fewer than 5 sheets, so nothing is written or saved. The application is
  // still quit, and since no file was made, no connection follows.
  const Variant cnn = JetOLEDB40_Create_to_Excel(dir_ / "new.xls", "A", false, 5);
  EXPECT_TRUE(cnn.isEmpty());
  EXPECT_EQ(xl_.created, 1);
  EXPECT_EQ(xl_.quits, 1);
  EXPECT_TRUE(xl_.savedAs.empty());
  EXPECT_EQ(log().back(), "Quit 1 ()");
}

TEST_F(Jet, AFailingBuildStillQuitsAndItsErrorReachesTheCaller) {
  // Each member fails in turn. The error text names that member, and Quit still runs exactly once,
  // as the last call.
  for (const char* member : {"SaveAs", "Value", "Name"}) {
    xl_.failing = {member};
    const int quitsBefore = xl_.quits;
    std::string error;
    try {
      JetOLEDB40_Create_to_Excel(dir_ / "new.xls", "A,B");
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, std::string("OLE error 80020009: ") + member);
    EXPECT_EQ(xl_.quits, quitsBefore + 1) << member;
    EXPECT_EQ(log().back(), "Quit 1 ()") << member;
  }
  // A failing Quit itself is the error when nothing else failed.
  xl_.failing = {"Quit"};
  // The counter is reset so that the three earlier runs do not carry over.
  xl_.quits = 0;
  EXPECT_THROW(JetOLEDB40_Create_to_Excel(dir_ / "new.xls", "A"), std::exception);
}

TEST_F(Jet, InvalidNumbersOrAnUnwritableFolderSkipTheBuild) {
  const std::string fn = dir_ / "new.xls";
  // A zero sheet, row or column, or names made only of blanks, each give an empty result without a
  // build.
  for (auto args : std::initializer_list<std::tuple<int, int, int, const char*>>{
           {0, 1, 1, "A"}, {1, 0, 1, "A"}, {1, 1, 0, "A"}, {1, 1, 1, "  "}}) {
    const auto [sheet, row, col, names] = args;
    EXPECT_TRUE(JetOLEDB40_Create_to_Excel(fn, names, true, sheet, row, col).isEmpty());
  }
  const std::string locked = dir_.dir() + "locked";
  std::filesystem::create_directory(locked);
  // Read and enter only, so the folder cannot take a new file. The build is skipped before an
  // application is created or any call is made.
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_TRUE(JetOLEDB40_Create_to_Excel(locked + "/t.xls", "A").isEmpty());
  EXPECT_EQ(xl_.created, 0);
  EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace kv::lib
