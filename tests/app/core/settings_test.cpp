/*
 * Tests reading the start-up settings from an INI file and the helpers around them: clamping the
 * syntax index, choosing the start page, normalising the precision text, writing the ABOUT section
 * and writing a pair of mutually exclusive flags. Each test works in its own TempDir, so files
 * from one test never reach another. ReadStartSettings takes the file path and the window's
 * current bounds and returns a filled StartSettings. When there is no file, every field keeps its
 * default and the bounds are the ones passed in.
 */
#include "app/core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "library/files/ini_file.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using lib::test::TempDir;

TEST(StartSettings, MissingFileGivesTheDefaults) {
  TempDir dir;
  // These bounds come back unchanged as s.bounds because the file holds no Win_* keys.
  const WindowBounds current{10, 20, 434, 327};
  const StartSettings s = ReadStartSettings(dir / "Kvoran.ini", current);
  EXPECT_EQ(s.evalExprResLast, "");
  EXPECT_FALSE(s.leftJustifyRes);
  EXPECT_TRUE(s.clearEvalExpr);
  EXPECT_FALSE(s.toClipboardRes);
  EXPECT_EQ(s.syntax, 0);
  EXPECT_TRUE(s.listFilesVisible);
  EXPECT_EQ(s.fnScript, "");
  EXPECT_FALSE(s.yesMaximized);
  EXPECT_FALSE(s.yesRestore);
  EXPECT_FALSE(s.goToScripts);
  EXPECT_FALSE(s.goToLast);
  EXPECT_EQ(s.bounds, current);
  EXPECT_EQ(s.pageIndexLast, 0);
  EXPECT_FALSE(s.umYesClipboard);
  EXPECT_FALSE(s.umYesRound);
  // The default precision is the text "5", not a number.
  EXPECT_EQ(s.umResPrecis, "5");
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(TempDir::exists(dir / "Kvoran.ini"));
}

// The bytes this process has read from files so far (the kernel's count).
std::uint64_t bytesRead() {
  // Each line of /proc/self/io is a "key: value" pair. "rchar:" counts every byte this process
  // passed through read calls, including bytes served from the page cache. Reading this file adds
  // a little to the count itself.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  // Key and value are read in turn, and the loop stops at the first pair that fails to parse.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  // When the file is absent or has no rchar line, both measurements are 0 and their difference is
  // 0.
  return 0;
}

TEST(StartSettings, LargeValuesAreReadOnceNotOncePerKey) {
  TempDir dir;
  // 10 << 20 is 10,485,760 bytes. With two such values the file is about 20 MiB, so the bound of 3
  // * 2 * big (about 60 MiB) allows roughly three passes over it.
  const std::string big(10 << 20, 'v');
  const std::string ini = dir.file("Kvoran.ini", "[EVAL]\r\nEvalExprRes_Last=" + big +
                                                     "\r\n[SCRIPT]\r\nSyntax=2\r\n[UM]\r\n"
                                                     "UM_Res_Precis=" +
                                                     big + "\r\n");
  // Only the bytes read during ReadStartSettings are counted, because the measurement is taken
  // just before and just after the call.
  const std::uint64_t before = bytesRead();
  const StartSettings s = ReadStartSettings(ini, {});
  const std::uint64_t read = bytesRead() - before;
  // The whole 10 MiB value is kept, not cut short.
  EXPECT_EQ(s.evalExprResLast.size(), big.size());
  EXPECT_EQ(s.syntax, 2);
  // Twenty keys read over one reading of the 20 MB file, not twenty readings.
  EXPECT_LT(read, 3 * 2 * big.size()) << read;
}

// The keys use CRLF line ends. "  42  " must come back trimmed to "42", while the blank inside
// "/tmp/a b.pas" must survive.
TEST(StartSettings, StoredValuesAreRead) {
  TempDir dir;
  const std::string ini =
      dir.file("Kvoran.ini",
               "[EVAL]\r\n"
               "EvalExprRes_Last=  42  \r\n"
               "Yes_taLeftJustify_EvalExprRes=1\r\n"
               "YesClear_EvalExpr=0\r\n"
               "YesToClipboard_EvalExprRes=1\r\n"
               "[SCRIPT]\r\nSyntax=3\r\nListFiles_Visible=0\r\n"
               "fnScript=/tmp/a b.pas\r\n"
               "[START]\r\nYesMaximized=1\r\nYesRestore=1\r\n"
               "GoTo_Scripts=1\r\nGoTo_Last=1\r\n"
               "Win_Left=5\r\nWin_Top=6\r\nWin_Width=700\r\nWin_Height=500\r\n"
               "PageIndex_Last=2\r\n"
               "[UM]\r\nYesClipboard=1\r\nUM_YesRound=1\r\nUM_Res_Precis=7\r\n");
  // The passed bounds {0, 0, 1, 1} are replaced by the four Win_* keys.
  const StartSettings s = ReadStartSettings(ini, {0, 0, 1, 1});
  EXPECT_EQ(s.evalExprResLast, "42");
  EXPECT_TRUE(s.leftJustifyRes);
  EXPECT_FALSE(s.clearEvalExpr);
  EXPECT_TRUE(s.toClipboardRes);
  EXPECT_EQ(s.syntax, 3);
  EXPECT_FALSE(s.listFilesVisible);
  EXPECT_EQ(s.fnScript, "/tmp/a b.pas");
  EXPECT_TRUE(s.yesMaximized && s.yesRestore && s.goToScripts && s.goToLast);
  EXPECT_EQ(s.bounds, (WindowBounds{5, 6, 700, 500}));
  EXPECT_EQ(s.pageIndexLast, 2);
  EXPECT_TRUE(s.umYesClipboard && s.umYesRound);
  EXPECT_EQ(s.umResPrecis, "7");
}

// With 5 as the second argument, stored values 0 to 5 are kept and anything else gives 0. For
// example, 5 stays 5, while 6, 7 and -1 all become 0.
TEST(StartSettings, SyntaxIndexOutsideTheComboIsPascal) {
  struct Case {
    int stored, shown;
  };
  for (const Case c : {Case{7, 0}, Case{-1, 0}, Case{0, 0}, Case{5, 5}, Case{6, 0}, Case{2, 2}})
    EXPECT_EQ(ClampSyntaxIndex(c.stored, 5), c.shown) << c.stored;
}

// With 3 as the third argument, 3 is the highest page accepted. A stored 4 or -1 leaves the
// current page, and goToScripts alone gives page 1.
TEST(StartSettings, StartPage) {
  struct Case {
    bool goToLast, goToScripts;
    int pageIndexLast, current, expected;
  };
  const Case cases[] = {
      {false, false, 2, 0, 0},  // neither option: the page stays
      {true, false, 2, 0, 2},   // the last page
      {true, false, 0, 0, 0},   // a stored 0 keeps the page shown
      {true, false, 0, 1, 1},   // ... also page 1 after a command-line script
      {true, false, 4, 0, 0},   // beyond the last page
      {true, false, -1, 0, 0}, {false, true, 3, 0, 1},  // the script page
      {true, true, 3, 0, 3},  // the last page wins and clears the script page option
  };
  // Each case starts from a default StartSettings, so only these three fields differ between
  // cases.
  for (const Case& c : cases) {
    StartSettings s;
    s.goToLast = c.goToLast;
    s.goToScripts = c.goToScripts;
    s.pageIndexLast = c.pageIndexLast;
    EXPECT_EQ(StartPageIndex(s, c.current, 3), c.expected)
        << c.goToLast << c.goToScripts << c.pageIndexLast << c.current;
  }
}

// The text is trimmed before it is judged. " 7 " gives "7" and "2,5" is kept as written, while
// letters or an empty text give "5".
TEST(StartSettings, PrecisionFallsBackToFive) {
  EXPECT_EQ(PrecisionText(" 7 "), "7");
  EXPECT_EQ(PrecisionText("2,5"), "2,5");
  EXPECT_EQ(PrecisionText("abc"), "5");
  EXPECT_EQ(PrecisionText(""), "5");
}

TEST(AboutSection, WrittenInOrderWithAnEmptyStop) {
  TempDir dir;
  const std::string ini = dir / "Kvoran.ini";
  // The third argument is stored verbatim as DATE_START.
  WriteAboutSection(ini, dir.dir(), "15.12.2026 10:00:00");
  lib::IniFile file;
  ASSERT_TRUE(file.load(ini));
  EXPECT_EQ(file.read("ABOUT", "PRG"), "Calculator");
  EXPECT_EQ(file.read("ABOUT", "OS"), "Win-95/98/2000/XP");
  EXPECT_EQ(file.read("ABOUT", "Version"), "1.58  (19.05.2009)");
  EXPECT_EQ(file.read("ABOUT", "DIR"), dir.dir());
  EXPECT_EQ(file.read("ABOUT", "DATE_START"), "15.12.2026 10:00:00");
  EXPECT_EQ(file.read("ABOUT", "DATE_STOP"), "");
  // Key order is checked by position in the saved text. If a key is missing, find returns npos,
  // which is larger than any position, so the comparison with the key after it fails.
  const std::string text = file.text();
  EXPECT_LT(text.find("PRG="), text.find("Status="));
  EXPECT_LT(text.find("Status="), text.find("DIR="));
  EXPECT_LT(text.find("DIR="), text.find("DATE_START="));
  EXPECT_LT(text.find("DATE_START="), text.find("DATE_STOP="));
}

// Mode 0555 takes away write permission on the directory. The check then requires that not even a
// partial or temporary file is left in it.
TEST(AboutSection, ReadOnlyDirectoryWritesNothing) {
  TempDir dir;
  ::chmod(dir.dir().c_str(), 0555);
  // The path lies inside the read-only directory.
  WriteAboutSection(dir / "Kvoran.ini", dir.dir(), "now");
  EXPECT_EQ(dir.entries(), 0u);
}

// The first key named is set to true and the second to false. Here YesMaximized starts as 1 in the
// file.
TEST(ExclusivePair, WritesBothKeys) {
  TempDir dir;
  const std::string ini = dir.file("Kvoran.ini", "[START]\r\nYesMaximized=1\r\n");
  WriteExclusivePair(ini, ini::kYesRestore, ini::kYesMaximized);
  // Each default is the opposite of the expected value, so a key left unwritten fails the check.
  EXPECT_TRUE(lib::GetFromINI_BooleanParamDef(ini, "START", "YesRestore", false));
  EXPECT_FALSE(lib::GetFromINI_BooleanParamDef(ini, "START", "YesMaximized", true));
}

}  // namespace
}  // namespace kv::app
