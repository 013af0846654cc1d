#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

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
  EXPECT_EQ(kv::osPath("C:\\dir\\\xCF.txt"), "C:/dir/П.txt");
  ::setenv("KVORAN_PROGRAM_DIR", "/tmp/some//dir/", 1);
  EXPECT_EQ(kv::programDir(), "/tmp/some/dir/");
  ::unsetenv("KVORAN_PROGRAM_DIR");
  std::string dir = kv::programDir();
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir.front(), '/');
}
