// The script page without a display: the real engine and editor model, scripted file dialogs
// and a recording view, on a program directory of its own.
#include "app/core/script_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>

#include "app/core/ui_texts.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/values/errors.h"
#include "engine/stdlib/functions.h"
#include "library/files/file_dialogs.h"
#include "library/files/ini_file.h"
#include "platform/cp1251.h"
#include "platform/text_file.h"
#include "tests/app/test_environment.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using editor::TextPos;
using editor::TSyntaxType;
using lib::test::TempDir;

// Registers the shared engine environment for the whole test binary.
[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// File dialogs that answer from a queue and keep every request.
class ScriptedDialogs : public lib::FileDialogs {
 public:
  // Delegates to the filtered variant, so both kinds of request are recorded and take from the
  // same queue. Only the chosen name is returned.
  std::optional<std::string> selectFile(const lib::FileDialogRequest& r) override {
    auto chosen = selectFileWithFilter(r);
    return chosen ? std::optional<std::string>(chosen->fileName) : std::nullopt;
  }
  std::optional<lib::FileDialogResult> selectFileWithFilter(
      const lib::FileDialogRequest& r) override {
    requests.push_back(r);
    // An empty queue acts like a queued cancel.
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> selectFolder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> selectFolderWithCreate(const std::string&) override {
    return std::nullopt;
  }
  // Chooses name with filter index (0: the request's own).
  void choose(const std::string& name, int filterIndex = 0) {
    answers.push_back(lib::FileDialogResult{name, filterIndex});
  }
  void cancel() { answers.push_back(std::nullopt); }

  std::vector<lib::FileDialogRequest> requests;
  std::deque<std::optional<lib::FileDialogResult>> answers;
};

// Records every message, question, caption and running change. Each question gets one fixed
// answer. PumpMessages calls onPump, so a test can act while a script runs.
class RecordingView : public ScriptPageView {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  lib::Answer Ask(std::string_view text, lib::QuestionButtons) override {
    questions.emplace_back(text);
    return answer;
  }
  void SetWindowCaption(std::string_view c) override { windowCaption = c; }
  void SetScriptCaption(std::string_view c) override { scriptCaption = c; }
  void FocusEditor() override { ++focused; }
  void PumpMessages() override {
    if (onPump) onPump();
  }
  // Each entry is one change of the running state, so a complete run records true and then false.
  void RunningChanged(bool running) override { runs.push_back(running); }

  std::vector<std::string> messages, questions;
  lib::Answer answer = lib::Answer::Ok;
  std::string windowCaption, scriptCaption;
  int focused = 0;
  std::function<void()> onPump;
  std::vector<bool> runs;
};

class ScriptPageTest : public ::testing::Test {
 protected:
  // Points the program directory at the temp folder and installs the scripted dialogs. It fixes
  // the clock that templates print and collects every ShowMessage text. onShow lets a test react
  // from inside a run.
  void SetUp() override {
    ::setenv("KVORAN_PROGRAM_DIR", dir.dir().c_str(), 1);
    lib::setFileDialogs(&dialogs);
    page.nowText = [] { return std::string("15.12.2026 10:00:00"); };
    engine::SetShowMessageHook([this](std::string_view t) {
      shown.emplace_back(t);
      if (onShow) onShow(t);
    });
  }
  // The hooks are removed so no later test calls into this fixture after it is destroyed.
  void TearDown() override {
    engine::SetShowMessageHook(nullptr);
    lib::setFileDialogs(nullptr);
    ::unsetenv("KVORAN_PROGRAM_DIR");
  }
  // The text goes through a LineList, so the editor splits it. editorText then ends each line with
  // CRLF: "old" reads back as "old\r\n".
  void setText(std::string_view text) {
    kv::LineList lines;
    lines.setText(text);
    memo.SetLines(lines);
  }
  std::string editorText() const { return memo.Lines().text(); }
  std::string ini(const char* file, const std::string& section, const char* key) const {
    return lib::GetFromINI_StringParamDef(dir / file, section, key, "<none>", false);
  }

  // Member order matters: engine and page take dir.dir(), and page needs memo, engine and view
  // built first.
  TempDir dir;
  editor::SyntaxMemoModel memo;
  CalculatorEngine engine{dir.dir()};
  RecordingView view;
  ScriptedDialogs dialogs;
  ScriptPage page{dir.dir(), memo, engine, view};
  std::vector<std::string> shown;
  std::function<void(std::string_view)> onShow;
};

// ---- check

TEST_F(ScriptPageTest, CheckErrorMovesTheCaretAndNamesThePosition) {
  setText("var a: Integer;\r\nbegin\r\n  a :=;\r\nend.");
  memo.SetPos(2, 1);
  page.SpeedButton5Click();
  ASSERT_EQ(view.messages.size(), 1u);
  const std::string& m = view.messages[0];
  EXPECT_EQ(m, "Error in 3:7 -> " + engine.script().ErrorMsg);
  EXPECT_FALSE(engine.script().ErrorMsg.empty());
  EXPECT_EQ(memo.GetPos(), (TextPos{7, 3}));
  EXPECT_EQ(view.focused, 1);
}

TEST_F(ScriptPageTest, CheckOkPutsTheCaretBack) {
  setText("var a: Integer;\r\nbegin\r\n  a := 1;\r\nend.");
  memo.SetPos(4, 2);
  page.SpeedButton5Click();
  EXPECT_EQ(view.messages, std::vector<std::string>{"Ok"});
  EXPECT_EQ(memo.GetPos(), (TextPos{4, 2}));
  // No ShowMessage output appears: the check compiles the script without running it.
  EXPECT_TRUE(shown.empty());  // checked, not run
}

TEST_F(ScriptPageTest, CheckErrorInAUsedFileNamesItAndLeavesTheCaret) {
  const std::string unit = dir.file("unit1.pas", "procedure P;\r\nbegin\r\n  x := ;\r\nend;\r\n");
  setText("uses '" + unit + "';\r\nbegin\r\nend.");
  memo.SetPos(3, 2);
  page.SpeedButton5Click();
  ASSERT_EQ(view.messages.size(), 1u);
  const std::string& m = view.messages[0];
  EXPECT_EQ(m.rfind("Error in ", 0), 0u) << m;
  // The message must end with the last unit.size() + 3 characters: a space, "(", the unit's path
  // and ")". The caret stays where it was because the error is not in the editor's text.
  EXPECT_EQ(m.substr(m.size() - unit.size() - 3), " (" + unit + ")") << m;
  EXPECT_EQ(memo.GetPos(), (TextPos{3, 2}));
}

// ---- run

TEST_F(ScriptPageTest, EachLanguageRunsAndEachTemplateCompilesAndRuns) {
  struct Case {
    const char* text;
    const char* shows;
  };
  const Case cases[] = {
      {"begin ShowMessage('pas'); end.", "pas"},
      {"#language C++Script\r\n{ ShowMessage(\"cpp\"); }", "cpp"},
      {"#language JScript\r\nShowMessage(\"js\");", "js"},
      {"#language BasicScript\r\nShowMessage(\"vb\")", "vb"},
  };
  // The #language line picks the language. Every run must show its text and put up no message box.
  for (const Case& c : cases) {
    shown.clear();
    setText(c.text);
    page.SpeedButton4Click();
    EXPECT_TRUE(view.messages.empty()) << c.text << ": " << view.messages[0];
    EXPECT_EQ(shown, std::vector<std::string>{c.shows}) << c.text;
  }
  // The templates, in the order of the combo: each one is a script that compiles and runs.
  struct Expected {
    int combo;
    int lines;
  };
  // Combo indexes 0 to 3 with their expected line counts. Each template ends with an empty line
  // and must pass both a check and a run.
  for (const Expected e : {Expected{0, 26}, Expected{1, 20}, Expected{2, 16}, Expected{3, 16}}) {
    page.setSyntaxIndex(e.combo);
    page.N9Click();
    EXPECT_EQ(memo.LineCount(), e.lines) << e.combo;
    EXPECT_EQ(memo.Line(e.lines), "") << e.combo;
    EXPECT_EQ(memo.Line(4).substr(memo.Line(4).size() - 19), "15.12.2026 10:00:00");
    page.SpeedButton5Click();
    EXPECT_EQ(view.messages.back(), "Ok") << e.combo << "\n" << editorText();
    view.messages.clear();
    page.SpeedButton4Click();
    EXPECT_TRUE(view.messages.empty()) << e.combo;
  }
}

// The runtime error leaves SpeedButton4Click as a ScriptError. By then the running flag is down,
// the engine is reset, the caret is back, and RunningChanged went true then false.
TEST_F(ScriptPageTest, RunTimeErrorLeavesAfterTheFinallySteps) {
  setText("var a, b: Integer;\r\nbegin\r\n  a := 1 div b;\r\nend.");
  memo.SetPos(5, 2);
  try {
    page.SpeedButton4Click();
    FAIL() << "no error";
  } catch (const engine::ScriptError& e) {
    EXPECT_STREQ(e.what(), engine::msg::kDivByZero.data());
    // What a box shown now would follow: flag down, engine reset, caret back.
    EXPECT_FALSE(page.YesScriptRunning);
    EXPECT_FALSE(engine.busy());
    EXPECT_TRUE(engine.script().Lines.empty());
    EXPECT_EQ(engine.script().FindLocal("a"), nullptr);
    EXPECT_EQ(memo.GetPos(), (TextPos{5, 2}));
    EXPECT_EQ(view.runs, (std::vector<bool>{true, false}));
  }
}

TEST_F(ScriptPageTest, RunCompileErrorShowsTheMessageAloneAndKeepsTheCaret) {
  setText("begin\r\n  x := 1;\r\nend.");
  memo.SetPos(1, 1);
  page.SpeedButton4Click();
  ASSERT_EQ(view.messages.size(), 1u);
  // A compile error during a run shows the compiler's message alone, without the position prefix
  // that the check adds.
  EXPECT_EQ(view.messages[0].find("Error in"), std::string::npos);
  EXPECT_EQ(view.messages[0], engine.script().ErrorMsg);
  EXPECT_EQ(memo.GetPos(), (TextPos{1, 1}));
  // No running change is recorded, because the script never started.
  EXPECT_TRUE(view.runs.empty());
}

TEST_F(ScriptPageTest, RunSavesTheLastScriptItsFileAndCaretBeforeTheCompile) {
  page.CurrentScriptFile = "/somewhere/else.pas";
  // The state files are written before compiling, so even this failing text is saved as
  // ~Script_Last.pas. Its caret X=3, Y=2 is stored under the upper-cased section name.
  setText("begin\r\n  x := ;\r\nend.");  // does not compile: the state is written anyway
  memo.SetPos(3, 2);
  page.SpeedButton4Click();
  EXPECT_EQ(TempDir::read(dir / "~Script_Last.pas"), "begin\r\n  x := ;\r\nend.\r\n");
  EXPECT_EQ(ini("Kvoran.ini", "SCRIPT", "fnScript"), "/somewhere/else.pas");
  EXPECT_EQ(ini("Kvoran_scr.ini", "~SCRIPT_LAST.PAS", "X"), "3");
  EXPECT_EQ(ini("Kvoran_scr.ini", "~SCRIPT_LAST.PAS", "Y"), "2");
}

TEST_F(ScriptPageTest, ReadOnlyProgramDirectoryGetsNothing) {
  ::chmod(dir.dir().c_str(), 0555);
  setText("begin ShowMessage('ran'); end.");
  page.SpeedButton4Click();
  page.CB_syntaxChange(2);
  EXPECT_EQ(shown, std::vector<std::string>{"ran"});
  EXPECT_EQ(dir.entries(), 0u);
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(ScriptPageTest, CommandsFromInsideARunningScriptArePassedOver) {
  setText("begin ShowMessage('first'); ShowMessage('second'); end.");
  std::string evaluation;
  // onShow fires while the outer run is inside ShowMessage('first'). The nested run and check are
  // passed over, evaluation fails with kEngineBusy, and the outer run continues to 'second'.
  onShow = [&](std::string_view t) {
    if (t != "first") return;
    setText("begin ShowMessage('nested'); end.");
    page.SpeedButton4Click();
    page.SpeedButton5Click();
    try {
      engine.EvaluateExpression("1+1");
    } catch (const engine::ScriptError& e) {
      evaluation = e.what();
    }
  };
  page.SpeedButton4Click();
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(evaluation, kEngineBusy);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(view.runs, (std::vector<bool>{true, false}));
}

TEST_F(ScriptPageTest, TheStopEndsALoopThatCallsNothing) {
  setText(
      "var cleaned: Integer;\r\n"
      "begin\r\n"
      "  try\r\n"
      "    try while true do ; except ShowMessage('caught'); end;\r\n"
      "  finally\r\n"
      "    ShowMessage('finally');\r\n"
      "  end;\r\n"
      "end.");
  int pumps = 0;
  view.onPump = [&] {
    // The stop is requested from inside the run's own message pump, on its second call.
    if (++pumps == 2) page.StopScript();
  };
  try {
    page.SpeedButton4Click();
    FAIL() << "the run was not stopped";
  } catch (const engine::TfsStopError& e) {
    EXPECT_EQ(e.what(), engine::msg::kStoppedByUser);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"finally"});
  EXPECT_FALSE(page.YesScriptRunning);
  EXPECT_FALSE(engine.script().StopRequested());
  // A stop with no run leaves no request behind for the next run.
  page.StopScript();  // no run: nothing is requested for the next one
  EXPECT_FALSE(engine.script().StopRequested());
}

// ---- new, open, save, save as

TEST_F(ScriptPageTest, NewAsksBeforeAModifiedTextIsLostAndSetsTheCaptions) {
  setText("old");
  memo.SetModified(true);
  // Cancel keeps the modified text and the current file.
  view.answer = lib::Answer::Cancel;
  page.CurrentScriptFile = "/x/a.pas";
  page.N9Click();
  EXPECT_EQ(view.questions, std::vector<std::string>{std::string(text::kAskContinue)});
  EXPECT_EQ(editorText(), "old\r\n");
  EXPECT_EQ(page.CurrentScriptFile, "/x/a.pas");

  view.answer = lib::Answer::Ok;
  page.YesSaveWithoutDialog = true;
  page.FileListIndex = 3;
  page.OD1.fileName = page.SD1.fileName = "/x/a.pas";
  // Index 4 has no template, so New leaves one empty line. It also clears the file names, the list
  // index and the save-without-dialog flag.
  page.setSyntaxIndex(4);  // SQL: no template
  page.N9Click();
  EXPECT_EQ(memo.LineCount(), 1);
  EXPECT_EQ(memo.Line(1), "");
  EXPECT_FALSE(memo.Modified());
  EXPECT_EQ(view.windowCaption, text::kCalcCaptionBare);
  EXPECT_EQ(view.scriptCaption, text::kScriptCaption);
  EXPECT_EQ(page.CurrentScriptFile, "");
  EXPECT_EQ(page.OD1.fileName, "");
  EXPECT_EQ(page.SD1.fileName, "");
  EXPECT_EQ(page.FileListIndex, -1);
  EXPECT_FALSE(page.YesSaveWithoutDialog);
}

TEST_F(ScriptPageTest, TemplatesHaveTheirLanguageAndComments) {
  // The BasicScript template has 16 lines. Its comments start with an apostrophe, so no line may
  // begin with "//".
  const auto vb = ScriptTemplate(TSyntaxType::stVB, "D");
  ASSERT_EQ(vb.size(), 16u);
  EXPECT_EQ(vb[0], "#language BasicScript");
  for (const std::string& line : vb)
    EXPECT_NE(line.rfind("//", 0), 0u) << line;  // no BasicScript comment
  EXPECT_EQ(vb[3], "'Date     : D");
  EXPECT_EQ(vb[9], "'imports  ");
  const auto pas = ScriptTemplate(TSyntaxType::stPascal, "D");
  EXPECT_EQ(pas[3], "//Date     : D");
  EXPECT_EQ(pas[20], "BEGIN");
  EXPECT_EQ(pas[22], text::kTemplateBody);
  EXPECT_EQ(ScriptTemplate(TSyntaxType::stCpp, "D")[10], "// \"unit1.cpp\",");
  EXPECT_EQ(ScriptTemplate(TSyntaxType::stJs, "D")[13], "//Var ");
  // The text and SQL types have no template and give an empty vector.
  EXPECT_TRUE(ScriptTemplate(TSyntaxType::stText, "D").empty());
  EXPECT_TRUE(ScriptTemplate(TSyntaxType::stSQL, "D").empty());
}

TEST_F(ScriptPageTest, OpenLoadsAdoptsAndRestoresTheCaret) {
  const std::string name = dir.file("one.pas", "line1\r\nline2\r\nline3\r\n");
  // The stored caret for one.pas is written under the upper-cased section ONE.PAS. Loading
  // restores it as {4, 2}.
  lib::PutToINI_IntegerParamW(dir / "Kvoran_scr.ini", "ONE.PAS", "X", 4);
  lib::PutToINI_IntegerParamW(dir / "Kvoran_scr.ini", "ONE.PAS", "Y", 2);
  page.OD1.fileName = dir / "sub/old.pas";
  page.YesSaveWithoutDialog = page.YesScriptFromCmdLine = true;
  // The dialog answers with filter index 2. The request itself opens in OD1's folder, "sub/", with
  // index 1.
  dialogs.choose(name, 2);
  page.N7Click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  const lib::FileDialogRequest& r = dialogs.requests[0];
  EXPECT_EQ(r.kind, lib::FileDialogRequest::Kind::Open);
  EXPECT_EQ(r.initialDir, dir / "sub/");
  EXPECT_EQ(r.filter, text::kScriptFilter);
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_EQ(r.defaultExt, "pas");
  EXPECT_EQ(editorText(), "line1\r\nline2\r\nline3\r\n");
  EXPECT_EQ(memo.GetPos(), (TextPos{4, 2}));
  EXPECT_FALSE(memo.Modified());
  EXPECT_EQ(page.CurrentScriptFile, name);
  EXPECT_EQ(view.windowCaption, std::string(text::kCalcCaption) + "one.pas");
  EXPECT_EQ(view.scriptCaption, std::string(text::kScriptCaption) + name);
  EXPECT_EQ(page.OD1.fileName, name);
  // After the open, both dialogs take the chosen name and index 2. SD1 opens in the folder OD1
  // pointed to before.
  EXPECT_EQ(page.OD1.filterIndex, 2);
  EXPECT_EQ(page.SD1.fileName, name);
  EXPECT_EQ(page.SD1.filterIndex, 2);
  EXPECT_EQ(page.SD1.initialDir, dir / "sub/");
  EXPECT_FALSE(page.YesSaveWithoutDialog);
  EXPECT_FALSE(page.YesScriptFromCmdLine);

  // Cancelled: nothing changes.
  dialogs.cancel();
  page.N7Click();
  EXPECT_EQ(page.CurrentScriptFile, name);
}

TEST_F(ScriptPageTest, SaveAsGivesATypedNameTheExtensionOfTheChosenType) {
  struct Case {
    int lastIndex;    // left by the last use
    int chosenIndex;  // chosen in the dialog
    const char* typed;
    const char* defaultExt;
    const char* saved;
  };
  const Case cases[] = {
      {3, 3, "a", "vb", "a.vb"},  // the Part's case: index 3 from the last use
      {1, 2, "b", "pas", "b.c"},  // the type picked in the dialog wins
      {3, 7, "c", "vb", "c.vb"},  // "*.*" names no extension: the last use's
      {4, 6, "d", "js", "d.js"},  // nor does the conversion script's file name
      {2, 5, "e", "c", "e.txt"},   {1, 1, "f.txt", "pas", "f.txt"},  // an extension typed stays
      {5, 1, "g", "pas", "g.pas"},
  };
  // The request always carries the last index, and its defaultExt follows that index. The saved
  // name takes the chosen filter's extension when that filter names one. For example, case b with
  // last 1 and chosen 2 saves "b.c".
  for (const Case& c : cases) {
    page.SD1.filterIndex = c.lastIndex;
    dialogs.choose(dir / c.typed, c.chosenIndex);
    page.N8Click();
    const lib::FileDialogRequest& r = dialogs.requests.back();
    EXPECT_EQ(r.kind, lib::FileDialogRequest::Kind::Save) << c.typed;
    EXPECT_EQ(r.defaultExt, c.defaultExt) << c.typed;
    EXPECT_EQ(r.filterIndex, c.lastIndex) << c.typed;
    EXPECT_EQ(page.CurrentScriptFile, dir / c.saved) << c.typed;
    EXPECT_TRUE(TempDir::read(dir / c.saved)) << c.typed;
    EXPECT_EQ(page.OD1.filterIndex, c.chosenIndex) << c.typed;
  }
}

TEST_F(ScriptPageTest, SaveAsWritesTheStateAndSaveThenGoesWithoutTheDialog) {
  setText("begin end.");
  memo.SetModified(true);
  memo.SetPos(3, 1);
  page.YesScriptFromCmdLine = true;
  dialogs.choose(dir / "two.pas", 1);
  // The file has not been saved yet, so Save asks for a name. Afterwards the flag lets later saves
  // skip the dialog, and fnScript and the caret X=3 are stored.
  page.N15Click();  // not saved yet: the dialog
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(TempDir::read(dir / "two.pas"), "begin end.\r\n");
  EXPECT_FALSE(memo.Modified());
  EXPECT_TRUE(page.YesSaveWithoutDialog);
  EXPECT_FALSE(page.YesScriptFromCmdLine);
  EXPECT_EQ(page.OD1.fileName, dir / "two.pas");
  EXPECT_EQ(ini("Kvoran.ini", "SCRIPT", "fnScript"), dir / "two.pas");
  EXPECT_EQ(ini("Kvoran_scr.ini", "TWO.PAS", "X"), "3");
  EXPECT_EQ(view.windowCaption, std::string(text::kCalcCaption) + "two.pas");
  EXPECT_EQ(memo.GetPos(), (TextPos{3, 1}));

  setText("begin ShowMessage('2'); end.");
  page.N15Click();
  // The request count stays at 1: the second save wrote straight to two.pas.
  EXPECT_EQ(dialogs.requests.size(), 1u);  // no dialog this time
  EXPECT_EQ(TempDir::read(dir / "two.pas"), "begin ShowMessage('2'); end.\r\n");

  // Once the file is gone, Save asks again.
  std::filesystem::remove(dir / "two.pas");
  dialogs.cancel();
  page.N15Click();
  // With two.pas gone, Save falls back to the dialog, and the request count reaches 2.
  EXPECT_EQ(dialogs.requests.size(), 2u);
}

TEST_F(ScriptPageTest, AFailedSaveChangesNothingAndKeepsTheFile) {
  const std::string name = dir.file("kept.pas", "old text\r\n");
  page.LoadScriptIntoEditor(name);
  page.AdoptScriptFile(name);
  setText("new text");
  memo.SetModified(true);
  const std::string ro = dir / "missing";  // no such directory: the write fails
  dialogs.choose(ro + "/x.pas", 1);
  // The inner handler checks the message and rethrows, so EXPECT_THROW still sees the ScriptError
  // type.
  EXPECT_THROW(
      {
        try {
          page.N8Click();
        } catch (const engine::ScriptError& e) {
          EXPECT_EQ(e.what(), "Cannot create file " + ro + "/x.pas");
          throw;
        }
      },
      engine::ScriptError);
  // After the failed write, the modified flag, the current file, SD1, the flag and the caption are
  // all unchanged. Only kept.pas exists, and its content is the old text.
  EXPECT_TRUE(memo.Modified());
  EXPECT_EQ(page.CurrentScriptFile, name);
  EXPECT_EQ(page.SD1.fileName, name);
  EXPECT_FALSE(page.YesSaveWithoutDialog);
  EXPECT_EQ(view.windowCaption, std::string(text::kCalcCaption) + "kept.pas");
  EXPECT_EQ(dir.entries(), 1u);
  EXPECT_EQ(TempDir::read(name), "old text\r\n");
}

TEST_F(ScriptPageTest, SaveFollowsALinkAndKeepsTheMode) {
  const std::string target = dir.file("target.pas", "old\r\n", 0600);
  const std::string link = dir / "link.pas";
  std::filesystem::create_symlink(target, link);
  setText("new");
  dialogs.choose(link, 1);
  page.N8Click();
  // Saving through the link writes the target's content. The link stays a link, and the target
  // keeps mode 0600.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::read(target), "new\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ScriptPageTest, ABackslashInAChosenNameIsRefused) {
  dialogs.choose(dir / "a\\b.pas", 1);
  page.N8Click();
  dialogs.choose(dir / "c\\d.pas", 1);
  page.N7Click();
  // The backslash is refused for both save and open: two messages, no files, and no current file.
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_NE(view.messages[0].find("a\\b.pas"), std::string::npos);
  EXPECT_EQ(dir.entries(), 0u);
  EXPECT_EQ(page.CurrentScriptFile, "");
}

// ---- script files of any bytes

TEST_F(ScriptPageTest, AnyBytesLoadAndCompileToAnError) {
  // The length 14 is passed explicitly, so the embedded NUL bytes stay part of the string.
  const std::string nul("begin\0 x\0 end.", 14);
  const std::string cr = "begin\rx := ;\rend.";
  const std::string longLine = "begin " + std::string(100000, 'x') + " end.";
  std::string megabytes;
  // 40000 lines of invalid declarations make a text several hundred kilobytes long.
  for (int i = 0; i < 40000; ++i) megabytes += "var v" + std::to_string(i) + " := ;\r\n";
  const std::string binary = [] {
    std::string s;
    // 131 is odd, so every 256 consecutive values of i give each byte exactly once: i=0 gives 7,
    // i=1 gives 138. The 4096 bytes cover 16 such rounds.
    for (int i = 0; i < 4096; ++i) s += static_cast<char>((i * 131 + 7) & 0xFF);
    return s;
  }();
  for (const std::string& bytes : {nul, cr, longLine, megabytes, binary}) {
    const std::string name = dir.file("any.pas", bytes);
    page.LoadScriptIntoEditor(name);
    view.messages.clear();
    page.SpeedButton5Click();
    ASSERT_EQ(view.messages.size(), 1u);
    // Every input loads, and the check reports exactly one positioned error.
    EXPECT_EQ(view.messages[0].rfind("Error in ", 0), 0u)
        << view.messages[0] << " for " << bytes.substr(0, 40);
  }
  EXPECT_THROW(page.LoadScriptIntoEditor(dir / "missing.pas"), engine::ScriptError);
  try {
    page.LoadScriptIntoEditor(dir.subdir("adir"));
  } catch (const engine::ScriptError& e) {
    // Loading a directory fails with the same "Cannot open file" message as an unreadable file.
    EXPECT_EQ(e.what(), "Cannot open file " + dir / "adir");
  }
}

// Linux editors write UTF-8: such a file runs in the code page and is saved back as it came.
TEST_F(ScriptPageTest, AFileReadAsUtf8RunsInTheCodePageAndIsSavedBackAsItCame) {
  // The unit starts with a UTF-8 byte order mark and uses Cyrillic identifiers, so "uses" must
  // decode it too.
  const std::string unit = dir.file("double.pas",
                                    "\xEF\xBB\xBF"
                                    "function Удвоить(Число: Integer): Integer;\r\n"
                                    "begin Result := Число * 2 end;\r\nbegin end.\r\n");
  const std::string script = "uses '" + unit +
                             "';\r\nvar Итог: Integer;\r\nbegin\r\n  Итог := Удвоить(21);\r\n"
                             "  ShowMessage('Готово ' + IntToStr(Итог));\r\nend.\r\n";
  // Each file as its editor would write a UTF-8 text.
  using Writer = std::string (*)(const std::string& utf8);
  struct Case {
    const char* name;
    Writer write;
    TextEncoding encoding;
  };
  // The same script is written plainly, with a byte order mark, and converted to the code page.
  // The editor holds the code-page text in every case, while FileEncoding reports how the file
  // came.
  const Case cases[] = {
      {"utf8.pas", [](const std::string& t) { return t; }, TextEncoding::Utf8},
      {"mark.pas", [](const std::string& t) { return "\xEF\xBB\xBF" + t; },
       TextEncoding::Utf8WithMark},
      {"cp1251.pas", [](const std::string& t) { return cp1251::fromUtf8(t); },
       TextEncoding::Cp1251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = dir.file(c.name, c.write(script));
    page.LoadScriptIntoEditor(name);
    page.AdoptScriptFile(name);
    EXPECT_EQ(page.FileEncoding(), c.encoding);
    EXPECT_EQ(editorText(), cp1251::fromUtf8(script));
    shown.clear();
    page.SpeedButton4Click();
    EXPECT_EQ(view.messages, std::vector<std::string>{}) << "compiled";
    EXPECT_EQ(shown, std::vector<std::string>{cp1251::fromUtf8("Готово 42")});

    // Edited and saved, then saved under another name: the encoding it came in, both times.
    memo.SetLines(kv::LineList({cp1251::fromUtf8("// Ещё"), "begin end."}));
    const std::string copy = dir / (std::string("copy_") + c.name);
    dialogs.choose(name, 1);
    page.N8Click();
    dialogs.choose(copy, 1);
    page.N8Click();
    for (const std::string& saved : {name, copy})
      EXPECT_EQ(TempDir::read(saved), c.write("// Ещё\r\nbegin end.\r\n")) << saved;
  }
  // The last load was UTF-8 with the mark; a new text is saved in the code page.
  page.LoadScriptIntoEditor(dir / "mark.pas");
  // New resets the encoding, so new.pas is written in the code page even though the last load had
  // the mark.
  page.N9Click();
  EXPECT_EQ(page.FileEncoding(), TextEncoding::Cp1251);
  memo.SetLines(kv::LineList({cp1251::fromUtf8("// Новый")}));
  dialogs.choose(dir / "new.pas", 1);
  page.N8Click();
  EXPECT_EQ(TempDir::read(dir / "new.pas"), cp1251::fromUtf8("// Новый\r\n"));
}

TEST_F(ScriptPageTest, AnUnknownLanguageGivesTheEnginesMessage) {
  setText("#language Foo\r\nbegin end.");
  std::string check, run;
  // The engine's complaint may come as a view message or as an exception. Either way it must name
  // the unknown language.
  try {
    page.SpeedButton5Click();
    if (!view.messages.empty()) check = view.messages.back();
  } catch (const std::exception& e) {
    check = e.what();
  }
  try {
    page.SpeedButton4Click();
    if (!view.messages.empty()) run = view.messages.back();
  } catch (const std::exception& e) {
    run = e.what();
  }
  EXPECT_NE(check.find("Foo"), std::string::npos) << check;
  EXPECT_NE(run.find("Foo"), std::string::npos) << run;
  // The engine is not left busy after the failed run.
  EXPECT_FALSE(engine.busy());
}

// ---- caret memory

TEST_F(ScriptPageTest, TheCaretOfEachFileSurvivesARestart) {
  const std::string a = dir.file("a.pas", "1\r\n2\r\n3\r\n4\r\n");
  // Caret sections are keyed by the upper-cased name part only. other/A.PAS therefore reads the
  // caret stored for a.pas.
  const std::string other = dir.subdir("other") + "/A.PAS";
  dir.file("other/A.PAS", "1\r\n2\r\n3\r\n4\r\n");
  const std::string b = dir.file("b.pas", "1\r\n2\r\n3\r\n4\r\n");
  page.LoadScriptIntoEditor(a);
  memo.SetPos(2, 3);
  page.SaveCaretPos(a);
  page.LoadScriptIntoEditor(b);
  memo.SetPos(1, 4);  // the last line: stored, not restored
  page.SaveCaretPos(b);

  editor::SyntaxMemoModel memo2;
  ScriptPage restarted{dir.dir(), memo2, engine, view};
  restarted.LoadScriptIntoEditor(other);  // same name part, other directory: one section
  EXPECT_EQ(memo2.GetPos(), (TextPos{2, 3}));
  restarted.LoadScriptIntoEditor(b);
  EXPECT_EQ(memo2.GetPos(), (TextPos{1, 1}));
  int x = 0, y = 0;
  EXPECT_TRUE(restarted.ReadCaretPos(b, x, y));
  EXPECT_EQ(y, 4);
}

TEST_F(ScriptPageTest, StoredCaretsThatAreNoPositionRestoreNothing) {
  const std::string name = dir.file("c.pas", "1\r\n2\r\n3\r\n4\r\n");
  // The bodies are: no keys, one key missing, a negative X or Y, a non-number, and an empty value.
  // None of them is a position, so each restores nothing.
  const char* bodies[] = {"",
                          "X=2\r\n",
                          "Y=2\r\n",
                          "X=-1\r\nY=2\r\n",
                          "X=2\r\nY=-3\r\n",
                          "X=two\r\nY=2\r\n",
                          "X=2\r\nY=\r\n"};
  for (const char* body : bodies) {
    dir.file("Kvoran_scr.ini", std::string("[C.PAS]\r\n") + body);
    page.LoadScriptIntoEditor(name);
    EXPECT_EQ(memo.GetPos(), (TextPos{1, 1})) << body;
    EXPECT_FALSE(page.RestoreCaretPos(name)) << body;
  }
}

TEST_F(ScriptPageTest, NamesThatMakeNoSectionStoreNothing) {
  // An empty name, a bare directory, blanks, ']' or a line break gives no usable section. Nothing
  // is stored, and the ini file is never created.
  for (const char* name : {"", "/dir/", "  ", "/dir/a]b.pas", "/dir/line\nbreak.pas"}) {
    page.WriteCaretPos(name, 1, 1);
    int x = 0, y = 0;
    EXPECT_FALSE(page.ReadCaretPos(name, x, y)) << name;
  }
  EXPECT_FALSE(TempDir::read(dir / "Kvoran_scr.ini"));
  page.WriteCaretPos("/dir/a=b.pas", 5, 6);  // '=' is fine in a section
  int x = 0, y = 0;
  // The lookup matches case-insensitively on the name part, whatever the directory.
  EXPECT_TRUE(page.ReadCaretPos("/else/A=B.PAS", x, y));
  EXPECT_EQ(x, 5);
}

TEST_F(ScriptPageTest, TheComboSetsTheHighlightingAndWritesOnlyWhenTheUserChangesIt) {
  // Setting the index from code changes the highlighting but writes nothing. Only CB_syntaxChange
  // stores Syntax in the ini file.
  page.setSyntaxIndex(3);
  EXPECT_EQ(memo.SyntaxType(), TSyntaxType::stJs);
  EXPECT_FALSE(TempDir::read(dir / "Kvoran.ini"));
  page.CB_syntaxChange(2);
  EXPECT_EQ(memo.SyntaxType(), TSyntaxType::stVB);
  EXPECT_EQ(ini("Kvoran.ini", "SCRIPT", "Syntax"), "2");
  // The combo does not choose the language: VB highlighting, Pascal text, Pascal compile.
  setText("begin ShowMessage('still pascal'); end.");
  page.SpeedButton4Click();
  EXPECT_EQ(shown, std::vector<std::string>{"still pascal"});
}

}  // namespace
}  // namespace kv::app
