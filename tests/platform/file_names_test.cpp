/*
 * Checks how paths split into folder, name and extension under two rules. Also checks where the
 * program, the executable and shipped files are found. The folder keeps its trailing separator, so
 * folder and name together give back the path.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/cp1251_text.h"
#include "platform/file_io.h"

namespace kv {
namespace {

using namespace cp1251::literals;

// Each name split by the folder rule ('/' and '\') and by the script functions' rule, which
// also ends a folder at the drive colon.
TEST(FileNames, FolderNameAndExtension) {
  // The expected folder, name and extension under one rule.
  struct Rule {
    std::string_view folder, name, extension;
  };
  struct Case {
    const char* what;
    std::string_view path;
    // The results under the plain rule, then under kFolderOrDriveSeparators.
    Rule folders, scripts;
  } const cases[] = {
      {"backslashes and a drive",
       "C:\\dir\\a.pas",
       {"C:\\dir\\", "a.pas", ".pas"},
       {"C:\\dir\\", "a.pas", ".pas"}},
      {"slashes", "/home/u/a.txt", {"/home/u/", "a.txt", ".txt"}, {"/home/u/", "a.txt", ".txt"}},
      {"both separators",
       "dir/sub\\a.b.c",
       {"dir/sub\\", "a.b.c", ".c"},
       {"dir/sub\\", "a.b.c", ".c"}},
      {"a drive alone", "C:a.pas", {"", "C:a.pas", ".pas"}, {"C:", "a.pas", ".pas"}},
      {"a colon in a Linux name",
       "/tmp/x:y.txt",
       {"/tmp/", "x:y.txt", ".txt"},
       {"/tmp/x:", "y.txt", ".txt"}},
      {"a trailing separator", "C:\\dir\\", {"C:\\dir\\", "", ""}, {"C:\\dir\\", "", ""}},
      {"the root", "/", {"/", "", ""}, {"/", "", ""}},
      {"no separator", "name.txt", {"", "name.txt", ".txt"}, {"", "name.txt", ".txt"}},
      {"a point only in the folder",
       "c:\\dir.x\\name",
       {"c:\\dir.x\\", "name", ""},
       {"c:\\dir.x\\", "name", ""}},
      {"a name ending in a point", "dir/a.", {"dir/", "a.", "."}, {"dir/", "a.", "."}},
      {"a hidden file",
       "dir/.profile",
       {"dir/", ".profile", ".profile"},
       {"dir/", ".profile", ".profile"}},
      {"empty", "", {"", "", ""}, {"", "", ""}},
      {"Cyrillic names",
       "Д:\\Папка\\Файл.пас"_cp1251,
       {"Д:\\Папка\\"_cp1251, "Файл.пас"_cp1251, ".пас"_cp1251},
       {"Д:\\Папка\\"_cp1251, "Файл.пас"_cp1251, ".пас"_cp1251}},
      {"a Cyrillic drive alone",
       "Д:файл"_cp1251,
       {"", "Д:файл"_cp1251, ""},
       {"Д:"_cp1251, "файл"_cp1251, ""}},
  };
  for (const Case& c : cases) {
    // Under the drive rule a colon anywhere ends the folder, so C:a.pas gives the folder C: and
    // /tmp/x:y.txt gives /tmp/x:.
    EXPECT_EQ(folderOf(c.path), c.folders.folder) << c.what;
    EXPECT_EQ(nameOf(c.path), c.folders.name) << c.what;
    // The extension starts at the last point of the name and includes it. So a. gives ., .profile
    // is all extension, and a point only in the folder gives none.
    EXPECT_EQ(extensionOf(c.path), c.folders.extension) << c.what;
    EXPECT_EQ(folderOf(c.path, kFolderOrDriveSeparators), c.scripts.folder) << c.what;
    EXPECT_EQ(nameOf(c.path, kFolderOrDriveSeparators), c.scripts.name) << c.what;
    EXPECT_EQ(extensionOf(c.path, kFolderOrDriveSeparators), c.scripts.extension) << c.what;
    // Under the plain rule, folder plus name rebuilds the path in every case.
    EXPECT_EQ(std::string(folderOf(c.path)) + std::string(nameOf(c.path)), c.path) << c.what;
  }
}

TEST(FileNames, TheProgramsDirectoryHoldsTheProgram) {
  const std::string exe = executablePath();
  // The executable is the test program itself.
  EXPECT_EQ(nameOf(exe), "platform_tests");
  // Without KVORAN_PROGRAM_DIR, the program directory is the executable's folder, trailing slash
  // included.
  EXPECT_EQ(programDir(), folderOf(exe));
}

TEST(FileNames, ShippedFilesComeFromTheProgramDirectoryElseFromBesideTheExecutable) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("kv_shipped_" + std::to_string(::getpid()));
  // own stands in for the program directory, and shipped for the executable's folder.
  const std::string own = (base / "own").string() + "/", shipped = (base / "exe").string() + "/";
  // A folder is no file of that name.
  std::filesystem::create_directories(base / "own" / "folder.txt");
  std::filesystem::create_directories(base / "exe");
  writeFileBytes(own + "help.txt", "own");
  // A file found in own wins. Otherwise the name under shipped is returned whether or not a file
  // is there, and a folder named folder.txt does not count as a file.
  EXPECT_EQ(shippedFile(own, "help.txt", shipped), own + "help.txt");
  EXPECT_EQ(shippedFile(own, "keys.txt", shipped), shipped + "keys.txt");
  EXPECT_EQ(shippedFile(own, "folder.txt", shipped), shipped + "folder.txt");
  // The executable's directory is the build's, whatever stands in for the program's.
  ::setenv("KVORAN_PROGRAM_DIR", own.c_str(), 1);
  EXPECT_EQ(programDir(), own);
  EXPECT_EQ(executableDir(), folderOf(executablePath()));
  // The two-argument call falls back on executableDir, which follows the executable and not
  // KVORAN_PROGRAM_DIR.
  EXPECT_EQ(shippedFile(own, "keys.txt"), executableDir() + "keys.txt");
  ::unsetenv("KVORAN_PROGRAM_DIR");
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace kv
