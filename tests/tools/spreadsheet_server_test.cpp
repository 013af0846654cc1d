// The spreadsheet functions of a script run by scriptrun --app against the in-process
// servers, and the workbooks they write opened by LibreOffice: the values read back there.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_io.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::lib::test::TempDir;

std::string run(const std::string& command) {
  return kv::test::runCommand(command).out;
}

TEST(SpreadsheetServer, AScriptsWorkbooksReadBackInLibreOffice) {
  TempDir dir;
  const std::string script = std::string(KVORAN_TEST_DATA) + "/spreadsheet_server.pas";
  const std::string out =
      run("cd '" + dir.dir() + "' && '" + KVORAN_SCRIPTRUN + "' --app '" + script + "' 2>&1");
  EXPECT_EQ(out,
            "Лист1 Имя 12.5 007\n"
            "1\n"
            "4,1\n"
            "True\n"
            "True\n"
            "True\n"
            "True\n");

  // Both files in one converter run; UTF-8 text out (filter token 76).
  const std::string convert = "cd '" + dir.dir() +
                              "' && timeout -k 10 180 soffice --headless --norestore "
                              "'-env:UserInstallation=file://" +
                              dir.dir() +
                              "profile' --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                              "--outdir out cells.xlsx rows.xlsx > soffice.log 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0) << *TempDir::read(dir / "soffice.log");
  EXPECT_EQ(kv::readFileBytes(dir / "out/cells.csv"), "Имя\n12.5\n01.02.2024\n007\n");
  EXPECT_EQ(kv::readFileBytes(dir / "out/rows.csv"), "A,B\n1,a\n2,Б\n");
}

}  // namespace
