/*
 * Tests the file helpers against real files in a fresh temporary directory per test. The helpers
 * covered are the write guard, copy, move and rename, unique names, create, attributes, sizes,
 * mask listings, the mount table, disk sizes and directories. Routines that fill a list take a
 * list id: the List struct lends a LineList to the handle table for as long as it lives. Each test
 * lists the inputs a routine must refuse and then checks that nothing on disk was changed or left
 * behind.
 */
#include "library/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "library/strings/lists.h"
#include "platform/file_io.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using test::TempDir;

// Keeps the permission, set-id and sticky bits so comparisons ignore the file-type bits. The stat
// result is unchecked, and st starts zeroed, so a missing path gives 0.
mode_t modeOf(const std::string& p) {
  struct stat st {};
  ::stat(kv::osPath(p).c_str(), &st);
  return st.st_mode & 07777;
}

// A list in the handle table for the routines that take a list id.
struct List {
  // lines is declared first, so it is built before borrowed and destroyed after it; the handle
  // table never holds a dead list.
  kv::LineList lines;
  BorrowedList borrowed{lines};
  ListId id() const { return borrowed.id(); }
};

TEST(WriteGuard, TestsTheTargetAndCreatesNothing) {
  TempDir t;
  std::string rw = t.file("rw.ini", "x"), ro = t.file("ro.ini", "x", 0444);
  std::string roDir = t.subdir("ro", 0555), plain = t.file("plain", "x");
  struct Case {
    std::string path;
    bool writable;
  };
  // A path that does not exist yet is judged by its nearest existing ancestor. That is why
  // "a/b/c/new.ini" under the writable temp folder is writable, any depth under the read-only
  // folder is not, and a regular file used as a folder refuses. Blank paths are false.
  const Case cases[] = {
      {rw, true},
      {"  " + rw + "  ", true},
      {ro, false},
      {t.dir(), true},
      {roDir, false},
      {t / "new.ini", true},
      {t / "a/b/c/new.ini", true},
      {roDir + "/new.ini", false},
      {roDir + "/deep/er/new.ini", false},
      {plain + "/new.ini", false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThisDiskIsWritable(c.path), c.writable) << c.path;
    EXPECT_EQ(ThisDiskIsReadOnly(c.path), !c.writable) << c.path;
  }
  // Testing must not create the file or the missing folders it looked through.
  EXPECT_FALSE(TempDir::exists(t / "new.ini"));
  EXPECT_FALSE(TempDir::exists(t / "a"));
  EXPECT_EQ(t.entries("ro"), 0u);
}

TEST(WriteGuard, BackslashesAreSeparators) {
  TempDir t;
  t.subdir("sub");
  // "sub\\x.ini" resolves into sub, so a backslash splits the path just as '/' does.
  std::string win = t.dir() + "sub\\x.ini";
  EXPECT_TRUE(ThisDiskIsWritable(win));
  EXPECT_TRUE(ThisDiskIsWritable(t.dir() + "missing\\x.ini"));
}

TEST(CopyFile, CopiesEveryBlockThroughATemporaryFile) {
  TempDir t;
  std::string data(100000, '\0');
  // i * 7 + 3 wraps at 256 into a repeating pattern, so a skipped or misplaced block changes the
  // compared bytes.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  std::string from = t.file("from.bin", data), to = t / "to.bin";
  EXPECT_TRUE(CopyFile(" " + from + " ", to));
  EXPECT_EQ(TempDir::read(to), data);
  EXPECT_EQ(TempDir::read(from), data);
  EXPECT_EQ(t.entries(), 2u);  // no temporary file left behind

  // Over an existing file: replaced, its permissions kept.
  std::string old = t.file("old.bin", "old contents", 0600);
  // A copy over an existing file replaces its contents but keeps its mode of 0600.
  EXPECT_TRUE(CopyFile(from, old));
  EXPECT_EQ(TempDir::read(old), data);
  EXPECT_EQ(modeOf(old), 0600u);

  // Names in another letter case are other files here.
  std::string lower = t.file("a.txt", "lower");
  // On this file system "a.txt" and "A.txt" are two files, so the copy is allowed.
  EXPECT_TRUE(CopyFile(lower, t / "A.txt"));
  EXPECT_EQ(TempDir::read(t / "A.txt"), "lower");
}

TEST(CopyFile, RefusesAndLosesNothing) {
  TempDir t;
  std::string src = t.file("src.txt", "source");
  std::string ro = t.file("ro.txt", "keep me", 0444);
  std::string fifo = t.fifo("pipe");
  std::string dir = t.subdir("dir");
  // A hard link shares the source's inode, so the copy must be refused by file identity as well as
  // by name.
  ASSERT_EQ(::link(kv::osPath(src).c_str(), kv::osPath(t / "hard.txt").c_str()), 0);
  const std::pair<std::string, std::string> refused[] = {
      {src, src},                        // the same name
      {src, t.dir() + "./src.txt"},      // the same file by another path
      {src, t / "hard.txt"},             // the same file by a hard link
      {src, ro},                         // a read-only target
      {src, dir},                        // a directory as target
      {src, t / "missing/x.txt"},        // no such target directory
      {t / "missing.txt", t / "x.txt"},  // no source
      {dir, t / "x.txt"},                // a directory as source
      {fifo, t / "x.txt"},               // a FIFO is never opened
      {"", t / "x.txt"},
      {src, " "},
  };
  for (const auto& [from, to] : refused) EXPECT_FALSE(CopyFile(from, to)) << from << " -> " << to;
  EXPECT_EQ(TempDir::read(src), "source");
  EXPECT_EQ(TempDir::read(ro), "keep me");
  EXPECT_FALSE(TempDir::exists(t / "x.txt"));
  // Only src.txt, ro.txt, pipe, dir and hard.txt remain: no refused copy left a target or a
  // temporary file.
  EXPECT_EQ(t.entries(), 5u);
}

TEST(MoveFile, RenamesOrRefusesLeavingTheFile) {
  TempDir t;
  std::string a = t.file("a.txt", "alpha");
  EXPECT_TRUE(MoveFile(a, t / "b.txt"));
  EXPECT_FALSE(TempDir::exists(a));
  EXPECT_EQ(TempDir::read(t / "b.txt"), "alpha");

  std::string b = t / "b.txt";
  std::string ro = t.file("ro.txt", "read-only", 0444);
  std::string target = t.file("target.txt", "guarded", 0444);
  ASSERT_EQ(::link(kv::osPath(b).c_str(), kv::osPath(t / "hard.txt").c_str()), 0);
  // Unlike CopyFile, MoveFile refuses a target that differs only in letter case. It also refuses
  // read-only sources and targets, and a hard link to the same file.
  const std::pair<std::string, std::string> refused[] = {
      {b, b},
      {" " + b + " ", t / "B.TXT"},  // the same name in another letter case
      {b, t / "hard.txt"},           // the same file
      {ro, t / "moved.txt"},         // a read-only source
      {b, target},                   // a read-only target
      {t / "none.txt", t / "moved.txt"},
      {b, t / "missing/moved.txt"},
  };
  for (const auto& [from, to] : refused) EXPECT_FALSE(MoveFile(from, to)) << from << " -> " << to;
  EXPECT_EQ(TempDir::read(b), "alpha");
  EXPECT_EQ(TempDir::read(ro), "read-only");
  EXPECT_EQ(TempDir::read(target), "guarded");
  EXPECT_FALSE(TempDir::exists(t / "B.TXT"));
  EXPECT_FALSE(TempDir::exists(t / "moved.txt"));
}

TEST(MoveFile, AcrossFileSystemsCopiesThenDeletes) {
  TempDir t;
  // The test runs only when /dev/shm is on another device and writable. There a plain rename
  // fails, so the move must copy and then delete the source.
  struct stat here {
  }, shm{};
  if (::stat(t.dir().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system";
  std::string from = t.file("cross.txt", "across");
  // The process id keeps concurrent runs apart. The file lies outside the temporary folder, so it
  // is unlinked by hand.
  std::string to = "/dev/shm/kv_move_" + std::to_string(::getpid()) + ".txt";
  EXPECT_TRUE(MoveFile(from, to));
  EXPECT_FALSE(TempDir::exists(from));
  EXPECT_EQ(TempDir::read(to), "across");
  ::unlink(to.c_str());
}

TEST(RenameFile, NewNameWithinTheSameDirectory) {
  TempDir t;
  std::string a = t.file("a.txt", "a");
  t.file("taken.txt", "taken");
  // Only the name part of the new name counts, trimmed: "/some/other/place/b.txt " becomes b.txt
  // in a's own folder.
  EXPECT_TRUE(RenameFile(" " + a + " ", "/some/other/place/b.txt "));
  EXPECT_EQ(TempDir::read(t / "b.txt"), "a");
  EXPECT_FALSE(TempDir::exists(a));

  // A change of letter case alone works.
  EXPECT_TRUE(RenameFile(t / "b.txt", "B.txt"));
  EXPECT_TRUE(TempDir::exists(t / "B.txt"));
  EXPECT_FALSE(TempDir::exists(t / "b.txt"));

  std::string b = t / "B.txt";
  // The refusals are an existing name, an unchanged name, an empty name on either side, a new name
  // with no name part ("dir/"), "..", and a missing source.
  const std::pair<std::string, std::string> refused[] = {
      {b, "taken.txt"},          {b, "B.txt"}, {b, ""}, {"", "x.txt"}, {b, "dir/"}, {b, ".."},
      {t / "none.txt", "x.txt"},
  };
  for (const auto& [from, to] : refused) EXPECT_FALSE(RenameFile(from, to)) << from << " -> " << to;
  EXPECT_EQ(TempDir::read(b), "a");
  EXPECT_EQ(TempDir::read(t / "taken.txt"), "taken");
}

TEST(GetUniFileName, FirstFreeNumberedName) {
  TempDir t;
  // The name comes back unchanged while it is free. Otherwise numbering starts at 1, and the
  // second argument is the digit width: 3 gives "a-001" and 0 gives no padding.
  EXPECT_EQ(GetUniFileName(t / "a.txt", 0), t / "a.txt");
  t.file("a.txt", "");
  EXPECT_EQ(GetUniFileName(t / "a.txt", 3), t / "a-001.txt");
  EXPECT_EQ(GetUniFileName(t / "a.txt", 256 + 2), t / "a-01.txt");  // CountChar is a byte
  t.file("a-1.txt", "");
  EXPECT_EQ(GetUniFileName(t / "a.txt", 0), t / "a-2.txt");
  t.subdir("a-2.txt");  // any entry takes the name
  EXPECT_EQ(GetUniFileName(t / "a.txt", 0), t / "a-3.txt");

  t.subdir("d.x");
  t.file("d.x/noext", "");
  // Only the last path component is searched for an extension, so "d.x/noext" becomes "noext-1"
  // rather than a name built around ".x".
  EXPECT_EQ(GetUniFileName(t / "d.x/noext", 0), t / "d.x/noext-1");
  // The name keeps the directory part as given.
  EXPECT_EQ(GetUniFileName(t.dir() + "d.x\\noext", 0), t.dir() + "d.x\\noext-1");
}

TEST(CreateFile, CreatesOrEmptiesOrdinaryFilesOnly) {
  TempDir t;
  std::string full = t.file("full.txt", "data"), ro = t.file("ro.txt", "keep", 0444);
  std::string fifo = t.fifo("pipe"), dir = t.subdir("dir");
  // kvCreateFile makes a new empty file or truncates an existing one. It refuses read-only files,
  // FIFOs, folders, missing parents and empty names.
  EXPECT_TRUE(kvCreateFile(t / "new.txt"));
  EXPECT_EQ(TempDir::read(t / "new.txt"), "");
  EXPECT_TRUE(kvCreateFile(full));
  EXPECT_EQ(TempDir::read(full), "");
  for (const std::string& name : {ro, fifo, dir, t / "missing/x.txt", std::string()})
    EXPECT_FALSE(kvCreateFile(name)) << name;
  EXPECT_EQ(TempDir::read(ro), "keep");
}

TEST(FileAttr, ReadsAndSetsTheReadOnlyBit) {
  TempDir t;
  struct Case {
    std::string name;
    bool result;
    int attr;
  };
  // The result is true only when some attribute is set, so a plain file gives false with 0. a is
  // overwritten even on failure: it starts at 99 and comes back 0 for a missing file. A leading
  // dot reads as hidden, and a FIFO reads as a system file.
  const Case cases[] = {
      {t.file("plain.txt", "x"), false, 0},
      {t.file("ro.txt", "x", 0444), true, faReadOnly},
      {t.file(".hidden", "x"), true, faHidden},
      {t.subdir("dir"), true, faDirectory},
      {t.fifo("pipe"), true, faSysFile},
      {t / "missing.txt", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    int a = 99;
    EXPECT_EQ(GetFileAttr(c.name, a), c.result) << c.name;
    EXPECT_EQ(a, c.attr) << c.name;
  }

  std::string f = t / "plain.txt";
  int a = 0;
  // Setting read-only clears every write bit (0222).
  EXPECT_TRUE(SetFileAttr(f, faReadOnly));
  EXPECT_TRUE(GetFileAttr(f, a));
  EXPECT_EQ(a, faReadOnly);
  EXPECT_EQ(modeOf(f) & 0222, 0u);
  // Clearing the attribute gives back owner write (0200). After that no attribute is set, so
  // GetFileAttr returns false.
  EXPECT_TRUE(SetFileAttr(f, 0));
  EXPECT_FALSE(GetFileAttr(f, a));
  EXPECT_NE(modeOf(f) & 0200, 0u);
  EXPECT_FALSE(SetFileAttr(t / "missing.txt", 0));
}

TEST(FileSizes, StatOnlyAndMissingFilesCountZero) {
  TempDir t;
  std::string ten = t.file("ten.txt", "0123456789");
  t.file("two.txt", "ab");
  t.file(".hidden.txt", "hidden file");
  t.subdir("dir.txt");
  t.fifo("pipe.txt");  // stat'ed, never opened: no hang
  // The name is trimmed. Sizes come from stat alone, so the FIFO is never opened and cannot block.
  // Folders and missing names count 0.
  EXPECT_EQ(GetFileSize(" " + ten + " "), 10);
  for (const std::string& name : {t / "missing", t / "dir.txt", t / "pipe.txt", std::string()})
    EXPECT_EQ(GetFileSize(name), 0) << name;

  List list;
  // Missing entries add nothing, so the total is 10. List id 0 gives 0.
  list.lines.assignLines({ten, t / "missing1", " " + t / "missing2" + " "});
  EXPECT_EQ(GetFilesListSize(list.id()), 10);
  EXPECT_EQ(GetFilesListSize(0), 0);
  // 12 is ten.txt plus two.txt. The 11-byte hidden file, the folder and the FIFO do not count.
  EXPECT_EQ(GetFilesMaskSize(t / "*.txt"), 12);
  EXPECT_EQ(GetFilesMaskSize(t / "*.none"), 0);
}

TEST(FileSizes, SizesBeyond32Bits) {
  TempDir t;
  std::string big = t / "sparse.bin";
  int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 5 << 30 is 5368709120 bytes, beyond 32 bits. ftruncate makes a sparse file of that size
  // without writing it, and the test skips where that fails.
  const off_t size = off_t(5) << 30;
  bool sparse = ::ftruncate(fd, size) == 0;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "no sparse files here";
  EXPECT_EQ(GetFileSize(big), size);
  EXPECT_EQ(GetFilesMaskSize(t / "*.bin"), size);
}

class Masks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seven 5-byte files, three folders (one hidden) and a FIFO, with names chosen to probe dots,
    // hidden entries and sorting.
    for (const char* name : {"b.txt", "a.txt", "c.dat", "noext", "x", "x.y.txt", ".hid.txt"})
      t.file(name, "12345");
    t.subdir("sub.txt");
    t.subdir("other");
    t.subdir(".git");
    t.fifo("pipe.txt");
  }
  std::vector<std::string> files(const std::string& mask) {
    List list;
    // The stale line shows that GetListFiles clears the list before filling it, and n must equal
    // the final count.
    list.lines.add("stale line");
    int n = GetListFiles(mask, list.id());
    EXPECT_EQ(n, list.lines.count());
    return list.lines.lines();
  }
  std::vector<std::string> dirs(const std::string& mask, bool full) {
    List list;
    int n = GetListDirs(mask, list.id(), full);
    EXPECT_EQ(n, list.lines.count());
    return list.lines.lines();
  }
  TempDir t;
};

TEST_F(Masks, ListFilesByMask) {
  using V = std::vector<std::string>;
  const std::string d = t.dir();
  // A listing keeps hidden files and the FIFO and leaves folders out. Names sort by bytes, so
  // ".hid.txt" comes before "a.txt".
  EXPECT_EQ(files(d + "*.txt"),
            (V{d + ".hid.txt", d + "a.txt", d + "b.txt", d + "pipe.txt", d + "x.y.txt"}));
  EXPECT_EQ(files(d + "*.*").size(), 8u);  // every non-directory, names without a dot too
  // "x.*" also matches "x", which has no dot.
  EXPECT_EQ(files(d + "x.*"), (V{d + "x", d + "x.y.txt"}));
  EXPECT_EQ(files(d + "?.txt"), (V{d + "a.txt", d + "b.txt"}));
  EXPECT_EQ(files(d + "A.TXT"), V{});  // names compare exactly
  EXPECT_EQ(files(d + "noext"), V{d + "noext"});
  EXPECT_EQ(files(d + "sub.txt"), V{});
  EXPECT_EQ(files(d + "*.none"), V{});
  EXPECT_EQ(files("  "), V{});
  // A mask with no name part, a file used as a folder, a missing folder and list id 0 all give
  // nothing.
  EXPECT_EQ(files(d), V{});
  EXPECT_EQ(files(d + "a.txt/*"), V{});  // not a directory
  EXPECT_EQ(files(d + "missing/*"), V{});
  EXPECT_EQ(GetListFiles(d + "*", 0), 0);

  // The directory part comes back as given, backslashes and all.
  t.file("sub.txt/in.txt", "");
  EXPECT_EQ(files(d + "sub.txt\\*.txt"), V{d + "sub.txt\\in.txt"});
  EXPECT_EQ(FilesOfMask(d + "sub.txt\\*"), V{d + "sub.txt\\in.txt"});
}

TEST_F(Masks, CountOrdinaryFiles) {
  const std::string d = t.dir();
  EXPECT_EQ(GetCountFiles(d + "*.txt"), 3);  // not hidden, no directory, no FIFO
  // Counting, unlike listing, skips hidden files, folders and the FIFO. "*.txt" counts a.txt,
  // b.txt and x.y.txt. "*" counts b.txt, a.txt, c.dat, noext, x and x.y.txt.
  EXPECT_EQ(GetCountFiles(d + "*"), 6);
  EXPECT_EQ(GetCountFiles(d + "missing/*"), 0);
  // 30 is six counted files of 5 bytes each, so the size uses the same set as the count.
  EXPECT_EQ(GetFilesMaskSize(d + "*"), 30);
}

TEST_F(Masks, ListDirectories) {
  using V = std::vector<std::string>;
  const std::string d = t.dir();
  // The hidden ".git" is left out, the mask is trimmed, and the last argument chooses full paths
  // or bare names.
  EXPECT_EQ(dirs(d + "*", true), (V{d + "other", d + "sub.txt"}));
  EXPECT_EQ(dirs(" " + d + "*.txt ", false), V{"sub.txt"});
  EXPECT_EQ(dirs(d + "*", false), (V{"other", "sub.txt"}));
  EXPECT_EQ(GetListDirs(d + "*", 0, true), 0);
}

TEST_F(Masks, NamesNotWrittenInCp1251AreLeftOut) {
  const std::string d = t.dir();
  // Not UTF-8 at all, and a character the code page does not have.
  for (const char* name : {"\xFF\xFE.bad", "\xE6\x97\xA5.bad"}) {
    int fd = ::open((d + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // A Cyrillic name comes back in CP1251.
  t.file("\xE4\xE0.bad", "");  // "да", in UTF-8 on disk
  // Names on disk are UTF-8, so the mask uses osPath's form of the folder. Of the three ".bad"
  // files, only the one whose name converts comes back, in code-page form.
  EXPECT_EQ(files(osPath(d) + "*.bad"), std::vector<std::string>{d + "\xE4\xE0.bad"});
}

TEST(Drives, MountTableToDrives) {
  const char* table =
      "/dev/vda / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
      "/dev/vdb /data ext4 rw 0 0\n"
      "tmpfs /data tmpfs rw 0 0\n"                // mounted over /data
      "/dev/vdc /mnt/\xE6\x97\xA5 ext4 rw 0 0\n"  // not in CP1251
      "broken line\n";
  // Of nine lines, the broken one and the mount point the code page cannot hold are dropped. The
  // two /data lines become one entry with the later type, a ramdisk. The "\\040" escape turns into
  // a space.
  std::vector<MountEntry> m = ParseMountTable(table);
  ASSERT_EQ(m.size(), 6u);
  const std::pair<const char*, int> want[] = {
      {"/", kDriveFixed},         {"/proc", kDriveNoRootDir},     {"/dev/shm", kDriveRamdisk},
      {"/mnt/nfs", kDriveRemote}, {"/media/cd rom", kDriveCdrom}, {"/data", kDriveRamdisk},
  };
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].path, want[i].first);
    EXPECT_EQ(m[i].type, want[i].second) << m[i].path;
  }
}

TEST(Drives, ListsThisSystemsMountPoints) {
  // In a chroot or a container without its own root mount, "/" is no mount point here.
  const std::optional<std::string> table = kv::readFileBytes("/proc/self/mounts");
  const std::vector<MountEntry> mounts = ParseMountTable(table.value_or(""));
  // Reading with value_or("") means a missing /proc/self/mounts parses as no mounts and leads to
  // the skip.
  if (std::none_of(mounts.begin(), mounts.end(), [](const MountEntry& m) { return m.path == "/"; }))
    GTEST_SKIP() << "\"/\" is no mount point here (a chroot)";
  List list;
  int n = GetListDrives("", false, list.id(), true);
  EXPECT_EQ(n, list.lines.count());
  EXPECT_GE(list.lines.indexOf("/"), 0);
  EXPECT_LT(list.lines.indexOf("/proc"), 0);

  // Each call replaces the list. A true second argument appends "=" and the trimmed first argument
  // to every line.
  GetListDrives("3", true, list.id(), false);
  for (const std::string& line : list.lines.lines())
    EXPECT_EQ(line.substr(line.size() - 2), "=3") << line;
  // The last argument decides /proc: the first call, with true, left it out, and this call, with
  // false, keeps it.
  GetListDrives(" 1 ", true, list.id(), false);
  EXPECT_GE(list.lines.indexOf("/proc=1"), 0);
  EXPECT_EQ(GetListDrives("", false, 0, false), 0);
}

TEST(Drives, SizesAndExistence) {
  TempDir t;
  EXPECT_FALSE(DiskExist(""));
  // Empty or blank input gives 0, but a missing path gives -1, so the two cases can be told apart.
  EXPECT_EQ(GetDiskSize(""), 0);
  EXPECT_EQ(GetDiskFree("  "), 0);
  EXPECT_TRUE(DiskExist(t.dir()));
  std::int64_t size = GetDiskSize(t.dir()), free = GetDiskFree(t.dir());
  EXPECT_GT(size, 0);
  EXPECT_GE(free, 0);
  EXPECT_LE(free, size);
  EXPECT_FALSE(DiskExist(t / "missing"));
  EXPECT_EQ(GetDiskSize(t / "missing"), -1);
  EXPECT_EQ(GetDiskFree(t / "missing"), -1);
}

TEST(Directories, CreateDirIsTrueWhenThePathIsADirectory) {
  TempDir t;
  std::string ro = t.subdir("ro", 0555);
  std::string file = t.file("file", "x");
  struct Case {
    std::string path;
    bool result;
  };
  // Every missing level is created, and an existing folder counts as success. Backslashes separate
  // levels, so "w\\x\\" makes w/x. Paths under a read-only folder or a file, the file itself, and
  // an empty path fail.
  const Case cases[] = {
      {t / "a/b/c", true},  // every level
      {t / "a/b", true},    // already there
      {t.dir() + "w\\x\\", true}, {t.dir(), true}, {ro + "/new", false},
      {file + "/sub", false},     {file, false},   {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CreateDir(c.path), c.result) << c.path;
  EXPECT_TRUE(DirExist(t / "a/b/c"));
  EXPECT_TRUE(DirExist(t / "w/x"));
  EXPECT_EQ(t.entries("ro"), 0u);
}

TEST(Directories, ExistenceNamesAndCurrentDirectory) {
  TempDir t;
  std::string file = t.file("f", "x");
  EXPECT_TRUE(DirExist(" " + t.dir() + " "));
  EXPECT_FALSE(DirExist(file));
  EXPECT_FALSE(DirExist(""));

  struct Name {
    const char *in, *out;
    bool absolute;
  };
  // NormalDirName trims, appends '/' unless the name already ends in a separator, and returns
  // whether the path is absolute. "C:\\Dir\\" is not absolute here. An empty name stays empty and
  // returns true.
  const Name names[] = {{" /a/b ", "/a/b/", true},
                        {"/a/", "/a/", true},
                        {"rel", "rel/", false},
                        {"C:\\Dir\\", "C:\\Dir\\", false},
                        {"", "", true}};
  for (const Name& n : names) {
    std::string dir = n.in;
    EXPECT_EQ(NormalDirName(dir), n.absolute) << n.in;
    EXPECT_EQ(dir, n.out);
  }

  // The working folder is shared by the whole process, so it is saved here and restored after the
  // checks.
  auto here = std::filesystem::current_path();
  EXPECT_TRUE(ChangeDir(t.dir()));
  EXPECT_EQ(std::filesystem::current_path().string() + "/", t.dir());
  EXPECT_FALSE(ChangeDir(t / "missing"));
  EXPECT_FALSE(ChangeDir(file));
  EXPECT_FALSE(ChangeDir(" "));
  std::filesystem::current_path(here);

  std::string dir;
  // Both folder names must end in '/', so callers can append a file name directly.
  Get_ProgramDirName(dir);
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(GetWindowsDirectory().back(), '/');
}

}  // namespace
}  // namespace kv::lib
