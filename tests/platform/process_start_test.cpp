#include "platform/process_start.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_io.h"

namespace kv::sys {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope (nullptr unsets it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A scratch directory with a recording program: it writes its arguments, one a line, and its
// working directory to "args.txt" beside itself, then exits with the code in "exit.txt".
class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kv_start_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    recorder_ = (dir_ / "recorder").string();
    writeScript(recorder_,
                "#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "{ pwd; printf '%s\\n' \"$@\"; } > \"$d/args.tmp\" && mv \"$d/args.tmp\" "
                "\"$d/args.txt\"\n"
                "[ -f \"$d/sleep.txt\" ] && sleep \"$(cat \"$d/sleep.txt\")\"\n"
                "exit \"$(cat \"$d/exit.txt\" 2>/dev/null || echo 0)\"\n");
    previousOpener_ = opener();
    setOpener({recorder_});
    // The machine may be loaded: the opener's verdict is waited for; the rule of a second is
    // tested on its own.
    setOpenerGrace(std::chrono::seconds(30));
  }
  void TearDown() override {
    setOpenerGrace(std::chrono::seconds(1));
    setOpener(previousOpener_);
    fs::remove_all(dir_);
  }

  static void writeScript(const std::string& path, const std::string& text) {
    ASSERT_TRUE(writeFileBytes(path, text));
    ::chmod(path.c_str(), 0755);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The recorder's lines (its working directory first) once it has run; nullopt after 30 s.
  std::optional<std::vector<std::string>> recorded() const {
    for (int i = 0; i < 3000; ++i) {
      if (auto text = readFileBytes(path("args.txt"))) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t nl; (nl = text->find('\n', start)) != std::string::npos; start = nl + 1)
          lines.push_back(text->substr(start, nl - start));
        return lines;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  fs::path dir_;
  std::string recorder_;
  std::vector<std::string> previousOpener_;
};

TEST(UrlScheme, TwoOrMoreLettersThenAColon) {
  EXPECT_TRUE(hasUrlScheme("http://x"));
  EXPECT_TRUE(hasUrlScheme("mailto:a@b"));
  EXPECT_TRUE(hasUrlScheme("svn+ssh://h/r"));
  EXPECT_FALSE(hasUrlScheme("C:\\doc.txt"));
  EXPECT_FALSE(hasUrlScheme("/tmp/a:b"));
  EXPECT_FALSE(hasUrlScheme("doc.txt"));
  EXPECT_FALSE(hasUrlScheme("ab"));
  EXPECT_FALSE(hasUrlScheme(""));
}

TEST(SplitCommand, QuotesGroupAndNothingIsInterpreted) {
  EXPECT_EQ(splitCommand("; touch X"), (std::vector<std::string>{";", "touch", "X"}));
  EXPECT_EQ(splitCommand("-a \"b c\" $(id) 'q'"),
            (std::vector<std::string>{"-a", "b c", "$(id)", "'q'"}));
  EXPECT_TRUE(splitCommand("   ").empty());
}

TEST_F(Programs, ArgumentsArriveAsGivenAndNoShellSeesThem) {
  const std::string marker = path("X");
  ASSERT_EQ(startExecutable(recorder_, "-n \"a b\" ; touch " + marker + " $(touch " + marker +
                                           ") `touch " + marker + "`"),
            kStarted);
  const auto lines = recorded();
  ASSERT_TRUE(lines);
  const std::vector<std::string> expected = {dir_.string(), "-n",        "a b",     ";",
                                             "touch",       marker,      "$(touch", marker + ")",
                                             "`touch",      marker + "`"};
  EXPECT_EQ(*lines, expected);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(Programs, ANameWithShellCharactersIsOnlyAName) {
  const std::string searchPath = dir_.string() + ":/usr/bin:/bin";
  const ScopedEnv env("PATH", searchPath.c_str());
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(startExecutable("a;touch X", ""), kFileNotFound);
  EXPECT_EQ(startExecutable("recorder;touch X", ""), kFileNotFound);
  EXPECT_EQ(startExecutable("$(touch X)", ""), kFileNotFound);
  fs::current_path(previous);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(path("X")));
  EXPECT_FALSE(fs::exists(previous / "X"));
}

TEST_F(Programs, BareNamesComeFromPathAndBackslashesAreSeparators) {
  {
    const std::string searchPath = dir_.string() + ":/usr/bin:/bin";
    const ScopedEnv env("PATH", searchPath.c_str());
    ASSERT_EQ(startExecutable("recorder", "x"), kStarted);
    ASSERT_TRUE(recorded());
    EXPECT_EQ(recorded()->back(), "x");
  }
  fs::remove(path("args.txt"));
  std::string windowsStyle = recorder_;
  for (char& c : windowsStyle)
    if (c == '/') c = '\\';
  ASSERT_EQ(startExecutable(windowsStyle, "y"), kStarted);
  ASSERT_TRUE(recorded());
  EXPECT_EQ(recorded()->back(), "y");
}

TEST_F(Programs, MissingProgramsAndDirectoriesHaveTheirCodes) {
  EXPECT_EQ(startExecutable(path("nothing"), ""), kFileNotFound);
  EXPECT_EQ(startExecutable(path("no/dir/prog"), ""), kPathNotFound);
  EXPECT_EQ(startExecutable("", ""), kFileNotFound);
  EXPECT_EQ(startExecutable("kvoran-no-such-program-anywhere", ""), kFileNotFound);
}

TEST_F(Programs, AFileThatIsNotExecutableOpensAsADocument) {
  ASSERT_TRUE(writeFileBytes(path("notes.txt"), "text"));
  ASSERT_EQ(startExecutable(path("notes.txt"), "dropped params"), kStarted);
  const auto lines = recorded();
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 2u);
  EXPECT_EQ(lines->back(), path("notes.txt"));
}

TEST_F(Programs, DocumentsGoToTheOpenerByAbsolutePathAndUrlsAsTheyAre) {
  ASSERT_TRUE(writeFileBytes(path("-leading dash.txt"), "text"));
  ASSERT_EQ(openDocument(path("-leading dash.txt"), dir_.string()), kStarted);
  ASSERT_TRUE(recorded());
  EXPECT_EQ(*recorded(), (std::vector<std::string>{dir_.string(), path("-leading dash.txt")}));

  fs::remove(path("args.txt"));
  ASSERT_EQ(openDocument("https://example.invalid/a?b=$(x);c"), kStarted);
  ASSERT_TRUE(recorded());
  EXPECT_EQ(recorded()->back(), "https://example.invalid/a?b=$(x);c");
}

TEST_F(Programs, OpenerOutcomesBecomeCodes) {
  EXPECT_EQ(openDocument(path("missing.txt")), kFileNotFound);
  EXPECT_FALSE(fs::exists(path("args.txt"))) << "nothing starts for a missing document";
  ASSERT_TRUE(writeFileBytes(path("doc.txt"), "x"));
  struct Case {
    const char* exit;
    int code;
  };
  for (const Case& c : {Case{"0", kStarted}, Case{"2", kFileNotFound}, Case{"3", kNoAssociation},
                        Case{"4", kNoAssociation}}) {
    ASSERT_TRUE(writeFileBytes(path("exit.txt"), c.exit));
    EXPECT_EQ(openDocument(path("doc.txt")), c.code) << "exit " << c.exit;
  }
  // Still running when the grace ends: started.
  setOpenerGrace(std::chrono::seconds(1));
  ASSERT_TRUE(writeFileBytes(path("exit.txt"), "4"));
  ASSERT_TRUE(writeFileBytes(path("sleep.txt"), "3"));
  EXPECT_EQ(openDocument(path("doc.txt")), kStarted);
  setOpener({path("no-opener-here")});
  EXPECT_EQ(openDocument(path("doc.txt")), kNoAssociation);
}

// The real xdg-open, with a handler of the test's own in private XDG directories.
TEST_F(Programs, TheDesktopOpenerRunsTheHandlerOfTheDocumentsType) {
  setOpener({"xdg-open"});
  fs::create_directories(dir_ / "data" / "applications");
  fs::create_directories(dir_ / "config");
  ASSERT_TRUE(writeFileBytes(path("data/applications/kvoran-test.desktop"),
                             "[Desktop Entry]\nType=Application\nName=kvoran-test\nExec=" +
                                 recorder_ + " %f\nMimeType=text/plain;\n"));
  ASSERT_TRUE(writeFileBytes(path("config/mimeapps.list"),
                             "[Default Applications]\ntext/plain=kvoran-test.desktop\n"));
  ASSERT_TRUE(writeFileBytes(path("doc.txt"), "plain text\n"));
  const std::string dataDirs = path("data") + ":/usr/share";
  const ScopedEnv e1("XDG_DATA_HOME", path("data").c_str());
  const ScopedEnv e2("XDG_CONFIG_HOME", path("config").c_str());
  const ScopedEnv e3("XDG_DATA_DIRS", dataDirs.c_str());
  const ScopedEnv e4("XDG_CONFIG_DIRS", path("config").c_str());
  const ScopedEnv e5("XDG_CURRENT_DESKTOP", nullptr);
  const ScopedEnv e6("DESKTOP_SESSION", nullptr);
  const ScopedEnv e7("DISPLAY", ":919");
  const ScopedEnv e8("BROWSER", nullptr);
  ASSERT_EQ(openDocument(path("doc.txt")), kStarted);
  const auto lines = recorded();
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->back(), path("doc.txt"));
}

}  // namespace
}  // namespace kv::sys
