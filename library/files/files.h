// Files, directories and drives for scripts and the application. Every path is CP1251 text
// as a script gives it; '\' is taken as a separator on its way to the operating system, and
// names handed back keep the directory part exactly as given. Failures are results (false,
// 0, -1 or ''), never exceptions. Lists are line lists named by their ids (ListId); an
// unknown id counts as no list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/strings/lists.h"

namespace kv::lib {

// The program's directory with a trailing separator (kv::programDir()).
void Get_ProgramDirName(std::string& Dir);

// Write guard of every settings write. True for an existing file that can be opened for
// writing or an existing directory that can be written; for a path that does not exist yet,
// true when its nearest existing ancestor directory can be written. Creates nothing. A file
// or directory without any write permission bit counts as read-only even for the superuser.
bool ThisDiskIsWritable(const std::string& NameOrDisk);
bool ThisDiskIsReadOnly(const std::string& Disk);

// Copies the data of fnFrom to fnTo through a temporary file in fnTo's directory that is
// renamed over fnTo once complete. False, with fnTo untouched, when both name the same file,
// the source is not a readable ordinary file, the target is read-only or a directory, or any
// read, write or close fails.
bool CopyFile(const std::string& fnFrom, const std::string& fnTo);
// Renames fnFrom to fnTo, or copies it as CopyFile does and deletes the source after the
// complete copy (another file system). False when both name the same file or the source is
// read-only.
bool MoveFile(const std::string& fnFrom, const std::string& fnTo);
// Gives fnOld the name part of fnNew within fnOld's directory. False when either is empty,
// the name is the same, or another file of that name exists there. A change of letter case
// alone works.
bool RenameFile(const std::string& fnOld, const std::string& fnNew);
// FileName when no such file exists, else the first free "dir/base-N.ext" for N = 1..999998
// (N zero-filled to CountChar mod 256 digits); '' when none is free.
std::string GetUniFileName(const std::string& FileName, int CountChar);
// Creates the file, or empties an existing ordinary file. False on failure.
bool kvCreateFile(const std::string& NameF);

// Attribute bits as scripts know them.
enum FileAttr : int {
  faReadOnly = 1,  // no write permission bit
  faHidden = 2,    // the name begins with '.'
  faSysFile = 4,   // neither an ordinary file nor a directory (device, FIFO, socket)
  faDirectory = 16,
};
// A := the file's attribute bits; false (A = 0) for a missing file or one with none of them.
bool GetFileAttr(const std::string& NameF, int& A);
// Applies the read-only bit of A to the file's write permissions (the other bits cannot be
// set on this system and are ignored). False for a missing file or when the change fails.
bool SetFileAttr(const std::string& NameF, int A);

// Sizes from the file system (stat), 64-bit; 0 for a missing or non-ordinary file.
std::int64_t GetFileSize(const std::string& FileName);
// Sum over the ordinary, non-hidden files matching the mask.
std::int64_t GetFilesMaskSize(const std::string& Mask);
// Sum over the files named by the lines of the list (a missing file counts 0).
std::int64_t GetFilesListSize(ListId ListFiles);

// Masks: a directory part taken literally and a name part with '*' and '?'; "*.*" matches
// every name, and "x.*" also matches "x". Matching is case-sensitive, found names are sorted
// by their bytes, and names that cannot be written in CP1251 are left out.
//
// Fills the list with the non-directory entries matching the mask (mask's directory part +
// name); the count.
int GetListFiles(const std::string& Mask, ListId ListFiles);
// The number of ordinary, non-hidden, readable files matching the mask.
int GetCountFiles(const std::string& Mask);
// Fills the list with the directories matching the mask whose names do not begin with '.',
// as the mask's directory part + name or as the bare name; the count.
int GetListDirs(const std::string& Mask, ListId List, bool YesFullDirName);
// The plain list behind GetListFiles, for the application's own file lists.
std::vector<std::string> FilesOfMask(const std::string& Mask);

// Drive types as scripts know them (DRIVE_UNKNOWN .. DRIVE_RAMDISK).
enum DriveType : int {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamdisk = 6,
};
// The drives of this system are its mount points. Fills the list with those whose type is in
// DiskTypes (a text of numbers such as '2,3', read by Convert_String_to_ByteSet; empty:
// every type but DRIVE_NO_ROOT_DIR), as
// the mount point or as "mountpoint=type"; with YesControl only those that DiskExist; the
// count.
int GetListDrives(const std::string& DiskTypes, bool YesDriveType, ListId List, bool YesControl);
struct MountEntry {
  std::string path;  // CP1251
  int type = kDriveUnknown;
};
// Mount points of a mount table in the format of /proc/self/mounts, in order, each once.
std::vector<MountEntry> ParseMountTable(std::string_view table);

// The system's configuration directory, with a trailing separator.
std::string GetWindowsDirectory();

// Dir trimmed of blanks with a trailing '/' appended when missing (letter case kept); true
// when it is empty or an absolute path.
bool NormalDirName(std::string& Dir);
bool DirExist(const std::string& dn);
// True when the file system holding the path can be read and has a size above 0.
bool DiskExist(const std::string& dn);
// Size and space free to the user of the file system holding the path; 0 for an empty text,
// -1 when it cannot be read.
std::int64_t GetDiskSize(const std::string& Disk);
std::int64_t GetDiskFree(const std::string& Disk);
// Creates the directory with every missing parent; true when the whole path is a directory
// at the end (an existing one included). False, creating nothing, when the path is not
// writable by ThisDiskIsWritable.
bool CreateDir(const std::string& FullDirName);
// Changes the current directory (one trailing separator dropped); false on failure.
bool ChangeDir(const std::string& Dir);

}  // namespace kv::lib
