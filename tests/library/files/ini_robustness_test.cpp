// INI files and the settings writes under careless use: a byte order mark, a settings file
// that is a symbolic link, a writable file in a read-only folder, several writes made as one,
// and names that hold a NUL byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library/files/files.h"
#include "library/files/ini_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using test::TempDir;

ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(IniRobustness, AByteOrderMarkHidesNoSection) {
  TempDir t;
  const std::string f = t.file("bom.ini", "\xEF\xBB\xBF[Main]\r\nName=one\r\n");
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "Name", "d", true), "one");
  PutToINI_StringParamW(f, "Main", "Name", "two");
  // The section is found and written in place: no second section of the same name.
  EXPECT_EQ(TempDir::read(f), "[Main]\r\nName=two\r\n");
}

TEST(IniRobustness, TheWrittenTextReadsAsTheSameDocument) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      // The marks go; every line keeps its own end (none after an unended last line).
      {"one mark", "\xEF\xBB\xBF[a]\r\nk=v", "[a]\r\nk=v"},
      {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF[a]\r\nk=v", "[a]\r\nk=v"},
      {"marks only", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF", ""},
      {"a mark not at the start stays", "[a]\n\xEF\xBB\xBFk=v", "[a]\n\xEF\xBB\xBFk=v"},
      {"bare line ends", "[a]\rk=v\n\r\n", "[a]\rk=v\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = IniFile(c.text).text();
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(IniFile(written).text(), written);
  }
  // The section behind two marks is the one a write finds.
  IniFile ini("\xEF\xBB\xBF\xEF\xBB\xBF[a]\r\nk=v");
  EXPECT_EQ(ini.read("a", "k"), "v");
  ASSERT_TRUE(ini.write("a", "k", "w"));
  EXPECT_EQ(ini.sections(), std::vector<std::string>{"a"});
}

TEST(IniRobustness, ALinkedSettingsFileIsWrittenWhereTheLinkLeads) {
  TempDir t;
  t.subdir("real");
  const std::string target = t.file("real/Kvoran.ini", "[Main]\r\nName=one\r\n");
  const std::string link = t / "Kvoran.ini";
  ASSERT_EQ(::symlink("real/Kvoran.ini", link.c_str()), 0);
  PutToINI_StringParamW(link, "Main", "Name", "two");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempDir::read(target), "[Main]\r\nName=two\r\n");
  // The lock's companion stands beside the file, where every path to it finds the same one.
  EXPECT_TRUE(TempDir::exists(target + ".lock"));
  EXPECT_FALSE(TempDir::exists(link + ".lock"));
}

TEST(IniRobustness, AWritableFileInAReadOnlyFolderIsNotWritable) {
  TempDir t;
  t.subdir("ro");
  const std::string f = t.file("ro/Kvoran.ini", "[Main]\r\nName=one\r\n");
  ::chmod((t / "ro").c_str(), 0555);
  // The guard and the atomic write agree: the folder must take the new file.
  EXPECT_FALSE(ThisDiskIsWritable(f));
  EXPECT_TRUE(ThisDiskIsReadOnly(f));
  PutToINI_StringParamW(f, "Main", "Name", "two");
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "Name", "d", true), "one");
  EXPECT_EQ(t.entries("ro"), 1u);
  // A writable folder with a writable file is writable, through a link too.
  const std::string ok = t.file("ok.ini", "");
  EXPECT_TRUE(ThisDiskIsWritable(ok));
  const std::string link = t / "link.ini";
  ASSERT_EQ(::symlink("ro/Kvoran.ini", link.c_str()), 0);
  EXPECT_FALSE(ThisDiskIsWritable(link));
}

TEST(IniRobustness, SeveralWritesAreOneReadAndOneWrite) {
  TempDir t;
  const std::string f = t.file("Kvoran.ini", "[START]\r\nWin_Left=1\r\n[Other]\r\nKeep=yes\r\n");
  const ino_t before = inodeOf(f);
  IniWrites writes;
  writes.putInteger("START", "Win_Left", 10);
  writes.putInteger("START", "Win_Top", 20);
  writes.putBoolean("EVAL", "YesClear_EvalExpr", true);
  writes.putString(" UM ", " UM_Res_Precis ", " 7 ");
  writes.putString("Bad]", "key", "refused");
  writes.commit(f);
  EXPECT_EQ(TempDir::read(f),
            "[START]\r\nWin_Left=10\r\nWin_Top=20\r\n[Other]\r\nKeep=yes\r\n\r\n"
            "[EVAL]\r\nYesClear_EvalExpr=1\r\n\r\n[UM]\r\nUM_Res_Precis=7\r\n");
  // One atomic replacement: the file changed its inode once, the lock file stays beside it.
  EXPECT_NE(inodeOf(f), before);
  EXPECT_TRUE(TempDir::exists(f + ".lock"));
  // Nothing is written to a folder that cannot be written.
  const std::string ro = t.subdir("ro", 0555);
  writes.commit(ro + "/Kvoran.ini");
  EXPECT_EQ(t.entries("ro"), 0u);
}

TEST(NamesWithNul, NameNoFileAndCreateNone) {
  TempDir t;
  const std::string real = t.file("real.txt", "x");
  const std::string withNul = real + std::string(1, '\0') + "zz";
  EXPECT_EQ(kv::osPath(withNul), "");
  EXPECT_FALSE(kv::readFileBytes(kv::osPath(withNul)).has_value());
  EXPECT_FALSE(kv::writeFileAtomic(kv::osPath(t / "new.txt" + std::string(1, '\0') + "x"), "y"));
  EXPECT_FALSE(kv::writeFileBytes(kv::osPath(t / "new.txt" + std::string(1, '\0') + "x"), "y"));
  PutToINI_StringParamW(t / "new.ini" + std::string(1, '\0') + "x", "Main", "Name", "v");
  EXPECT_EQ(GetFromINI_StringParamDef(real + std::string(1, '\0'), "Main", "Name", "d", true), "d");
  EXPECT_FALSE(ThisDiskIsWritable(t / "new.txt" + std::string(1, '\0') + "x"));
  EXPECT_EQ(t.entries(), 1u);
}

}  // namespace
}  // namespace kv::lib
