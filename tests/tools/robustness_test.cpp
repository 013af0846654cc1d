// Hostile and careless scripts run end to end through scriptrun: runaway recursion inside
// expressions, sizes past the cap and memory running out end in a script error, never in a
// crashed process, in every language and whatever stack or memory the process was given.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/files/ini_file.h"
#include "tests/support/run_command.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

using Result = kv::test::CommandResult;

// Runs scriptrun in data/robust after the shell command `limits` (ulimit settings).
Result scriptrun(const std::string& limits, const std::string& args) {
  const std::string command = "cd '" + std::string(KVORAN_TEST_DATA) + "/robust' && " +
                              (limits.empty() ? "" : limits + " && ") + "'" + KVORAN_SCRIPTRUN +
                              "' " + args + " 2>&1";
  return kv::test::runCommand(command);
}

struct Case {
  const char* name;
  const char* limits;
  const char* args;
  int exitCode;
  const char* out;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Robustness : public ::testing::TestWithParam<Case> {};

TEST_P(Robustness, EndsInTheScriptError) {
  const Case& c = GetParam();
  const Result r = scriptrun(c.limits, c.args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
  EXPECT_EQ(r.out, c.out);
}

// Each level of the recursion is a call inside sixteen nested calls: far more native stack
// per level than the script-level depth limit counts.
INSTANTIATE_TEST_SUITE_P(
    NativeStack, Robustness,
    ::testing::Values(
        Case{"Pascal", "", "deep.pas", 2, "exception: Stack overflow\n"},
        Case{"CppScript", "", "--lang C++Script deep.cpp", 2, "exception: Stack overflow\n"},
        Case{"JScript", "", "--lang JScript deep.js", 2, "exception: Stack overflow\n"},
        Case{"BasicScript", "", "--lang BasicScript deep.vb", 2, "exception: Stack overflow\n"},
        // The guard reads the thread's real bounds: a small stack ends in the same error.
        Case{"PascalOnASmallStack", "ulimit -s 2048", "deep.pas", 2, "exception: Stack overflow\n"},
        Case{"JScriptOnASmallStack", "ulimit -s 2048", "--lang JScript deep.js", 2,
             "exception: Stack overflow\n"},
        // The main thread's larger stack leaves room for deep recursion that ends.
        Case{"DeepButSound", "", "--var r sound.pas", 0, "r=900\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Sizes, Robustness,
                         ::testing::Values(Case{"SetLengthPastTheCap", "", "setlength.pas", 2,
                                                "exception: Out of memory\n"},
                                           Case{"ArrayBoundsPastTheCap", "", "bounds.pas", 2,
                                                "exception: Error creating variant array\n"},
                                           Case{"TheScriptCatchesTheRefusal", "",
                                                "--var r caught.pas", 0, "r=caught 3\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Conversions, Robustness,
    ::testing::Values(Case{"FloatPastTheRange", "", "--eval \"StrToFloat('1e999')\"", 2,
                           "exception: '1e999' is not a valid floating point value\n"},
                      Case{"DatePastTheCalendar", "", "--eval 'DateToStr(1e300)'", 2,
                           "exception: '1E300' is not a valid date and time\n"},
                      Case{"DateBeforeTheCalendar", "", "--eval 'DateToStr(-693594)'", 2,
                           "exception: '-693594' is not a valid date and time\n"},
                      Case{"TheCalendarsLastDay", "", "--eval 'DateToStr(2958465.5)'", 0,
                           "31.12.9999\n"},
                      Case{"FileNameWithNul", "",
                           "--app --eval \"FileExists('/etc/passwd' + #0 + 'zz')\"", 0, "False\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An else-if chain is no nesting: a thousand branches compile and run in every language.
TEST(ElseIfChains, AThousandBranchesRunInEveryLanguage) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "kv_chain_XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir(tmpl);
  constexpr int kBranches = 1000;
  std::string pas = "var x, r: Integer;\nbegin\n  x := 999;\n  ";
  std::string cpp = "int x, r;\n{\n  x = 999;\n  ";
  std::string js = "var x, r;\nx = 999;\n";
  std::string vb = "Dim x, r\nx = 999\nIf x = 0 Then\n  r = 0\n";
  for (int i = 0; i < kBranches; ++i) {
    const std::string n = std::to_string(i);
    pas += (i ? "\n  else " : "") + ("if x = " + n + " then r := " + n);
    cpp += (i ? "\n  else " : "") + ("if (x == " + n + ") r = " + n + ";");
    js += (i ? "else " : "") + ("if (x == " + n + ") r = " + n + ";\n");
    if (i) vb += "ElseIf x = " + n + " Then\n  r = " + n + "\n";
  }
  const std::pair<const char*, std::string> files[] = {
      {"chain.pas", pas + ";\nend.\n"},
      {"chain.cpp", cpp + "\n}\n"},
      {"chain.js", js},
      {"chain.vb", vb + "End If\n"},
  };
  const char* languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
  for (int k = 0; k < 4; ++k) {
    const std::string path = (dir / files[k].first).string();
    std::ofstream(path) << files[k].second;
    const Result r =
        scriptrun("", std::string("--lang ") + languages[k] + " --var r '" + path + "'");
    EXPECT_EQ(r.out, "r=999\n") << languages[k];
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The sanitizers' allocator reserves more address space than any such limit allows.
TEST(RobustnessUnderAMemoryLimit, AllocationFailureIsOutOfMemory) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  const Result r = scriptrun("ulimit -v 150000", "fill.pas");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_EQ(r.out, "exception: Out of memory\n");
}

// Two processes write 1,000 keys each to one INI file at the same time; the lock on the file's
// companion keeps every read-modify-write whole, so no key of either is lost.
TEST(IniFileOfTwoProcesses, KeepsEveryKeyOfBoth) {
  namespace fs = std::filesystem;
  // Memory-backed when the machine has it: each write syncs the file.
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "kv_ini_XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir(tmpl);
  const std::string ini = (dir / "shared.ini").string();
  for (const char* writer : {"A", "B"}) {
    std::ofstream(dir / (std::string(writer) + ".pas"))
        << "var i: Integer;\nbegin\n  for i := 1 to 1000 do\n    PutToINI_StringParamW('" << ini
        << "', 'KEYS', '" << writer << "' + IntToStr(i), IntToStr(i));\nend.\n";
  }
  const std::string run = "'" + std::string(KVORAN_SCRIPTRUN) + "' --app '" + dir.string();
  const std::string both = "(" + run + "/A.pas' & " + run + "/B.pas' & wait) 2>&1";
  EXPECT_EQ(std::system(both.c_str()), 0);

  kv::lib::IniFile file;
  ASSERT_TRUE(file.load(ini));
  int found = 0;
  for (const char* writer : {"A", "B"})
    for (int i = 1; i <= 1000; ++i)
      found += file.read("KEYS", writer + std::to_string(i)) == std::to_string(i);
  EXPECT_EQ(found, 2000);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
