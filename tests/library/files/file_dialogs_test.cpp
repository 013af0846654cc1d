/*
 * Tests the file and folder dialog helpers without a real window. A scripted FileDialogs fake is
 * installed with setFileDialogs, and the fixture puts the previous one back after each test.
 * MakeFileDialogRequest is checked on its own, for how it derives the start folder, the file name
 * and the filter string. The Select* wrappers are checked through the fake: they trim the reply
 * and turn a cancelled dialog into an empty result or false. A last test installs no dialogs at
 * all.
 */
#include "library/files/file_dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

// Answers each dialog with the next scripted reply and records what it was asked.
class ScriptedDialogs : public FileDialogs {
 public:
  // Each dialog call takes the front reply. An empty optional stands for a cancelled dialog.
  std::deque<std::optional<std::string>> replies;
  std::vector<FileDialogRequest> files;
  // Both folder calls record into this one list, so a test can check the order of titles and start
  // folders across them.
  std::vector<std::string> folders;

  std::optional<std::string> selectFile(const FileDialogRequest& r) override {
    files.push_back(r);
    return next();
  }
  std::optional<std::string> selectFolder(const std::string& title) override {
    folders.push_back(title);
    return next();
  }
  std::optional<std::string> selectFolderWithCreate(const std::string& start) override {
    folders.push_back(start);
    return next();
  }

 private:
  // Running out of replies counts as a cancel. This keeps front() away from an empty deque.
  std::optional<std::string> next() {
    if (replies.empty()) return std::nullopt;
    auto r = replies.front();
    replies.pop_front();
    return r;
  }
};

class FileDialogsTest : public ::testing::Test {
 protected:
  // setFileDialogs returns the dialogs it replaces, so TearDown can restore them. Without that,
  // later tests would still call into this fixture's fake after it is destroyed.
  void SetUp() override { previous_ = setFileDialogs(&fake); }
  void TearDown() override { setFileDialogs(previous_); }
  ScriptedDialogs fake;

 private:
  FileDialogs* previous_ = nullptr;
};

const std::string kOfType = "\xD4\xE0\xE9\xEB\xFB \xF2\xE8\xEF\xE0 ";  // "Файлы типа "
const std::string kAll = "\xC2\xF1\xE5 \xF4\xE0\xE9\xEB\xFB|*.*";      // "Все файлы|*.*"

TEST(FileDialogRequests, StartDirectoryNameAndFilter) {
  using K = FileDialogRequest::Kind;
  struct Case {
    K kind;
    const char *dir, *fn, *filter;
    std::string wantDir, wantName, wantFilter;
  };
  // An empty dir takes the start folder from fn's directory part: "c:\\data\\x.csv" gives
  // "c:\\data\\" and keeps the whole name. A given dir wins and cuts the name to "x.csv". With no
  // filter, the extension of fn builds one, and no extension (even under "dir.x/") falls back to
  // kAll. Save appends kAll, a given Open filter gains a trailing '|', and inputs are trimmed.
  const Case cases[] = {
      {K::Open, "", "c:\\data\\x.csv", "", "c:\\data\\", "c:\\data\\x.csv",
       kOfType + "*.csv|*.csv|"},
      {K::Open, "/home/u", "/tmp/x.csv", "", "/home/u", "x.csv", kOfType + "*.csv|*.csv|"},
      {K::Open, " /d ", " n.txt ", "Text|*.txt", "/d", "n.txt", "Text|*.txt|"},
      {K::Open, "", "", "", "", "", kAll},
      {K::Open, "", "noext", "", "", "noext", kAll},
      {K::Open, "", "dir.x/noext", "", "dir.x/", "dir.x/noext", kAll},
      {K::Save, "", "/tmp/x.csv", "*.txt", "/tmp/", "/tmp/x.csv", kOfType + "|*.txt|" + kAll},
      {K::Save, "", "/tmp/x.csv", "", "/tmp/", "/tmp/x.csv", kOfType + "*.csv|*.csv|" + kAll},
      {K::Save, "", "", "", "", "", kAll},
  };
  for (const Case& c : cases) {
    FileDialogRequest r = MakeFileDialogRequest(c.kind, c.dir, c.fn, c.filter, " Title ");
    EXPECT_EQ(r.initialDir, c.wantDir) << c.fn;
    EXPECT_EQ(r.fileName, c.wantName) << c.fn;
    EXPECT_EQ(r.filter, c.wantFilter) << c.fn;
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.title, "Title");
    EXPECT_EQ(r.kind, c.kind);
  }
}

TEST_F(FileDialogsTest, FileDialogsReturnTheChoiceTrimmed) {
  // The replies are used in order: trimmed, then cancelled (which gives ""), then taken as it
  // stands.
  fake.replies = {std::string(" /tmp/a.txt "), std::nullopt, std::string("/tmp/b.txt")};
  EXPECT_EQ(SelectFile_Open("", "/tmp/x.csv", "", ""), "/tmp/a.txt");
  EXPECT_EQ(SelectFile_Open("", "", "", ""), "");
  EXPECT_EQ(SelectFile_Save("/tmp", "b.txt", "", "Save"), "/tmp/b.txt");
  ASSERT_EQ(fake.files.size(), 3u);
  EXPECT_EQ(fake.files[0].kind, FileDialogRequest::Kind::Open);
  EXPECT_EQ(fake.files[2].kind, FileDialogRequest::Kind::Save);
  EXPECT_EQ(fake.files[2].title, "Save");
}

TEST_F(FileDialogsTest, FolderDialogs) {
  test::TempDir t;
  // SelectDir trims the reply and adds one trailing '/'. That is why " /tmp " and "/tmp/" give the
  // same result.
  fake.replies = {std::string(" /tmp "), std::string("/tmp/"), std::nullopt};
  EXPECT_EQ(SelectDir("Pick"), "/tmp/");
  EXPECT_EQ(SelectDir("Pick"), "/tmp/");
  EXPECT_EQ(SelectDir("Pick"), "");
  EXPECT_EQ(fake.folders, (std::vector<std::string>{"Pick", "Pick", "Pick"}));

  fake.folders.clear();
  std::string dir = t / "missing";
  // The first call accepts the temporary folder and writes it back into dir. The second is
  // cancelled. The third names a folder that does not exist. Both of the last two return false and
  // leave dir unchanged.
  fake.replies = {t / "", std::nullopt, t / "gone"};
  EXPECT_TRUE(SelectDir_WithCreate(dir));
  EXPECT_EQ(dir, t.dir());
  EXPECT_FALSE(SelectDir_WithCreate(dir));  // cancelled
  EXPECT_FALSE(SelectDir_WithCreate(dir));  // chosen folder does not exist
  // A start folder that does not exist is not offered.
  EXPECT_EQ(fake.folders, (std::vector<std::string>{"", t.dir(), t.dir()}));
}

// The previous dialogs are saved here and restored at the end, as the fixture does.
TEST(FileDialogsAbsent, EveryDialogCountsAsCancelled) {
  FileDialogs* previous = setFileDialogs(nullptr);
  std::string dir = "/tmp";
  EXPECT_EQ(SelectFile_Open("", "a.txt", "", ""), "");
  EXPECT_EQ(SelectFile_Save("", "a.txt", "", ""), "");
  EXPECT_EQ(SelectDir("x"), "");
  EXPECT_FALSE(SelectDir_WithCreate(dir));
  setFileDialogs(previous);
}

}  // namespace
}  // namespace kv::lib
