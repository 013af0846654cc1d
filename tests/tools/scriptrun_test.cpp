// scriptrun end to end: scripts of the four languages compile and run, expressions evaluate,
// and errors come out with message, position and file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace {

using Result = kv::test::CommandResult;

// Runs scriptrun in the data folder (used files are found from there).
Result scriptrun(const std::string& args) {
  const std::string command =
      std::string("cd '") + KVORAN_TEST_DATA + "' && '" + KVORAN_SCRIPTRUN + "' " + args + " 2>&1";
  return kv::test::runCommand(command);
}

struct Case {
  const char* args;
  int exitCode;
  const char* out;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.args;
}

class Scriptrun : public ::testing::TestWithParam<Case> {};

TEST_P(Scriptrun, PrintsTheExpectedOutput) {
  const Result r = scriptrun(GetParam().args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode);
  EXPECT_EQ(r.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Languages, Scriptrun,
                         ::testing::Values(
                             // Text is CP1251 in the file and UTF-8 on the terminal.
                             Case{"--var s --var i --var t sum.pas", 0,
                                  "s=10\ni=4\nt=S\xD1\x83\xD0\xBC\xD0\xBC\xD0\xB0\n"},
                             Case{"--lang C++Script --var s squares.cpp", 0, "s=14\n"},
                             Case{"--lang JScript --var s --var i twice.js", 0, "s=8\ni=3\n"},
                             Case{"--lang BasicScript --var s concat.vb", 0, "s=123\n"},
                             Case{"--var r directive.pas", 0, "r=42\n"},
                             Case{"show.pas", 0, "hi \xD0\xBC\xD0\xB8\xD1\x80\n"},
                             // A script and its used file saved as UTF-8 (the used file with
                             // the byte order mark), with Cyrillic names and text.
                             Case{"--var Итог utf8_show.pas", 0, "Готово 42\nИтог=42\n"},
                             Case{"--var nothing sum.pas", 0, "nothing=\n"}));

INSTANTIATE_TEST_SUITE_P(
    Errors, Scriptrun,
    ::testing::Values(
        Case{"divzero.pas", 2, "exception: Division by zero\n"},
        Case{"syntax.pas", 1, "error: Expression expected\nat: 3:8\nunit: \n"},
        Case{"uses_bad.pas", 1,
             "error: Undeclared identifier: 'Missing'\nat: 3:15\nunit: "
             "bad_unit.pas\n"},
        Case{"--lang Klingon sum.pas", 1, "error: Language 'Klingon' not found\nat: \nunit: \n"},
        Case{"missing.pas", 1, "error: Cannot open file missing.pas\nat: \nunit: \n"}));

INSTANTIATE_TEST_SUITE_P(
    Evaluate, Scriptrun,
    ::testing::Values(Case{"--eval '2 + 3 * 4'", 0, "14\n"}, Case{"--eval '7 / 2'", 0, "3.5\n"},
                      Case{"--eval \"'a' + 'b'\"", 0, "ab\n"},
                      Case{"--eval '1 +'", 0, "Expression expected\n"},
                      Case{"--eval '1 / 0'", 2, "exception: Floating point division by zero\n"}));

// A run that named no object ends without its teardown and one that left an object alive goes
// through it: both print everything they printed (a long text fills many output buffers) and
// keep their exit codes.
TEST(ScriptrunEnd, PrintsEverythingWithAndWithoutTheTeardown) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "kv_end_XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir(tmpl);
  const std::string loop = "  for i := 1 to 20000 do s := s + 'xxxxx';\n  ShowMessage(s);\n";
  std::ofstream(dir / "quick.pas") << "var i: Integer; s: string;\nbegin\n" << loop << "end.\n";
  std::ofstream(dir / "alive.pas") << "var i: Integer; s: string; l: TStringList;\nbegin\n"
                                   << "  l := TStringList.Create;\n"
                                   << loop << "end.\n";
  std::ofstream(dir / "failed.pas") << "var i: Integer; s: string; l: TStringList;\nbegin\n"
                                    << "  l := TStringList.Create;\n"
                                    << loop << "  i := i div 0;\nend.\n";
  const std::string printed = std::string(100000, 'x') + "\n";
  for (const char* name : {"quick.pas", "alive.pas"}) {
    const Result r = scriptrun("--app '" + (dir / name).string() + "'");
    EXPECT_EQ(r.exitCode, 0) << name;
    EXPECT_EQ(r.out, printed) << name;
  }
  const Result failed = scriptrun("--app '" + (dir / "failed.pas").string() + "'");
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.out, printed + "exception: Division by zero\n");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// With --app the viewers print what they would show and answer OK as they opened.
INSTANTIATE_TEST_SUITE_P(Viewers, Scriptrun,
                         ::testing::Values(Case{"--app grid_view.pas", 0,
                                                "form: TDlgView_StringGrid_0\n"
                                                "caption: Grid\n"
                                                "head: Prices\n"
                                                "count: \xD0\x9A\xD0\xBE\xD0\xBB-\xD0\xB2\xD0\xBE "
                                                "\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA= 4\n"
                                                "size: 3x4 current=1,1\n"
                                                "widths: 64 64 64\n"
                                                "| No | Name | Price |\n"
                                                "| 1 | item 111 | 2.5 |\n"
                                                "| 2 | item 222 | 7 |\n"
                                                "| 3 | item 333 | 7.5 |\n"
                                                "view: OK\n"
                                                "row=2 col=2 cell=item 333\n"
                                                "after clear=-1\n"}));
// The library's message boxes print their text.
INSTANTIATE_TEST_SUITE_P(Boxes, Scriptrun,
                         ::testing::Values(Case{
                             "--app --eval \"NET_OpenDialogConnect(1)\"", 0,
                             "\xD0\xA1\xD0\x95\xD0\xA2\xD0\x95\xD0\x92\xD0\x90\xD0\xAF "
                             "\xD0\x9E\xD0\xA8\xD0\x98\xD0\x91\xD0\x9A\xD0\x90 : "
                             "\xD0\xA1\xD0\x95\xD0\xA2\xD0\x95\xD0\x92\xD0\xAB\xD0\x95 "
                             "\xD1\x84\xD1\x83\xD0\xBD\xD0\xBA\xD1\x86\xD0\xB8\xD0\xB8 "
                             "\xD0\x9D\xD0\x95 "
                             "\xD0\xBF\xD0\xBE\xD0\xB4\xD0\xB4\xD0\xB5\xD1\x80\xD0\xB6\xD0\xB8"
                             "\xD0\xB2\xD0\xB0\xD1\x8E\xD1\x82\xD1\x81\xD1\x8F\nFalse\n"}));

// The message window prints the lines appended to it, one a line of the text appended; without
// the calculator's functions it is not there.
INSTANTIATE_TEST_SUITE_P(
    MessageWindow, Scriptrun,
    ::testing::Values(
        Case{"--app message_window.pas", 0, "one\ntwo\nthree\n\xD0\xBC\xD0\xB8\xD1\x80 4\n"},
        Case{"--app --eval \"Msg_Writeln('x') + Message_CountInWindow\"", 0, "x\n2\n"}));

// The backends of the calculator's functions load on first use: each call below goes through
// its module, and a run that calls none loads none of their libraries.
INSTANTIATE_TEST_SUITE_P(
    Modules, Scriptrun,
    ::testing::Values(Case{"--app --eval \"MD5('abc')\"", 0, "900150983CD24FB0D6963F7D28E17F72\n"},
                      Case{"--app --eval \"ColorToString(255)\"", 0, "clRed\n"},
                      Case{"--app --eval \"PlayWAVfromFile('/nonexistent/a.wav', 0)\"", 0,
                           "False\n"},
                      Case{"--app --eval \"Length(MD5('a') + ColorToString(0))\"", 0, "39\n"}));

// The samples that the README quotes run as it says, and the README quotes them as they are.
struct Sample {
  const char* file;
  const char* options;
  int exitCode;
  const char* out;
};

constexpr Sample kSamples[] = {
    {"first.pas", "", 0, "Sum of the squares of 1..10 = 385\n"},
    {"first.cpp", "", 0, "Sum of the squares of 1..10 = 385\n"},
    {"first.js", "", 0, "Sum of the squares of 1..10 = 385\n"},
    {"first.vb", "", 0, "Sum of the squares of 1..10 = 385\n"},
    {"calculator.pas", "--app", 0, "2026 in Roman numerals: MMXXVI\n10! = 3628800\n"},
    // Without --app the calculator's functions are unknown names.
    {"calculator.pas", "", 1, "error: Undeclared identifier: 'Msg_Writeln'\nat: 4:14\nunit: \n"},
};

std::string sourceFile(const std::string& relative) {
  std::ifstream in(std::string(KVORAN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Samples, RunAsTheReadmeSays) {
  for (const Sample& s : kSamples) {
    const Result r = scriptrun(std::string(s.options) + " '" + KVORAN_SOURCE_DIR +
                               "/tools/samples/" + s.file + "'");
    EXPECT_EQ(r.exitCode, s.exitCode) << s.file << " " << s.options;
    EXPECT_EQ(r.out, s.out) << s.file << " " << s.options;
  }
}

// True when a fenced block of the text holds the file from its first line to its last.
bool quotedWhole(const std::string& readme, const std::string& file) {
  const std::size_t at = readme.find("\n" + file + "```\n");
  if (at == std::string::npos || at == 0) return false;
  const std::size_t fence = readme.rfind('\n', at - 1) + 1;  // the line that opens the block
  return readme.compare(fence, 3, "```") == 0;
}

TEST(Samples, StandWholeInTheReadme) {
  const std::string readme = sourceFile("README.md");
  ASSERT_FALSE(readme.empty());
  for (const char* file : {"first.pas", "first.cpp", "first.js", "first.vb", "calculator.pas"}) {
    const std::string text = sourceFile(std::string("tools/samples/") + file);
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_TRUE(quotedWhole(readme, text)) << "README.md does not quote tools/samples/" << file;
  }
}

TEST(ScriptrunStart, LoadsNoBackendLibraryBeforeItIsUsed) {
#ifndef KVORAN_DEFERRED_BACKENDS
  GTEST_SKIP() << "this build links the backends into the runner";
#endif
  // The dynamic loader lists what the program needs at its start without running it.
  Result r;
  FILE* pipe = ::popen(
      ("LD_TRACE_LOADED_OBJECTS=1 '" + std::string(KVORAN_SCRIPTRUN) + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  ::pclose(pipe);
  ASSERT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  for (const char* library : {"libQt6", "libcurl", "libxcb", "libfluidsynth", "libsndfile",
                              "libasound", "libxlsxwriter", "libcrypto", "libsqlite3"})
    EXPECT_EQ(r.out.find(library), std::string::npos) << library << " in\n" << r.out;
}

}  // namespace
