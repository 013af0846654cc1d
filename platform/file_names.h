// File names as the program takes them apart: a folder part that ends in its separator, then
// the name, whose extension runs from its last point. Both '/' and '\' end a folder (a setting
// or a script may write either); the script functions ExtractFilePath and ExtractFileName also
// end one at a drive colon. The texts are CP1251; nothing here touches the disk but the
// program's own directory.
//
//   folderOf("C:\\dir\\a.pas") == "C:\\dir\\";   nameOf("C:\\dir\\a.pas") == "a.pas"
//   extensionOf("dir.x/name") == "";              folderOf("a.pas") == ""
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The separators of folders in a file name.
inline constexpr std::string_view kFolderSeparators = "/\\";
// Those and the drive colon: the script functions' split.
inline constexpr std::string_view kFolderOrDriveSeparators = "/\\:";

// Where the name part begins: after the last separator, 0 when there is none.
constexpr std::size_t nameStart(std::string_view path,
                                std::string_view separators = kFolderSeparators) {
  const std::size_t at = path.find_last_of(separators);
  return at == std::string_view::npos ? 0 : at + 1;
}

// The folder part with its separator; '' when the name has none.
constexpr std::string_view folderOf(std::string_view path,
                                    std::string_view separators = kFolderSeparators) {
  return path.substr(0, nameStart(path, separators));
}

// The name part: all after the folder; '' for a name that ends in a separator.
constexpr std::string_view nameOf(std::string_view path,
                                  std::string_view separators = kFolderSeparators) {
  return path.substr(nameStart(path, separators));
}

// The name part's extension from its last point, the point included; '' when it has none.
constexpr std::string_view extensionOf(std::string_view path,
                                       std::string_view separators = kFolderSeparators) {
  const std::string_view name = nameOf(path, separators);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The file of the running program as the system names it (UTF-8); '' when it cannot tell.
std::string executablePath();

// The directory of the executable, absolute, with a trailing '/', as CP1251 text.
// KVORAN_PROGRAM_DIR, when set, stands in for it.
std::string programDir();

// The directory the executable itself lies in, whatever KVORAN_PROGRAM_DIR says: where the
// build puts the files that ship with the program. Absolute, CP1251, with a trailing '/'.
std::string executableDir();

// A file that ships with the program (help, keyword files and the like): the one in the
// program's directory (programDir, with its separator) when it is there, else the one in
// shippedDir, beside the executable by default. The settings and state the program writes
// stay in the program's directory; this is for reading what came with it.
std::string shippedFile(std::string_view programDir, std::string_view name);
std::string shippedFile(std::string_view programDir, std::string_view name,
                        std::string_view shippedDir);

}  // namespace kv
