// Workbooks that scripts write through the command-line runner's servers, opened by
// LibreOffice: the converter's CSV of each holds the values the script wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/cp1251.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using kv::lib::test::TempDir;

// Asks the shell to look soffice up on the PATH; `std::system` gives 0 only when `command -v`
// found it, and the lookup's output is discarded.
bool haveOffice() {
  return std::system("command -v soffice > /dev/null 2>&1") == 0;
}

// Reads the whole file as raw bytes through the stream buffer, so CR, LF and non-ASCII bytes come
// back unchanged; a file that could not be opened yields an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a script through the runner, then has LibreOffice convert both workbooks it wrote to CSV
// and compares them byte for byte; skipped where soffice is absent.
TEST(SpreadsheetOffice, ScriptWrittenWorkbooksOpenInLibreOfficeWithTheirValues) {
  if (!haveOffice()) GTEST_SKIP() << "LibreOffice absent: install libreoffice-calc-nogui";
  TempDir dir;
  const std::string book = dir / "book.xlsx", jet = dir / "jet.xlsx";
  // The script is converted from UTF-8 to code page 1251 before it is written, so the Cyrillic
  // literals reach the runner in that encoding. The 2×2 array holds i * 10 + j, so rows 3 and 4 of
  // the sheet must read 11,12 and 21,22.
  const std::string script = cp1251::fromUtf8(
      "var xl, sh, arr, cnn: Variant; i, j: Integer;\r\n"
      "begin\r\n"
      "  xl := Excel_Open(0, 1);\r\n"
      "  sh := Excel_GetList(xl, 1);\r\n"
      "  Excel_PutValue_to_Cell(sh, 1, 1, 1, 1, 'Имя');\r\n"
      "  Excel_PutValue_to_Cell(sh, 1, 2, 1, 1, 'Цена');\r\n"
      "  Excel_PutValue_to_Cell(sh, 2, 1, 0, 0, 'Чай');\r\n"
      "  Excel_PutValue_to_Cell(sh, 2, 2, 0, 0, '12.5');\r\n"
      "  arr := VarArrayCreate([1, 2, 1, 2], varVariant);\r\n"
      "  for i := 1 to 2 do for j := 1 to 2 do arr[i, j] := i * 10 + j;\r\n"
      "  Excel_PutCells_from_Variant(xl, 1, 3, 1, 4, 2, arr);\r\n"
      "  Excel_SaveFile(xl, '" +
      book +
      "');\r\n"
      "  xl.Quit;\r\n"
      "  cnn := JetOLEDB40_Create_to_Excel('" +
      jet +
      "', 'A,B', True);\r\n"
      "  JetOLEDB40_Insert_in_Excel(cnn, 1, 'A,B', '''x'',1');\r\n"
      "  JetOLEDB40_Insert_in_Excel(cnn, 1, '', '''y'',2');\r\n"
      "  JetOLEDB40_Close(cnn);\r\n"
      "end.\r\n");
  const std::string pas = dir.file("write.pas", script);
  // The runner's output and errors go to run.log, which the assertion prints when the exit code is
  // not 0.
  const std::string run =
      std::string(KVORAN_SCRIPTRUN) + " --app '" + pas + "' > '" + dir.dir() + "run.log' 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << slurp(dir / "run.log");

  // Both files in one converter run, UTF-8 CSV.
  const std::string convert = "cd '" + dir.dir() +
                              "' && timeout 300 soffice --headless --norestore "
                              "'-env:UserInstallation=file://" +
                              dir.dir() +
                              "profile' --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' "
                              "--outdir out '" +
                              book + "' '" + jet + "' > soffice.log 2>&1";
  // A profile directory inside the temporary directory keeps the conversion away from any user
  // profile, and `timeout 300` ends a hung converter after 300 seconds.
  ASSERT_EQ(std::system(convert.c_str()), 0) << slurp(dir / "soffice.log");
  // Texts come quoted, numbers bare: what the script typed as a number is a number.
  EXPECT_EQ(slurp(dir / "out/book.csv"),
            "\"Имя\",\"Цена\"\n"
            "\"Чай\",12.5\n"
            "11,12\n"
            "21,22\n");
  // The first row is the field list given to the create call; the second insert passes an empty
  // field list and still fills columns A and B.
  EXPECT_EQ(slurp(dir / "out/jet.csv"), "\"A\",\"B\"\n\"x\",1\n\"y\",2\n");
}

}  // namespace
}  // namespace kv::app
