/*
 * Provides the file, directory and disk routines. Each one ignores its arguments and returns a
 * fixed result, so every query reports nothing or failure.
 */
#include "library/files.h"

// TODO: stubs until the routines land.
namespace kv::lib {
// Leaves the output string unchanged.
void Get_ProgramDirName(std::string&) {}
bool ThisDiskIsWritable(const std::string&) {
  return false;
}
bool ThisDiskIsReadOnly(const std::string&) {
  return false;
}
bool CopyFile(const std::string&, const std::string&) {
  return false;
}
bool MoveFile(const std::string&, const std::string&) {
  return false;
}
bool RenameFile(const std::string&, const std::string&) {
  return false;
}
std::string GetUniFileName(const std::string&, int) {
  return {};
}
bool kvCreateFile(const std::string&) {
  return false;
}
// Returns false and leaves the attribute output unchanged.
bool GetFileAttr(const std::string&, int&) {
  return false;
}
bool SetFileAttr(const std::string&, int) {
  return false;
}
// Size queries give 0, whatever the file or mask.
std::int64_t GetFileSize(const std::string&) {
  return 0;
}
std::int64_t GetFilesMaskSize(const std::string&) {
  return 0;
}
std::int64_t GetFilesListSize(std::int32_t) {
  return 0;
}
// Count queries give 0 and build no list.
int GetListFiles(const std::string&, std::int32_t) {
  return 0;
}
int GetCountFiles(const std::string&) {
  return 0;
}
int GetListDirs(const std::string&, std::int32_t, bool) {
  return 0;
}
std::vector<std::string> ListFiles(const std::string&) {
  return {};
}
int GetListDrives(const std::string&, bool, std::int32_t, bool) {
  return 0;
}
// An empty vector for any mount-table text.
std::vector<MountEntry> ParseMountTable(std::string_view) {
  return {};
}
std::string GetWindowsDirectory() {
  return {};
}
// Returns false and leaves the directory name unchanged.
bool NormalDirName(std::string&) {
  return false;
}
// Existence checks report false for any path.
bool DirExist(const std::string&) {
  return false;
}
bool DiskExist(const std::string&) {
  return false;
}
// Both disk size queries give 0.
std::int64_t GetDiskSize(const std::string&) {
  return 0;
}
std::int64_t GetDiskFree(const std::string&) {
  return 0;
}
bool CreateDir(const std::string&) {
  return false;
}
bool ChangeDir(const std::string&) {
  return false;
}

}  // namespace kv::lib
