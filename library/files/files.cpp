/*
 * Carries out the script-facing file, directory and drive routines on POSIX calls. Each routine
 * trims its CP1251 path, converts it with kv::osPath and reports failure as a result value. The
 * mask routines share findEntries, which reads one directory, filters names with matchMask and
 * stats each hit. Copy and move share targetAcceptable and copyData, which writes through
 * kv::ReplacingFile and commits only after the last block. The drive routines parse
 * /proc/self/mounts into MountEntry values, classified by kFsKinds and by the removable flag in
 * sysfs.
 */
#include "library/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "library/base/message_pump.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"

namespace kv::lib {

namespace {

namespace fs = std::filesystem;

// The owner, group and other write bits; a mode with none of them counts as read-only.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool isSep(char c) {
  return c == '/' || c == '\\';
}

// Position after the last separator: the directory part is [0, pos), the name part the rest.
std::size_t nameStart(std::string_view path) {
  // Scans back from the end, so 'a/b\c' gives 4, just after the backslash; a path with no
  // separator gives 0.
  for (std::size_t i = path.size(); i > 0; --i)
    if (isSep(path[i - 1])) return i;
  return 0;
}
std::string_view dirPart(std::string_view path) {
  return path.substr(0, nameStart(path));
}
std::string_view namePart(std::string_view path) {
  return path.substr(nameStart(path));
}

// stat follows symbolic links, so this is nullopt both for a missing path and for a link whose
// target is missing.
std::optional<struct stat> statOf(const std::string& osName) {
  struct stat st {};
  if (::stat(osName.c_str(), &st) != 0) return std::nullopt;
  return st;
}
// lstat does not follow links, so a dangling link still counts as existing.
bool existsEntry(const std::string& osName) {
  struct stat st {};
  return ::lstat(osName.c_str(), &st) == 0;
}
// The same device and inode mean the same file, whatever path or link reached it.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writable as the platform's read-only attribute sees it: some write bit set, and the
// effective user may write (a read-only file system refuses even the superuser).
bool writableEntry(const std::string& osName, const struct stat& st) {
  // The mode bits are checked first, so a file with no write bit is read-only even where faccessat
  // would let the superuser write. AT_EACCESS asks for the effective user, and a directory needs
  // search permission as well as write.
  if ((st.st_mode & kAnyWrite) == 0) return false;
  int how = S_ISDIR(st.st_mode) ? (W_OK | X_OK) : W_OK;
  return ::faccessat(AT_FDCWD, osName.c_str(), how, AT_EACCESS) == 0;
}

bool hiddenName(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

// Retries a read that a signal interrupted. Returns the byte count, 0 at end of file, or -1 on any
// other error.
int readAll(int fd, char* buf, std::size_t size) {
  while (true) {
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return static_cast<int>(n);
  }
}

// The checks shared by copy and move on the target: absent, or an ordinary writable file
// that is not the source itself.
bool targetAcceptable(const std::string& osTo, const struct stat& src) {
  auto st = statOf(osTo);
  if (!st) return true;  // absent, or a dangling link that is replaced like a new file
  // A directory, a device, or the very source file reached under another path is refused.
  if (!S_ISREG(st->st_mode) || sameFile(*st, src)) return false;
  return writableEntry(osTo, *st);
}

// Copies the data of an ordinary file over the target as a whole (kv::ReplacingFile).
bool copyData(const std::string& osFrom, const struct stat& srcSt, const std::string& osTo) {
  // O_NONBLOCK keeps open from hanging if the path has been replaced by a FIFO. The fstat on the
  // open descriptor then confirms it is still the ordinary file that was stat'ed before.
  int in = ::open(osFrom.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return false;
  struct stat now {};
  if (::fstat(in, &now) != 0 || !S_ISREG(now.st_mode) || !sameFile(now, srcSt)) {
    ::close(in);
    return false;
  }
  // Written through a symbolic link to the file it names, beside it, and renamed over it
  // once every block is written and flushed.
  kv::ReplacingFile out(osTo, ".kvcopy");
  bool ok = true;
  static constexpr std::size_t kBlock = 32768;
  std::string buf(kBlock, '\0');
  // A read error or a failed write ends the loop with ok false; end of file ends it with ok true.
  while (ok) {
    int n = readAll(in, buf.data(), kBlock);
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = out.write(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  ::close(in);
  // commit runs only when every block was written, so a failed copy leaves the target as it was.
  return ok && out.commit();
}

// '*' any run, '?' one character; bytes compare exactly.
bool matchWild(std::string_view pat, std::string_view name) {
  // Backtracking match: starP and starN remember the last '*' and where its run began. On a
  // mismatch the star takes one more character and matching resumes after it. For '*.c' against
  // 'a.b.c', the star first covers 'a', the match fails at 'b', and the star grows until it covers
  // 'a.b'.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool matchMask(std::string_view pat, std::string_view name) {
  if (matchWild(pat, name)) return true;
  // "x.*" also names "x", so "*.*" names every entry.
  return pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos && matchWild(pat.substr(0, pat.size() - 2), name);
}

// One matching directory entry: its CP1251 name and the stat of what it names, links followed.
struct Found {
  std::string name;  // CP1251
  struct stat st {};
};

// The entries of the mask's directory whose names match its name part, sorted by name.
// Entries are only stat'ed, never opened.
std::vector<Found> findEntries(std::string_view mask) {
  std::vector<Found> found;
  std::string_view pattern = namePart(mask);
  // A mask ending in a separator has no name part and finds nothing.
  if (pattern.empty()) return found;
  std::string dir = kv::osPath(dirPart(mask));
  // A mask without a directory part searches the current directory.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return found;
  int dfd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    std::string_view os = e->d_name;
    if (os == "." || os == "..") continue;
    std::string name = kv::fromOsPath(os);
    // Skips names that do not convert back to the same bytes, or that would hold '\' (which osPath
    // takes as a separator). Every name returned therefore maps back to this very entry.
    if (kv::osPath(name) != os || name.find('\\') != std::string::npos) continue;
    if (!matchMask(pattern, name)) continue;
    Found f{std::move(name), {}};
    if (::fstatat(dfd, e->d_name, &f.st, 0) != 0) continue;  // dangling link, vanished
    found.push_back(std::move(f));
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting by bytes makes results repeatable.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.name < b.name; });
  return found;
}

// Ordinary and not hidden: the files that the size and count routines add up.
bool ordinaryFile(const Found& f) {
  return S_ISREG(f.st.st_mode) && !hiddenName(f.name);
}

std::optional<struct statvfs> fsOf(const std::string& path) {
  std::string p = AllTrim(path);
  if (p.empty()) return std::nullopt;
  struct statvfs vfs {};
  if (::statvfs(kv::osPath(p).c_str(), &vfs) != 0) return std::nullopt;
  return vfs;
}

// Multiplies blocks by block size and saturates at INT64_MAX instead of wrapping; a size of 0
// gives 0.
std::int64_t blocksToBytes(unsigned long long blocks, unsigned long long size) {
  unsigned long long limit = static_cast<unsigned long long>(INT64_MAX);
  if (size != 0 && blocks > limit / size) return INT64_MAX;
  return static_cast<std::int64_t>(blocks * size);
}

}  // namespace

void Get_ProgramDirName(std::string& Dir) {
  Dir = kv::programDir();
}

bool ThisDiskIsWritable(const std::string& NameOrDisk) {
  std::string name = AllTrim(NameOrDisk);
  // A name holding NUL names no file (osPath gives the empty path).
  if (name.empty() || kv::osPath(name).empty()) return false;
  // lexically_normal removes '.' and 'x/..' steps so the ancestor walk below climbs real parents;
  // 'a/b/../c' becomes 'a/c'.
  fs::path p = fs::path(kv::osPath(name)).lexically_normal();
  if (auto st = statOf(p.string())) {
    if (!writableEntry(p.string(), *st)) return false;
    if (S_ISDIR(st->st_mode)) return true;
    // A file is replaced by an atomic write: the folder of the file it names (through its
    // links) must take the new file too.
    fs::path target(kv::resolveLinks(p.string()));
    // A bare file name lies in the current directory.
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    auto dirSt = statOf(folder.string());
    return dirSt && writableEntry(folder.string(), *dirSt);
  }
  if (existsEntry(p.string())) return false;  // a dangling link or an entry we may not see
  // The nearest ancestor that exists must be a directory we can write into.
  while (true) {
    // The root has no relative part and so no parent; the walk then stops at '/' or '.'. For
    // 'new/dir/f', where nothing exists yet, it tries 'new/dir', then 'new', then '.'.
    fs::path parent = p.has_relative_path() ? p.parent_path() : fs::path();
    if (parent == p || parent.empty()) parent = p.is_absolute() ? fs::path("/") : fs::path(".");
    if (auto st = statOf(parent.string()))
      return S_ISDIR(st->st_mode) && writableEntry(parent.string(), *st);
    // Neither the root nor '.' could be stat'ed: give up instead of looping.
    if (parent == "/" || parent == ".") return false;
    p = parent;
  }
}

bool ThisDiskIsReadOnly(const std::string& Disk) {
  return !ThisDiskIsWritable(Disk);
}

bool CopyFile(const std::string& fnFrom, const std::string& fnTo) {
  std::string from = AllTrim(fnFrom), to = AllTrim(fnTo);
  if (from.empty() || to.empty()) return false;
  std::string osFrom = kv::osPath(from), osTo = kv::osPath(to);
  auto src = statOf(osFrom);
  // stat follows links, so a link to an ordinary file is copied as that file.
  if (!src || !S_ISREG(src->st_mode)) return false;
  if (!targetAcceptable(osTo, *src)) return false;
  return copyData(osFrom, *src, osTo);
}

bool MoveFile(const std::string& fnFrom, const std::string& fnTo) {
  std::string from = AllTrim(fnFrom), to = AllTrim(fnTo);
  if (from.empty() || to.empty()) return false;
  // Scripts rely on a move onto its own name in another letter case doing nothing.
  if (kv::cp1251::upper(from) == kv::cp1251::upper(to)) return false;
  std::string osFrom = kv::osPath(from), osTo = kv::osPath(to);
  auto src = statOf(osFrom);
  // A move takes away the source's name, so a source without write permission is refused like a
  // read-only file.
  if (!src || !S_ISREG(src->st_mode) || !writableEntry(osFrom, *src)) return false;
  if (!targetAcceptable(osTo, *src)) return false;
  if (::rename(osFrom.c_str(), osTo.c_str()) == 0) return true;
  // EXDEV means source and target lie on different file systems, so the data is copied instead.
  // The source is unlinked only after a complete, committed copy.
  if (errno != EXDEV) return false;
  if (!copyData(osFrom, *src, osTo)) return false;
  ::unlink(osFrom.c_str());
  return true;
}

bool RenameFile(const std::string& fnOld, const std::string& fnNew) {
  std::string old = AllTrim(fnOld);
  // Only the name part of fnNew counts. Its directory is ignored and the rename stays in fnOld's
  // directory.
  std::string name = AllTrim(std::string(namePart(fnNew)));
  if (old.empty() || name.empty() || name == "." || name == "..") return false;
  // Compares bytes, so a change of letter case alone goes on.
  if (name == namePart(old)) return false;
  std::string osOld = kv::osPath(old);
  std::string osNew = kv::osPath(std::string(dirPart(old)) + name);
  struct stat oldSt {};
  // lstat, so a symbolic link is itself renamed rather than the file it names.
  if (::lstat(osOld.c_str(), &oldSt) != 0) return false;
  struct stat newSt {};
  if (::lstat(osNew.c_str(), &newSt) == 0) {
    // On a case-blind file system the new spelling names the same file.
    if (!sameFile(oldSt, newSt)) return false;
    // A plain rename here, because RENAME_NOREPLACE would refuse now that the new spelling exists.
    return ::rename(osOld.c_str(), osNew.c_str()) == 0;
  }
  // RENAME_NOREPLACE makes the kernel refuse a target that appeared after the lstat above. Kernels
  // or file systems without it report EINVAL or ENOSYS, and then a plain rename is used.
  if (::renameat2(AT_FDCWD, osOld.c_str(), AT_FDCWD, osNew.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return ::rename(osOld.c_str(), osNew.c_str()) == 0;
}

std::string GetUniFileName(const std::string& FileName, int CountChar) {
  if (!existsEntry(kv::osPath(FileName))) return FileName;
  // A dot before the last separator belongs to a folder, not to an extension: 'a.b/c' has none and
  // becomes 'a.b/c-1'.
  std::size_t start = nameStart(FileName);
  std::size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || dot < start) dot = FileName.size();
  std::string head = FileName.substr(0, dot) + "-", ext = FileName.substr(dot);
  // Only the low byte of CountChar counts, so 3 and 259 both pad to three digits and 'x.txt'
  // becomes 'x-001.txt'. Numbers longer than the width keep all their digits.
  unsigned width = static_cast<unsigned>(CountChar) & 0xFFu;
  for (int n = 1; n <= 999998; ++n) {
    std::string digits = std::to_string(n);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    std::string candidate = head + digits + ext;
    if (!existsEntry(kv::osPath(candidate))) return candidate;
  }
  return {};
}

bool kvCreateFile(const std::string& NameF) {
  std::string name = AllTrim(NameF);
  if (name.empty()) return false;
  std::string os = kv::osPath(name);
  // An existing target must be an ordinary, writable file, so the O_TRUNC below never empties a
  // read-only file or opens a device.
  if (auto st = statOf(os))
    if (!S_ISREG(st->st_mode) || !writableEntry(os, *st)) return false;
  // For a new file, the process umask narrows 0666.
  int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

bool GetFileAttr(const std::string& NameF, int& A) {
  A = 0;
  std::string name = AllTrim(NameF);
  if (name.empty()) return false;
  auto st = statOf(kv::osPath(name));
  if (!st) return false;
  // A link is judged by what it names (stat); faSysFile marks devices, FIFOs and sockets.
  if (S_ISDIR(st->st_mode))
    A |= faDirectory;
  else if (!S_ISREG(st->st_mode))
    A |= faSysFile;
  if ((st->st_mode & kAnyWrite) == 0) A |= faReadOnly;
  std::string_view base = namePart(name);
  // '.' and '..' are not hidden even though they begin with a dot.
  if (hiddenName(base) && base != "." && base != "..") A |= faHidden;
  // An ordinary, writable, visible file has none of the bits, so it gives false with A = 0.
  return A > 0;
}

bool SetFileAttr(const std::string& NameF, int A) {
  std::string name = AllTrim(NameF);
  if (name.empty()) return false;
  std::string os = kv::osPath(name);
  auto st = statOf(os);
  if (!st) return false;
  // Keeps the permission and special bits and drops the file-type bits, which chmod does not take.
  mode_t mode = st->st_mode & 07777;
  mode_t wanted = mode;
  // Read-only clears every write bit. Clearing it restores only the owner's write bit, and only
  // when no write bit was set, so existing group or other write bits stay.
  if (A & faReadOnly)
    wanted &= ~kAnyWrite;
  else if ((mode & kAnyWrite) == 0)
    wanted |= S_IWUSR;
  // chmod is skipped when nothing would change.
  return wanted == mode || ::chmod(os.c_str(), wanted) == 0;
}

std::int64_t GetFileSize(const std::string& FileName) {
  std::string name = AllTrim(FileName);
  if (name.empty()) return 0;
  auto st = statOf(kv::osPath(name));
  return st && S_ISREG(st->st_mode) ? static_cast<std::int64_t>(st->st_size) : 0;
}

std::int64_t GetFilesMaskSize(const std::string& Mask) {
  std::int64_t sum = 0;
  for (const Found& f : findEntries(Mask))
    if (ordinaryFile(f)) sum += static_cast<std::int64_t>(f.st.st_size);
  return sum;
}

std::int64_t GetFilesListSize(ListId ListFiles) {
  const kv::LineList* list = listOf(ListFiles);
  if (!list) return 0;
  std::int64_t sum = 0;
  // GetFileSize trims each line and gives 0 for a missing file or an empty line.
  for (const std::string& line : list->lines()) sum += GetFileSize(line);
  return sum;
}

std::vector<std::string> FilesOfMask(const std::string& Mask) {
  std::vector<std::string> out;
  std::string mask = AllTrim(Mask);
  if (mask.empty()) return out;
  // Found names are joined to the directory part exactly as it stands in the mask, '\' included,
  // not to the converted OS path.
  std::string dir(dirPart(mask));
  for (const Found& f : findEntries(mask)) {
    pumpMessages();
    // Everything but directories is listed: hidden entries, devices and links to files included.
    if (!S_ISDIR(f.st.st_mode)) out.push_back(dir + f.name);
  }
  return out;
}

int GetListFiles(const std::string& Mask, ListId ListFiles) {
  kv::LineList* list = listOf(ListFiles);
  if (!list) return 0;
  list->assignLines(FilesOfMask(Mask));
  return list->count();
}

int GetCountFiles(const std::string& Mask) {
  int count = 0;
  // The directory part and each name are converted separately and joined, giving the OS path that
  // findEntries stat'ed.
  std::string dir = kv::osPath(dirPart(Mask));
  for (const Found& f : findEntries(Mask)) {
    if (!ordinaryFile(f)) continue;
    std::string os = dir + kv::osPath(f.name);
    // AT_EACCESS checks read permission for the effective user.
    if (::faccessat(AT_FDCWD, os.c_str(), R_OK, AT_EACCESS) == 0) ++count;
  }
  return count;
}

int GetListDirs(const std::string& Mask, ListId List, bool YesFullDirName) {
  kv::LineList* list = listOf(List);
  if (!list) return 0;
  // Cleared first, so an empty mask or a failed search leaves an empty list.
  list->clear();
  std::string mask = AllTrim(Mask);
  if (mask.empty()) return 0;
  std::string dir = YesFullDirName ? std::string(dirPart(mask)) : std::string();
  for (const Found& f : findEntries(mask)) {
    pumpMessages();
    if (S_ISDIR(f.st.st_mode) && !hiddenName(f.name)) list->add(dir + f.name);
  }
  return list->count();
}

namespace {

struct FsKind {
  std::string_view fsType;
  int type;
};
// File-system types that say the kind of "drive" by themselves.
constexpr FsKind kFsKinds[] = {
    {"nfs", kDriveRemote},
    {"nfs4", kDriveRemote},
    {"cifs", kDriveRemote},
    {"smb3", kDriveRemote},
    {"smbfs", kDriveRemote},
    {"fuse.sshfs", kDriveRemote},
    {"9p", kDriveRemote},
    {"afs", kDriveRemote},
    {"ceph", kDriveRemote},
    {"glusterfs", kDriveRemote},
    {"davfs", kDriveRemote},
    {"fuse.davfs", kDriveRemote},
    {"iso9660", kDriveCdrom},
    {"udf", kDriveCdrom},
    {"tmpfs", kDriveRamdisk},
    {"ramfs", kDriveRamdisk},
    {"proc", kDriveNoRootDir},
    {"sysfs", kDriveNoRootDir},
    {"devtmpfs", kDriveNoRootDir},
    {"devpts", kDriveNoRootDir},
    {"cgroup", kDriveNoRootDir},
    {"cgroup2", kDriveNoRootDir},
    {"securityfs", kDriveNoRootDir},
    {"debugfs", kDriveNoRootDir},
    {"tracefs", kDriveNoRootDir},
    {"pstore", kDriveNoRootDir},
    {"bpf", kDriveNoRootDir},
    {"mqueue", kDriveNoRootDir},
    {"hugetlbfs", kDriveNoRootDir},
    {"configfs", kDriveNoRootDir},
    {"fusectl", kDriveNoRootDir},
    {"binfmt_misc", kDriveNoRootDir},
    {"autofs", kDriveNoRootDir},
    {"efivarfs", kDriveNoRootDir},
    {"selinuxfs", kDriveNoRootDir},
    {"rpc_pipefs", kDriveNoRootDir},
    {"nsfs", kDriveNoRootDir},
    {"rootfs", kDriveNoRootDir},
};

// A block device whose disk says it is removable (the partition's disk for a partition).
bool removableDevice(std::string_view source) {
  // Only a '/dev/NAME' source with no further '/' is looked up, such as '/dev/sdb1'.
  constexpr std::string_view kDev = "/dev/";
  if (source.substr(0, kDev.size()) != kDev) return false;
  std::string dev(source.substr(kDev.size()));
  if (dev.find('/') != std::string::npos) return false;
  // sysfs keeps 'removable' on the whole disk, so a partition reads its disk's flag through
  // '/../removable'. The first file that can be read decides, and '1' means removable.
  for (const char* rel : {"/removable", "/../removable"}) {
    if (auto text = kv::readFileBytes("/sys/class/block/" + dev + rel))
      return !text->empty() && (*text)[0] == '1';
  }
  return false;
}

// Mount-table fields escape blanks, tabs, line ends and backslashes as octal "\ooo".
std::string unescapeMountField(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Decodes only a backslash followed by three octal digits, the first of them 0..3 so the value
    // fits a byte. '\040' gives 0*64 + 4*8 + 0 = 32, a blank; any other backslash is kept.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view table) {
  std::vector<MountEntry> out;
  kv::LineList lines;
  lines.setText(table);
  for (const std::string& line : lines.lines()) {
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    // Only source, mount point and type are taken; the rest of the line is never split.
    while (fields.size() < 3) {
      std::size_t b = rest.find_first_not_of(" \t");
      if (b == std::string_view::npos) break;
      rest.remove_prefix(b);
      std::size_t e = rest.find_first_of(" \t");
      fields.push_back(rest.substr(0, e));
      rest = e == std::string_view::npos ? std::string_view() : rest.substr(e);
    }
    // Short or blank lines are skipped.
    if (fields.size() < 3) continue;
    std::string source = unescapeMountField(fields[0]);
    std::string point = unescapeMountField(fields[1]);
    std::string_view fsType = fields[2];
    std::string name = kv::fromOsPath(point);
    // Mount points whose names do not survive the CP1251 round trip, or would hold '\', are left
    // out, as in findEntries.
    if (kv::osPath(name) != point || name.find('\\') != std::string::npos) continue;
    // A type not listed in kFsKinds counts as fixed unless its device is removable.
    int type = kDriveFixed;
    auto kind = std::find_if(std::begin(kFsKinds), std::end(kFsKinds),
                             [&](const FsKind& k) { return k.fsType == fsType; });
    if (kind != std::end(kFsKinds))
      type = kind->type;
    else if (removableDevice(source))
      type = kDriveRemovable;
    // A later mount over the same point hides the earlier one.
    auto same =
        std::find_if(out.begin(), out.end(), [&](const MountEntry& m) { return m.path == name; });
    // The entry keeps its first position but takes the later mount's type.
    if (same != out.end())
      same->type = type;
    else
      out.push_back({std::move(name), type});
  }
  return out;
}

int GetListDrives(const std::string& DiskTypes, bool YesDriveType, ListId List, bool YesControl) {
  kv::LineList* list = listOf(List);
  if (!list) return 0;
  list->clear();
  TSetOfBytes types = Convert_String_to_ByteSet(DiskTypes);
  auto table = kv::readFileBytes("/proc/self/mounts");
  if (!table) return 0;
  for (const MountEntry& m : ParseMountTable(*table)) {
    // Empty DiskTypes keeps every type but DRIVE_NO_ROOT_DIR (proc, sysfs and the like). Otherwise
    // only the listed numbers are kept: '2,3' keeps removable and fixed.
    bool kept = types.empty() ? m.type != kDriveNoRootDir : types.containsNumber(m.type);
    // With YesControl, each mount point must also pass DiskExist: statvfs succeeds and the size is
    // above 0.
    if (!kept || (YesControl && !DiskExist(m.path))) continue;
    // With YesDriveType an entry reads like '/mnt/usb=2', without it '/mnt/usb'.
    list->add(YesDriveType ? m.path + "=" + std::to_string(m.type) : m.path);
  }
  return list->count();
}

std::string GetWindowsDirectory() {
  return "/etc/";
}

bool NormalDirName(std::string& Dir) {
  Dir = AllTrim(Dir);
  // An empty text stays empty and counts as normal.
  if (Dir.empty()) return true;
  if (!isSep(Dir.back())) Dir += '/';
  // True only when the path begins with '/' or '\'.
  return isSep(Dir.front());
}

bool DirExist(const std::string& dn) {
  std::string name = AllTrim(dn);
  if (name.empty()) return false;
  auto st = statOf(kv::osPath(name));
  return st && S_ISDIR(st->st_mode);
}

bool DiskExist(const std::string& dn) {
  auto vfs = fsOf(dn);
  // File systems that report zero blocks count as absent.
  return vfs && vfs->f_blocks > 0;
}

std::int64_t GetDiskSize(const std::string& Disk) {
  if (AllTrim(Disk).empty()) return 0;
  auto vfs = fsOf(Disk);
  // -1 marks a file system that cannot be read, apart from 0 for an empty text.
  return vfs ? blocksToBytes(vfs->f_blocks, vfs->f_frsize) : -1;
}

std::int64_t GetDiskFree(const std::string& Disk) {
  if (AllTrim(Disk).empty()) return 0;
  auto vfs = fsOf(Disk);
  // f_bavail counts the blocks free to an unprivileged user, without those kept for the superuser;
  // both sizes are in f_frsize units.
  return vfs ? blocksToBytes(vfs->f_bavail, vfs->f_frsize) : -1;
}

bool CreateDir(const std::string& FullDirName) {
  std::string name = AllTrim(FullDirName);
  if (name.empty()) return false;
  std::string os = kv::osPath(name);
  // An existing directory succeeds before the write check, even on a read-only file system.
  if (DirExist(name)) return true;
  if (!ThisDiskIsWritable(name)) return false;
  std::error_code ec;
  // Errors land in ec and are ignored; whether the directory exists afterwards decides the result.
  fs::create_directories(os, ec);
  return DirExist(name);
}

bool ChangeDir(const std::string& Dir) {
  std::string name = AllTrim(Dir);
  if (name.empty()) return false;
  // '/' stays '/', while 'a/' becomes 'a'.
  if (name.size() > 1 && isSep(name.back())) name.pop_back();
  return ::chdir(kv::osPath(name).c_str()) == 0;
}

}  // namespace kv::lib
