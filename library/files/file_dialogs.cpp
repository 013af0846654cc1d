/*
 * Turns the script-style arguments of the open, save and folder routines into requests for the one
 * installed FileDialogs, then tidies what comes back. A file-scope pointer holds that
 * implementation and is swapped by setFileDialogs. Every routine checks the pointer first and
 * gives the cancelled result when it is null. The file routines build their request with
 * MakeFileDialogRequest and trim the chosen name. The folder routines add or normalize a trailing
 * separator.
 */
#include "library/files/file_dialogs.h"

#include <string_view>

#include "library/files/files.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251_text.h"
#include "platform/file_names.h"

namespace kv::lib {

using namespace kv::cp1251::literals;

namespace {

// Not owned; only setFileDialogs assigns it.
FileDialogs* g_dialogs = nullptr;

constexpr std::string_view kFilesOfType = "Файлы типа "_cp1251;
constexpr std::string_view kAllFiles = "Все файлы|*.*"_cp1251;

// Maps a cancelled dialog (nullopt) to '' and trims blanks from a chosen name.
std::string chosen(const std::optional<std::string>& result) {
  return result ? AllTrim(*result) : std::string();
}

}  // namespace

FileDialogs* setFileDialogs(FileDialogs* dialogs) {
  FileDialogs* old = g_dialogs;
  g_dialogs = dialogs;
  return old;
}

FileDialogs* fileDialogs() {
  return g_dialogs;
}

FileDialogRequest MakeFileDialogRequest(FileDialogRequest::Kind kind, const std::string& StartDir,
                                        const std::string& StartFN, const std::string& sFilter,
                                        const std::string& Title) {
  FileDialogRequest r;
  r.kind = kind;
  std::string dir = AllTrim(StartDir), fn = AllTrim(StartFN), filter = AllTrim(sFilter);
  r.initialDir = dir;
  // With a start folder, only the name part of StartFN is proposed. Without one, StartFN is
  // proposed whole and its own folder, as folderOf gives it, becomes the start folder.
  if (!dir.empty()) {
    r.fileName = nameOf(fn);
  } else {
    r.fileName = fn;
    r.initialDir = folderOf(fn);
  }
  r.title = AllTrim(Title);
  std::string ext(extensionOf(r.fileName));
  // Save always puts the description prefix before a given pattern, and Open takes the filter as
  // given. With no filter, the proposed name's extension makes one: if extensionOf yields '.txt',
  // the filter is the prefix + '*.txt|*.txt'.
  if (kind == FileDialogRequest::Kind::Save && !filter.empty())
    r.filter = std::string(kFilesOfType) + "|" + filter;
  else if (!filter.empty())
    r.filter = filter;
  else if (!ext.empty())
    r.filter = std::string(kFilesOfType) + "*" + ext + "|*" + ext;
  if (!r.filter.empty() && r.filter.back() != '|') r.filter += '|';
  // Save always offers the all-files entry last, Open only when no other filter exists. The '|'
  // added just above keeps the entries apart.
  if (kind == FileDialogRequest::Kind::Save || r.filter.empty()) r.filter += kAllFiles;
  r.filterIndex = 1;
  return r;
}

std::string SelectFile_Open(const std::string& StartDir, const std::string& StartFN,
                            const std::string& sFilter, const std::string& Title) {
  if (!g_dialogs) return {};
  return chosen(g_dialogs->selectFile(
      MakeFileDialogRequest(FileDialogRequest::Kind::Open, StartDir, StartFN, sFilter, Title)));
}

std::string SelectFile_Save(const std::string& StartDir, const std::string& StartFN,
                            const std::string& sFilter, const std::string& Title) {
  if (!g_dialogs) return {};
  return chosen(g_dialogs->selectFile(
      MakeFileDialogRequest(FileDialogRequest::Kind::Save, StartDir, StartFN, sFilter, Title)));
}

std::string SelectDir(const std::string& Title) {
  if (!g_dialogs) return {};
  auto result = g_dialogs->selectFolder(Title);
  if (!result) return {};
  std::string dir = AllTrim(*result);
  if (dir.empty()) return {};
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

bool SelectDir_WithCreate(std::string& Dir) {
  Dir = AllTrim(Dir);
  if (!DirExist(Dir)) Dir.clear();
  if (!g_dialogs) return false;
  auto result = g_dialogs->selectFolderWithCreate(Dir);
  if (!result) return false;
  Dir = *result;
  NormalDirName(Dir);
  return DirExist(Dir);
}

}  // namespace kv::lib
