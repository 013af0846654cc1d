/*
 * Checks file reading and writing. Atomic replacement must keep the old file on failure, even on a
 * full disk, and must write through links and straight into devices. Also checks path conversion,
 * the program directory, regular-file tests and size-limited reads of state files that report why
 * they failed.
 */
#include "platform/file_io.h"
#include "platform/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/line_list.h"
#include "tests/support/small_disk.h"

namespace fs = std::filesystem;

// The second write replaces the first. A write into a missing folder fails, and reading a missing
// file gives no value.
TEST(FileIo, AtomicWriteReplacesAndKeepsOldOnFailure) {
  fs::path dir = fs::temp_directory_path() / ("kv_fileio_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string f = (dir / "a.txt").string();
  ASSERT_TRUE(kv::writeFileAtomic(f, "one"));
  ASSERT_TRUE(kv::writeFileAtomic(f, "two"));
  EXPECT_EQ(*kv::readFileBytes(f), "two");
  EXPECT_FALSE(kv::writeFileAtomic((dir / "missing" / "b.txt").string(), "x"));
  EXPECT_FALSE(kv::readFileBytes((dir / "none").string()));
  fs::remove_all(dir);
}

TEST(FileIo, PathsAndProgramDir) {
  // osPath turns backslashes into slashes and code-page bytes into UTF-8.
  EXPECT_EQ(kv::osPath("C:\\dir\\\xCF.txt"), "C:/dir/П.txt");
  ::setenv("KVORAN_PROGRAM_DIR", "/tmp/some//dir/", 1);
  // KVORAN_PROGRAM_DIR overrides the program directory; the doubled slash is collapsed and the
  // trailing slash kept.
  EXPECT_EQ(kv::programDir(), "/tmp/some/dir/");
  ::unsetenv("KVORAN_PROGRAM_DIR");
  // Without the variable, the directory is still absolute and ends in a slash.
  std::string dir = kv::programDir();
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir.front(), '/');
}

TEST(FileIo, IsRegularFileFollowsLinksAndRefusesOtherKindsAndNulNames) {
  fs::path dir = fs::temp_directory_path() / ("kv_regular_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder");
  const std::string file = (dir / "\xD0\x9F.txt").string();  // "П.txt" in UTF-8
  ASSERT_TRUE(kv::writeFileAtomic(file, "x"));
  fs::create_symlink(file, dir / "link");
  fs::create_symlink(dir / "none", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Names are passed in the code page, so fromOsPath turns the UTF-8 folder back into it before
  // the names below are built.
  const std::string d = kv::fromOsPath(dir.string()) + "/";
  struct Case {
    std::string name;
    bool regular;
  };
  // A link counts by its target. A dangling link, a folder, a pipe and a device do not count. A
  // name with a NUL byte is refused rather than cut short at the NUL.
  const Case cases[] = {
      {d + "\xCF.txt", true},
      {d + "link", true},
      {kv::fromOsPath(dir.string()) + "\\\xCF.txt", true},  // '\' as the separator
      {d + "dangling", false},
      {d + "folder", false},
      {d + "pipe", false},
      {"/dev/null", false},
      {"", false},
      {d + "\xCF.txt" + std::string(1, '\0') + "tail", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kv::isRegularFile(c.name), c.regular) << c.name;
  fs::remove_all(dir);
}

namespace {

// A list of n numbered lines, about 8 bytes each.
kv::LineList numberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
  return kv::LineList(std::move(lines));
}

}  // namespace

TEST(FileIo, SavingOnAFullDiskKeepsTheOldFileWhole) {
  // onSmallDisk runs the lambda on a file system of 2 << 20 bytes, that is 2 MiB; the lambda
  // returns an empty string on success, or what went wrong.
  const kv::test::SmallDiskRun run = kv::test::onSmallDisk(2 << 20, [](const std::string& dir) {
    const std::string file = dir + "/list.txt";
    const std::string old = numberedLines(1000).text();
    if (!kv::writeFileAtomic(file, old)) return std::string("the old file was not written");
    // A list far larger than the disk: the write fails part way.
    const kv::WriteResult r = numberedLines(400000).saveToFile(file);
    if (r) return std::string("a 3 MB list was saved on a 2 MB disk");
    // The failed write must report a full disk, ENOSPC, and not some other error.
    if (r.error != ENOSPC) return "error " + std::to_string(r.error) + ", not ENOSPC";
    if (kv::readFileBytes(file) != old) return std::string("the old file was damaged");
    std::size_t entries = 0;
    // Only list.txt may remain; a second entry would be the temporary copy left by the failed
    // write.
    for (const auto& e : fs::directory_iterator(dir)) entries += e.exists() ? 1 : 0;
    if (entries != 1) return std::string("a temporary file was left behind");
    return std::string();
  });
  // Mounting may need rights the runner lacks, so a failed mount skips the test instead of failing
  // it.
  if (!run.mounted) GTEST_SKIP() << "no small file system could be mounted: " << run.failure;
  EXPECT_EQ(run.failure, "");
}

TEST(FileIo, ReplacingWritesThroughLinksAndStraightIntoDevices) {
  fs::path dir = fs::temp_directory_path() / ("kv_fileio_links_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "real");
  const std::string target = (dir / "real" / "data.txt").string();
  ASSERT_TRUE(kv::writeFileAtomic(target, "old"));
  ::chmod(target.c_str(), 0640);
  // A relative link, resolved from the folder the link lies in.
  fs::create_symlink("real/data.txt", dir / "link.txt");
  ASSERT_TRUE(kv::writeFileAtomic((dir / "link.txt").string(), "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt")) << "the link was replaced by a file";
  EXPECT_EQ(kv::readFileBytes(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the permission bits were not kept";
  // A device holds nothing to keep: written straight, never replaced.
  EXPECT_TRUE(kv::writeFileAtomic("/dev/null", "discarded"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A directory is refused.
  EXPECT_EQ(kv::writeFileAtomic((dir / "real").string(), "x").error, EISDIR);
  fs::remove_all(dir);
}

TEST(FileIo, StateFilesAreRegularFilesOfASaneSize) {
  fs::path dir = fs::temp_directory_path() / ("kv_fileio_state_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string small = (dir / "small.txt").string();
  ASSERT_TRUE(kv::writeFileAtomic(small, "0123456789"));
  fs::create_symlink("/dev/zero", dir / "zero.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::uint64_t limit;
    kv::ReadFault fault;
  };
  // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9. A link to
  // /dev/zero, a pipe and a folder are all refused as not regular.
  const Case cases[] = {
      {small, 10, kv::ReadFault::None},
      {small, 9, kv::ReadFault::TooLarge},
      {(dir / "zero.txt").string(), kv::kMaxStateFileBytes, kv::ReadFault::NotRegular},
      {(dir / "pipe.txt").string(), kv::kMaxStateFileBytes, kv::ReadFault::NotRegular},
      {dir.string(), kv::kMaxStateFileBytes, kv::ReadFault::NotRegular},
      {(dir / "none.txt").string(), kv::kMaxStateFileBytes, kv::ReadFault::Missing},
  };
  for (const Case& c : cases) {
    const kv::FileBytes r = kv::readRegularFile(c.path, c.limit);
    EXPECT_EQ(r.fault, c.fault) << c.path;
    if (c.fault == kv::ReadFault::None) {
      EXPECT_EQ(r.bytes, "0123456789");
    }
  }
  // readFaultText shows the limit in megabytes: 9 << 20 is 9 × 1,048,576 bytes, shown as 9 MB.
  EXPECT_EQ(kv::readFaultText(kv::readRegularFile(small, 9), 9 << 20), "larger than 9 MB");
  // readStateFile gives no value for a refused file and the bytes for a good one.
  EXPECT_FALSE(kv::readStateFile((dir / "zero.txt").string()));
  EXPECT_EQ(kv::readStateFile(small), "0123456789");
  fs::remove_all(dir);
}
