// The message-window functions as scripts call them, on the window's line model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch/message_window.h"
#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"
#include "library/base/message_pump.h"
#include "platform/file_io.h"

namespace kv::app {
namespace {

using engine::Variant;
using Lines = std::vector<std::string>;

// A window that starts hidden and records the show requests.
class RecordingObserver : public MessageWindow::Observer {
 public:
  // Tests set isShown to false before a call to see whether the call asks for the window to be
  // shown.
  bool shown() const override { return isShown; }
  // The window counts as shown after the first request, so a call can ask at most once while it
  // stays shown.
  void show() override {
    ++shows;
    isShown = true;
  }
  // Collects the lines the window reports as appended.
  void appended(std::string_view line) override { appendedLines.emplace_back(line); }
  // Starts true, so no show request is counted unless a test hides the window first.
  bool isShown = true;
  int shows = 0;
  Lines appendedLines;
};

class MessageFunctions : public ::testing::Test {
 protected:
  // One engine scope serves the suite, made after the format settings are fixed and deleted at
  // teardown.
  static void SetUpTestSuite() {
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine_ = new engine::EngineScope();
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  // Links the observer to the window and the window to the host's dispatcher. The message pump is
  // replaced with a counter.
  MessageFunctions() {
    window_.setObserver(&observer_);
    host_.dispatcher().setMessageWindow(&window_);
    lib::setMessagePump([this] { ++pumps_; });
  }
  // The empty function clears the pump, so nothing calls into this finished fixture later.
  ~MessageFunctions() override { lib::setMessagePump({}); }

  // Runs "r := <expression>" in a Pascal script and answers r.
  Variant eval(std::string_view expression) {
    // Each evaluation resets the host, so every expression runs in a new one-statement script.
    host_.reset();
    host_.script().Lines.setText("var r: Variant;\nbegin\n  r := " + std::string(expression) +
                                 ";\nend.");
    EXPECT_TRUE(host_.script().Compile())
        << host_.script().ErrorMsg << " at " << host_.script().ErrorPos;
    host_.script().Execute();
    return host_.script().FindLocal("r")->GetValue();
  }
  // Answers the script error's text, or "(no error)" when the expression ran without raising.
  std::string evalError(std::string_view expression) {
    try {
      eval(expression);
    } catch (const engine::ScriptError& e) {
      return e.what();
    }
    return "(no error)";
  }
  // Sets the window to exactly these lines, with the selection empty at the start. It then forgets
  // appends made here, so only those from the script are seen.
  void fill(const Lines& lines) {
    window_.clear();
    for (const std::string& line : lines) window_.append(line);
    window_.select(0, 0);
    observer_.appendedLines.clear();
  }

  static engine::EngineScope* engine_;
  ScriptHost host_;
  MessageWindow window_;
  RecordingObserver observer_;
  int pumps_ = 0;
};
engine::EngineScope* MessageFunctions::engine_ = nullptr;

// One scripted call: the window's lines before and after, the call's result as text, the selected
// text, and the line the selection starts on.
struct Case {
  Lines before;
  std::string call;
  std::string result;  // as text
  Lines after;
  std::optional<std::string> selected;  // the selected text; none: the selection did not move
  int where = 0;                        // Message_WhereInWindow afterwards
};

// In the calls below, an extra argument 0 leaves the selection where it was; otherwise the
// affected line is selected.
TEST_F(MessageFunctions, LinesAndSelection) {
  const Case cases[] = {
      // Appending trims trailing blanks and selects the whole new line.
      {{}, "Message_AddToWindow('a  ')", "1", {"a"}, "a", 0},
      {{"a"}, "Message_AddToWindow('  b', 0)", "2", {"a", "  b"}, std::nullopt, 0},
      {{"a"}, "Msg_Writeln('bcd')", "2", {"a", "bcd"}, "bcd", 1},
      {{"a", "b"}, "Message_AddToWindow('  cd')", "3", {"a", "b", "  cd"}, "  cd", 2},
      // A text with line breaks is as many lines; the result counts them.
      {{"a"},
       "Message_AddToWindow('x' + #13#10 + 'y' + #13 + 'z' + #10 + 'w')",
       "5",
       {"a", "x", "y", "z", "w"},
       "w",
       4},
      {{"a"}, "Message_AddToWindow('')", "2", {"a", ""}, "", 1},
      // NUL bytes are kept.
      {{},
       "Message_AddToWindow('p' + #0 + 'q')",
       "1",
       {std::string("p\0q", 3)},
       std::string("p\0q", 3),
       0},
      // Insertion only before an existing line.
      {{}, "Message_InsertToWindow(0, 'x')", "-1", {}, std::nullopt, 0},
      {{"a", "b"}, "Message_InsertToWindow(0, 'x ')", "0", {"x", "a", "b"}, "x", 0},
      {{"a", "b"}, "Message_InsertToWindow(1, 'x', 0)", "1", {"a", "x", "b"}, std::nullopt, 0},
      {{"a", "b"}, "Message_InsertToWindow(2, 'x')", "-1", {"a", "b"}, std::nullopt, 0},
      {{"a", "b"}, "Message_InsertToWindow(1, 'x' + #10 + 'y')", "1", {"a", "x", "y", "b"}, "x", 1},
      // Deleting selects the line that now has the number.
      {{"a", "b", "c"}, "Message_DeleteFromWindow(1)", "b", {"a", "c"}, "c", 1},
      {{"a", "b", "c"}, "Message_DeleteFromWindow(0, 0)", "a", {"b", "c"}, std::nullopt, 0},
      {{"a", "b", "c"}, "Message_DeleteFromWindow(2)", "c", {"a", "b"}, std::nullopt, 0},
      {{"a", "b", "c"}, "Message_DeleteFromWindow(3)", "", {"a", "b", "c"}, std::nullopt, 0},
      // Deleting the selected last line leaves the selection at the end of the text.
      {{"a", "b", "cc"},
       "Message_GetFromWindow(2) + Message_DeleteFromWindow(2)",
       "cccc",
       {"a", "b"},
       "",
       1},
      {{"a", "b", "c"}, "Message_DeleteFromWindow(-1)", "", {"a", "b", "c"}, std::nullopt, 0},
      // Changing.
      {{"a", "b", "c"}, "Message_ChangeInWindow(5, 'y')", "", {"a", "b", "c"}, std::nullopt, 0},
      {{"a", "b", "c"}, "Message_ChangeInWindow(1, 'yy  ')", "b", {"a", "yy", "c"}, "yy", 1},
      {{"a", "b", "c"},
       "Message_ChangeInWindow(2, 'p' + #13#10 + 'q', 0)",
       "c",
       {"a", "b", "p", "q"},
       std::nullopt,
       0},
      // Reading and moving the selection.
      {{"a", "bb", "c"}, "Message_GetFromWindow(1)", "bb", {"a", "bb", "c"}, "bb", 1},
      {{"a", "bb", "c"}, "Message_GetFromWindow(1, 0)", "bb", {"a", "bb", "c"}, std::nullopt, 0},
      {{"a", "bb", "c"}, "Message_GetFromWindow(3)", "", {"a", "bb", "c"}, std::nullopt, 0},
      {{"a", "bb", "c"}, "Message_GoToInWindow(2)", "2", {"a", "bb", "c"}, "c", 2},
      {{"a", "bb", "c"}, "Message_GoToInWindow(-1)", "-1", {"a", "bb", "c"}, std::nullopt, 0},
      {{"a", "bb", "c"}, "Message_CountInWindow", "3", {"a", "bb", "c"}, std::nullopt, 0},
      {{}, "Message_CountInWindow", "0", {}, std::nullopt, 0},
      {{"a", "bb", "c"}, "Msg_ClearAll", "0", {}, std::nullopt, 0},
      {{"a", "bb", "c"}, "Message_DeleteAllFromWindow", "0", {}, std::nullopt, 0},
      {{"a"}, "Application_ProcessMessages", "0", {"a"}, std::nullopt, 0},
  };
  // Each case starts from its own lines and empty selection, so cases do not affect one another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    fill(c.before);
    EXPECT_EQ(eval(c.call).toString(), c.result);
    EXPECT_EQ(window_.lines(), c.after);
    // Without an expected selection, the selection must still start at 0, where fill put it.
    if (c.selected)
      EXPECT_EQ(window_.selectedText(), *c.selected);
    else
      EXPECT_EQ(window_.selStart(), 0);
    // The line of the selection start is checked both on the window model and through the script
    // function.
    EXPECT_EQ(window_.lineOf(window_.selStart()), c.where);
    EXPECT_EQ(eval("Message_WhereInWindow").toInt(), c.where);
  }
}

// Only appends are reported: the two lines from Msg_Writeln, not the inserted "z".
TEST_F(MessageFunctions, AppendedLinesAreReported) {
  fill({"a"});
  eval("Msg_Writeln('x' + #10 + 'y') + Message_InsertToWindow(0, 'z')");
  EXPECT_EQ(observer_.appendedLines, (Lines{"x", "y"}));
}

// Each listed call, including those with out-of-range lines or empty file names, shows a hidden
// window once and pumps messages once.
TEST_F(MessageFunctions, EachCallShowsTheHiddenWindowFirstAndPumpsOnce) {
  const char* const calls[] = {
      "Message_DeleteAllFromWindow",    "Msg_ClearAll",
      "Message_AddToWindow('a')",       "Msg_Writeln('a')",
      "Message_InsertToWindow(5, 'a')", "Message_DeleteFromWindow(5)",
      "Message_ChangeInWindow(5, 'a')", "Message_GetFromWindow(5)",
      "Message_GoToInWindow(5)",        "Message_CountInWindow",
      "Message_WhereInWindow",          "Message_Window_LoadFromFile('')",
      "Message_Window_SaveToFile('')",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    observer_.isShown = false;
    observer_.shows = 0;
    pumps_ = 0;
    eval(call);
    EXPECT_EQ(observer_.shows, 1);
    EXPECT_EQ(pumps_, 1);
  }
  observer_.isShown = false;
  observer_.shows = 0;
  pumps_ = 0;
  // Processing messages pumps without showing the window.
  eval("Application_ProcessMessages");
  EXPECT_EQ(observer_.shows, 0);
  EXPECT_EQ(pumps_, 1);
  // A shown window is not shown again.
  observer_.isShown = true;
  eval("Msg_Writeln('a')");
  EXPECT_EQ(observer_.shows, 0);
}

// With no window attached, processing messages still answers 0; the window functions raise
// "<name>: not available".
TEST_F(MessageFunctions, WithoutAWindowTheyAreNotAvailable) {
  host_.dispatcher().setMessageWindow(nullptr);
  EXPECT_EQ(eval("Application_ProcessMessages").toInt(), 0);
  EXPECT_EQ(evalError("Msg_Writeln('a')"), "Msg_Writeln: not available");
  EXPECT_EQ(evalError("Message_CountInWindow"), "Message_CountInWindow: not available");
  EXPECT_EQ(evalError("Message_Window_LoadFromFile('x')"),
            "Message_Window_LoadFromFile: not available");
}

// A scratch directory for the file functions.
class ScratchDir {
 public:
  // The directory name carries the process id and the current test's name, so concurrent runs and
  // tests get separate directories.
  ScratchDir()
      : dir_(std::filesystem::temp_directory_path() /
             ("kv_msgwin_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(dir_);
  }
  // Removes the directory with everything written into it.
  ~ScratchDir() { std::filesystem::remove_all(dir_); }
  std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
  // A script's string literal naming a file of the directory.
  std::string quoted(std::string_view name) const {
    // The path is converted from the OS form with fromOsPath and put in apostrophes as a script
    // literal.
    return "'" + kv::fromOsPath((dir_ / name).string()) + "'";
  }

 private:
  std::filesystem::path dir_;
};

// Lines are saved with CRLF after each one, and loading them back gives the same bytes.
TEST_F(MessageFunctions, SaveAndLoadKeepTheBytes) {
  const ScratchDir dir_;
  fill({"\xCF\xF0\xE8\xE2\xE5\xF2", "", std::string("a\0b", 3)});
  // The quoted name is rebuilt to begin "' ", so the file name gets a leading blank that the save
  // must trim.
  EXPECT_TRUE(eval("Message_Window_SaveToFile(' " + dir_.quoted("w.txt").substr(1) + ")").toBool());
  // 6 + 2, then 2, then 3 + 2 bytes: 15 in all, with CRLF after the last line too.
  EXPECT_EQ(kv::readFileBytes((dir_ / "w.txt").string()),
            std::string("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\na\0b\r\n", 15));
  fill({"old"});
  // A trailing tab on the name is also trimmed.
  EXPECT_TRUE(eval("Message_Window_LoadFromFile(" + dir_.quoted("w.txt") + " + #9)").toBool());
  EXPECT_EQ(window_.lines(), (Lines{"\xCF\xF0\xE8\xE2\xE5\xF2", "", std::string("a\0b", 3)}));

  // Any line end of the file.
  kv::writeFileBytes((dir_ / "ends.txt").string(), "1\r2\n3\r\n4");
  EXPECT_TRUE(eval("Message_Window_LoadFromFile(" + dir_.quoted("ends.txt") + ")").toBool());
  EXPECT_EQ(window_.lines(), (Lines{"1", "2", "3", "4"}));
  kv::writeFileBytes((dir_ / "empty.txt").string(), "");
  // An empty file loads as zero lines and still answers true.
  EXPECT_TRUE(eval("Message_Window_LoadFromFile(" + dir_.quoted("empty.txt") + ")").toBool());
  EXPECT_EQ(window_.count(), 0);
}

TEST_F(MessageFunctions, LoadAndSaveFailures) {
  const ScratchDir dir_;
  // An empty name changes nothing; a missing file or a directory empties the window.
  fill({"a"});
  // A name of blanks answers false and leaves the lines alone.
  EXPECT_FALSE(eval("Message_Window_LoadFromFile('  ')").toBool());
  EXPECT_EQ(window_.lines(), (Lines{"a"}));
  // A missing file answers false but has already emptied the window.
  EXPECT_FALSE(eval("Message_Window_LoadFromFile(" + dir_.quoted("missing.txt") + ")").toBool());
  EXPECT_EQ(window_.count(), 0);
  fill({"a"});
  std::filesystem::create_directory(dir_ / "sub");
  EXPECT_FALSE(eval("Message_Window_LoadFromFile(" + dir_.quoted("sub") + ")").toBool());
  EXPECT_EQ(window_.count(), 0);

  // Nothing is written for an empty name.
  fill({"a"});
  EXPECT_FALSE(eval("Message_Window_SaveToFile('')").toBool());
  // A write that fails raises.
  EXPECT_EQ(evalError("Message_Window_SaveToFile(" + dir_.quoted("sub") + ")"),
            "Cannot create file " + kv::fromOsPath((dir_ / "sub").string()));
  // A file that exists but cannot be read (also not by root).
  EXPECT_EQ(evalError("Message_Window_LoadFromFile('/proc/self/mem')"),
            "Cannot open file /proc/self/mem");
}

}  // namespace
}  // namespace kv::app
