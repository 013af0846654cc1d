// The script file list without a display: the real script page and editor model, a folder
// chooser that answers from a queue, on a program directory and a fixture directory of
// scripts.
#include "app/core/script_file_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>

#include "app/core/settings.h"
#include "app/core/ui_texts.h"
#include "library/files/file_dialogs.h"
#include "library/files/ini_file.h"
#include "platform/file_io.h"
#include "tests/app/test_environment.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using lib::test::TempDir;
using Names = std::vector<std::string>;

// Registers the shared engine environment for the whole test binary.
[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// файл не найден:
const std::string kNotFound = "\xF4\xE0\xE9\xEB \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED: ";

// Only the folder-with-create dialog answers. Each call records its start directory and takes one
// queued answer. An empty queue behaves like a cancelled dialog.
class FolderChooser : public lib::FileDialogs {
 public:
  std::optional<std::string> selectFile(const lib::FileDialogRequest&) override {
    return std::nullopt;
  }
  std::optional<std::string> selectFolder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> selectFolderWithCreate(const std::string& start) override {
    starts.push_back(start);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<std::optional<std::string>> answers;
  Names starts;
};

// Records messages and questions, gives one fixed answer to every question and counts pumps. The
// three list calls are routed into the list under test, so selections made by the page land in the
// model the test inspects.
class View : public ScriptPageView {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  lib::Answer Ask(std::string_view text, lib::QuestionButtons) override {
    questions.emplace_back(text);
    return answer;
  }
  void SetWindowCaption(std::string_view c) override { windowCaption = c; }
  void SetScriptCaption(std::string_view c) override { scriptCaption = c; }
  void PumpMessages() override { ++pumps; }
  int SelectInFileLists(const std::string& name) override { return list->SelectFile(name); }
  void UnselectFileLists() override { list->Unselect(); }
  int AddToFileLists(const std::string& name) override { return list->AddFile(name); }

  // This must be set before any page call that selects or adds a file, because the list overrides
  // dereference it.
  ScriptFileList* list = nullptr;
  Names messages, questions;
  lib::Answer answer = lib::Answer::Ok;
  std::string windowCaption, scriptCaption;
  int pumps = 0;
};

class FileListTest : public ::testing::Test {
 protected:
  // The body runs after every member below is constructed. The environment variable and the dialog
  // hook are therefore seen only by calls the tests make, not by the constructors.
  FileListTest() {
    ::setenv("KVORAN_PROGRAM_DIR", program.dir().c_str(), 1);
    lib::setFileDialogs(&chooser);
    view.list = &list;
    // Three fixture files with CRLF endings. Only the two .pas files match the mask used when a
    // directory is listed with the syntax index left unchanged.
    for (const char* name : {"a.pas", "b.pas", "c.txt"})
      kv::writeFileBytes(scripts / name, std::string("text of ") + name + "\r\n");
  }
  // Removing the hook keeps later tests from reaching this fixture's chooser after it is
  // destroyed.
  ~FileListTest() override {
    lib::setFileDialogs(nullptr);
    ::unsetenv("KVORAN_PROGRAM_DIR");
  }
  std::string script(const char* name) const { return scripts / name; }
  std::string editorText() const { return memo.Lines().text(); }
  // Opens a file as the Open command does.
  void open(const std::string& name) {
    // Loading fills the editor, and adopting then makes the file the page's current one.
    page.LoadScriptIntoEditor(name);
    page.AdoptScriptFile(name);
  }
  // The two list files: in step with the model.
  void expectFilesInStep() const {
    // Reads both list files back from the program directory and compares them line by line with
    // the model's short and full names.
    kv::LineList shortNames, fullNames;
    ASSERT_TRUE(shortNames.loadFromFile(program / std::string(files::kListFilesShort)));
    ASSERT_TRUE(fullNames.loadFromFile(program / std::string(files::kListFilesFull)));
    EXPECT_EQ(fullNames.lines(), list.fullNames());
    EXPECT_EQ(shortNames.lines(), list.shortNames());
  }
  std::string fnScript() const {
    return lib::GetFromINI_StringParamDef(program / std::string(files::kIni), ini::kScript,
                                          ini::kFnScript, "<none>", false);
  }

  // Member order matters. Each of memo, engine, view, page and list is built from the members
  // declared above it, and program must exist before any of them takes its directory.
  TempDir program;
  TempDir scripts;
  editor::SyntaxMemoModel memo;
  CalculatorEngine engine{program.dir()};
  View view;
  FolderChooser chooser;
  ScriptPage page{program.dir(), memo, engine, view};
  ScriptFileList list{program.dir(), page, memo, view};
};

TEST_F(FileListTest, RestartLoadsTheListAndSelectsTheCurrentFile) {
  list.AddFile(script("a.pas"));
  list.AddFile(script("b.pas"));
  expectFilesInStep();
  EXPECT_EQ(list.shortNames(), (Names{"a.pas", "b.pas"}));

  // Setting the current file before the restarted list loads lets Load select the matching entry.
  // Here that is index 1 for b.pas, which is also reported to the page.
  page.CurrentScriptFile = script("b.pas");
  ScriptFileList restarted{program.dir(), page, memo, view};
  restarted.Load();
  EXPECT_EQ(restarted.fullNames(), (Names{script("a.pas"), script("b.pas")}));
  EXPECT_EQ(restarted.selected(), 1);
  EXPECT_EQ(page.FileListIndex, 1);

  // Any line end; lists of different lengths are both cleared.
  kv::writeFileBytes(program / std::string(files::kListFilesShort), "x\ry\nz\r\n");
  kv::writeFileBytes(program / std::string(files::kListFilesFull), "/d/x\r/d/y\n/d/z");
  restarted.Load();
  EXPECT_EQ(restarted.fullNames(), (Names{"/d/x", "/d/y", "/d/z"}));
  EXPECT_EQ(page.FileListIndex, -1);
  // One short name against three full names: the lengths differ, so Load empties the list.
  kv::writeFileBytes(program / std::string(files::kListFilesShort), "x\r\n");
  restarted.Load();
  EXPECT_EQ(restarted.count(), 0);
}

TEST_F(FileListTest, ListFilesThatAreNoRegularFilesLoadAsAnEmptyList) {
  list.AddFile(script("a.pas"));
  // Both list files become links to a character device that yields bytes without end.
  for (std::string_view name : {files::kListFilesShort, files::kListFilesFull}) {
    const std::string path = program / std::string(name);
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
  }
  ScriptFileList restarted{program.dir(), page, memo, view};
  restarted.Load();  // returns: nothing is read from the device
  EXPECT_EQ(restarted.count(), 0);
}

TEST_F(FileListTest, AFullDiskKeepsBothListFilesAsTheyWere) {
  // A 2 MiB file system (2 << 20 = 2,097,152 bytes) is mounted, and the lambda runs against it.
  // The lambda returns an empty string on success, or a description of what went wrong.
  const kv::test::SmallDiskRun run = kv::test::onSmallDisk(2 << 20, [this](const std::string& dir) {
    const std::string programDir = kv::fromOsPath(dir) + "/";
    ScriptFileList small{programDir, page, memo, view};
    small.AddFile(script("a.pas"));
    const std::string shortFile = dir + "/" + std::string(files::kListFilesShort);
    const std::string fullFile = dir + "/" + std::string(files::kListFilesFull);
    const auto shortBefore = kv::readFileBytes(shortFile);
    const auto fullBefore = kv::readFileBytes(fullFile);
    if (!shortBefore || !fullBefore) return std::string("the list files were not written");
    // Fill the disk, then add a name too long to fit twice.
    kv::writeFileBytes(dir + "/filler", std::string((2 << 20) - 64 * 1024, 'f'));
    small.AddFile("/" + std::string(200 * 1024, 'n') + ".pas");
    if (kv::readFileBytes(shortFile) != shortBefore || kv::readFileBytes(fullFile) != fullBefore)
      return std::string("a list file changed on the full disk");
    // Any entry starting with a dot is taken as a temporary left over from writing the list files.
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with("."))
        return "a temporary file was left: " + e.path().filename().string();
    return std::string();
  });
  // Machines that cannot mount the small file system skip the test instead of failing it.
  if (!run.mounted) GTEST_SKIP() << "no small file system could be mounted: " << run.failure;
  EXPECT_EQ(run.failure, "");
}

TEST_F(FileListTest, TheUsersSwitchLoadsTheEntry) {
  list.AddFile(script("a.pas"));
  list.AddFile(script("b.pas"));
  list.AddFile(scripts / "gone.pas");
  open(script("a.pas"));
  // FileListIndex is set to 0, the entry of the file now in the editor.
  page.FileListIndex = list.SelectFile(script("a.pas"));

  // A selection made by code loads nothing.
  list.ListFiles_ShortClick(1, false);
  EXPECT_EQ(page.CurrentScriptFile, script("a.pas"));
  list.ListFiles_ShortClick(0, false);

  // The default argument stands for the user's click. b.pas is loaded, the hint shows its full
  // name, and OD1 opens in its folder next time.
  list.ListFiles_ShortClick(1);
  EXPECT_EQ(editorText(), "text of b.pas\r\n");
  EXPECT_EQ(page.CurrentScriptFile, script("b.pas"));
  EXPECT_EQ(page.FileListIndex, 1);
  EXPECT_EQ(list.hint(), script("b.pas"));
  EXPECT_EQ(page.OD1.initialDir, scripts.dir());

  // Unsaved changes and Cancel: the selection returns to the file in the editor.
  memo.SetModified(true);
  view.answer = lib::Answer::Cancel;
  list.ListFiles_ShortClick(0);
  EXPECT_EQ(view.questions, (Names{std::string(text::kAskContinue)}));
  EXPECT_EQ(list.selected(), 1);
  EXPECT_EQ(editorText(), "text of b.pas\r\n");

  // A missing entry: the message names it twice, the editor is empty.
  view.answer = lib::Answer::Ok;
  // gone.pas was never written. The message holds the not-found prefix, the name, and the name
  // again in brackets. The page's index stays 1.
  list.ListFiles_ShortClick(2);
  EXPECT_EQ(view.messages,
            (Names{kNotFound + scripts / "gone.pas" + "   [" + scripts / "gone.pas" + "]"}));
  EXPECT_EQ(editorText(), "\r\n");  // one empty line
  EXPECT_EQ(page.CurrentScriptFile, "");
  EXPECT_EQ(page.FileListIndex, 1);
  EXPECT_EQ(view.windowCaption, text::kCalcCaption);
}

TEST_F(FileListTest, AnEntrySavedAsUtf8LoadsInTheCodePage) {
  const std::string utf8 = scripts / "utf8.pas";
  kv::writeFileBytes(utf8, "ShowMessage('Готово');\r\n");
  list.AddFile(utf8);
  list.AddFile(scripts / "gone.pas");
  list.ListFiles_ShortClick(0);
  // The editor holds the file converted to the code page, while the page keeps Utf8 as the file's
  // own encoding.
  EXPECT_EQ(editorText(), "ShowMessage('\xC3\xEE\xF2\xEE\xE2\xEE');\r\n");
  EXPECT_EQ(page.FileEncoding(), kv::TextEncoding::Utf8);
  // The emptied editor of a missing entry holds a new text.
  list.ListFiles_ShortClick(1);
  // Loading the missing entry empties the editor, which resets the encoding to Cp1251.
  EXPECT_EQ(page.FileEncoding(), kv::TextEncoding::Cp1251);
}

TEST_F(FileListTest, AddRemoveAndClear) {
  // N23 adds the open file. With no file open it adds nothing.
  list.N23Click();  // no open file
  EXPECT_EQ(list.count(), 0);
  open(script("a.pas"));
  list.N23Click();
  EXPECT_EQ(list.fullNames(), (Names{script("a.pas")}));
  EXPECT_EQ(page.FileListIndex, 0);
  // A second add of the same file shows one message and keeps the count at 1.
  list.N23Click();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0],
            "\xD2\xE0\xEA\xEE\xE9 \xF4\xE0\xE9\xEB \xF3\xE6\xE5 \xE5\xF1\xF2\xFC \xE2 "
            "\xF1\xEF\xE8\xF1\xEA\xE5");
  EXPECT_EQ(list.count(), 1);

  list.AddFile(script("b.pas"));
  // N24 removes the selected entry, here b.pas, which was just added. It leaves no selection, and
  // both list files are rewritten.
  list.N24Click();
  EXPECT_EQ(list.fullNames(), (Names{script("a.pas")}));
  EXPECT_EQ(list.selected(), -1);
  EXPECT_EQ(page.FileListIndex, -1);
  expectFilesInStep();
  list.N24Click();  // nothing selected
  EXPECT_EQ(list.count(), 1);
  // N25 clears every entry and rewrites both list files.
  list.N25Click();
  EXPECT_EQ(list.count(), 0);
  expectFilesInStep();
}

TEST_F(FileListTest, ListsFromADirectory) {
  // Create: the matching files, the first one loaded and remembered.
  chooser.answers.push_back(scripts.dir());
  // The chooser's queued answer names the scripts folder. The matching .pas files are listed in
  // name order, and the first is loaded and stored as fnScript.
  list.N33Click();
  EXPECT_EQ(list.fullNames(), (Names{script("a.pas"), script("b.pas")}));
  EXPECT_EQ(list.selected(), 0);
  EXPECT_EQ(editorText(), "text of a.pas\r\n");
  EXPECT_EQ(page.CurrentScriptFile, script("a.pas"));
  EXPECT_EQ(fnScript(), script("a.pas"));
  // Two PumpMessages calls are made while the command runs.
  EXPECT_EQ(view.pumps, 2);
  expectFilesInStep();

  // Add twice: no duplicates; the selection stays.
  kv::writeFileBytes(scripts / "d.pas", "d");
  chooser.answers.push_back(scripts.dir());
  chooser.answers.push_back(scripts.dir());
  list.N34Click();
  // The second add finds a, b and d already listed and appends nothing. The chooser starts from
  // the scripts folder.
  list.N34Click();
  EXPECT_EQ(list.fullNames(), (Names{script("a.pas"), script("b.pas"), script("d.pas")}));
  EXPECT_EQ(list.selected(), 0);
  EXPECT_EQ(chooser.starts.back(), scripts.dir());

  // Create on a directory without matching files changes nothing.
  TempDir empty;
  chooser.answers.push_back(empty.dir());
  // The empty folder has no matching files, so the list keeps its three entries and the current
  // file stays a.pas.
  list.N33Click();
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(page.CurrentScriptFile, script("a.pas"));

  // Add with no entry selected keeps the editor and its file; the mask follows the syntax.
  list.Unselect();
  // Syntax index 5 changes the mask. c.txt now matches, and being the only new name it is appended
  // last.
  page.setSyntaxIndex(5);
  chooser.answers.push_back(scripts.dir());
  list.N34Click();
  EXPECT_EQ(list.fullNames().back(), script("c.txt"));
  EXPECT_EQ(page.CurrentScriptFile, script("a.pas"));
  EXPECT_EQ(editorText(), "text of a.pas\r\n");

  // Unsaved changes and Cancel, or a cancelled chooser, end the command.
  memo.SetModified(true);
  view.answer = lib::Answer::Cancel;
  // Cancel ends the command before any folder is chosen. The following Ok reaches the chooser,
  // whose queue is empty, so it too ends with the count unchanged at 4.
  list.N33Click();
  view.answer = lib::Answer::Ok;
  list.N33Click();
  EXPECT_EQ(list.count(), 4);
  expectFilesInStep();
}

TEST_F(FileListTest, RememberAsCurrent) {
  open(script("b.pas"));
  // N31 writes the current file to fnScript in the program's ini file.
  list.N31Click();
  EXPECT_EQ(fnScript(), script("b.pas"));
  page.CurrentScriptFile = scripts / "gone.pas";
  // For a current file that does not exist, a message is shown and fnScript keeps b.pas.
  list.N31Click();
  EXPECT_EQ(view.messages, (Names{"\xD4\xE0\xE9\xEB : <" + scripts / "gone.pas" +
                                  ">  \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED !"}));
  EXPECT_EQ(fnScript(), script("b.pas"));
}

}  // namespace
}  // namespace kv::app
