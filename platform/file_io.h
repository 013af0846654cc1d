// Whole-file access and the program's directory. Paths here are operating-system paths
// (UTF-8); osPath() turns a script's CP1251 path into one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// CP1251 path from a script or a setting -> UTF-8 path with '\' taken as '/'. A name that
// holds a NUL byte names no file: it gives the empty path, which every operation refuses
// (the system would otherwise act on the part before the NUL).
std::string osPath(std::string_view cp1251Path);
// UTF-8 operating-system path -> CP1251 text.
std::string fromOsPath(std::string_view utf8Path);

// True when a CP1251 name leads (links followed) to a regular file: not a directory, a
// device or a pipe. The empty name and a name that holds a NUL byte lead to none.
bool isRegularFile(std::string_view cp1251Name);

std::optional<std::string> readFileBytes(const std::string& path);

// The files the program keeps for itself (settings, state, lists, help texts) are regular
// files of a sane size; a name that leads to a device, a pipe or a directory, or a file
// above this size, is no such file and is never read (a link to /dev/zero would otherwise
// fill the memory at start).
inline constexpr std::uint64_t kMaxStateFileBytes = std::uint64_t{64} << 20;

enum class ReadFault { None, Missing, NotRegular, TooLarge, Unreadable };

struct FileBytes {
  std::string bytes;
  ReadFault fault = ReadFault::None;
  int error = 0;  // errno of a failed open or read
  explicit operator bool() const { return fault == ReadFault::None; }
};

// The whole of a regular file (links followed) of at most maxBytes bytes; anything else
// gives its fault and no bytes. Opening never blocks (a pipe is refused, not waited on).
FileBytes readRegularFile(const std::string& path, std::uint64_t maxBytes = kMaxStateFileBytes);
// Why a read failed, for messages: "not a regular file", "larger than 64 MB", the system's
// text of the error.
std::string readFaultText(const FileBytes& read, std::uint64_t maxBytes = kMaxStateFileBytes);

// A file the program keeps for itself, read as readRegularFile reads it: nothing when it does
// not exist; anything that is not a regular file up to kMaxStateFileBytes is ignored and
// told on standard error ("<path>: not a regular file; ignored"), so that a start goes on.
std::optional<std::string> readStateFile(const std::string& path);

// Plain write (truncate and write); false when any step fails. Only for files of the
// program's own making that nothing else depends on (scratch files).
bool writeFileBytes(const std::string& path, std::string_view bytes);

// The outcome of a whole-file write: 0, or the errno of the step that failed.
struct WriteResult {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

// A file replaced as a whole. The new contents go to a temporary file beside the target
// (beside the file a symbolic link leads to: the link stays and the file behind it is
// replaced), are flushed to the disk and checked, and only then renamed over the target, so
// the target holds its old or its new contents and never a part (a full disk keeps the old
// file whole). Destroyed without commit, it removes its temporary file. A target that is a
// character device or a pipe is written straight (it holds no contents to keep).
//
//   ReplacingFile f(path);
//   f.write(head); f.write(body);
//   if (!f.commit()) ... f.error() holds errno
class ReplacingFile {
 public:
  // tag marks the temporary file's name: ".<name><tag>-XXXXXX" beside the target.
  explicit ReplacingFile(std::string path, std::string_view tag = ".tmp");
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Appends bytes (the temporary file is made at the first write or at the flush).
  bool write(std::string_view bytes);
  // Flushes the data to the disk and closes the temporary file; commit does it when needed.
  // Several files replaced together flush all first, then commit each.
  bool flush();
  // Renames the flushed file over the target.
  bool commit();
  int error() const { return error_; }
  // The file that is replaced: the target with its links followed.
  const std::string& target() const { return target_; }

 private:
  bool open();
  bool fail(int error);

  std::string target_;
  std::string tag_;
  std::string temp_;
  int fd_ = -1;
  bool direct_ = false;  // a device or pipe: written in place
  bool flushed_ = false;
  int error_ = 0;
};

// Writes bytes as a ReplacingFile does. False (and the target untouched) on failure.
WriteResult writeFileAtomic(const std::string& path, std::string_view bytes);

// The system's text of an errno ("No space left on device"), for the causes in messages.
std::string systemErrorText(int error);

// The path with the symbolic links of its last component followed (relative links from the
// link's directory), also to a target that does not exist yet; the path itself when it is no
// link, or after too many links.
std::string resolveLinks(const std::string& path);

// An advisory lock (flock) on the companion file "<name>.lock" beside a file, after its links
// are resolved: a file replaced by atomic writes changes its inode on every write, so the lock
// cannot be taken on the file itself. Exclusive locks create the companion; shared ones only
// use one that exists. Without a companion (a folder that cannot be written) no lock is held,
// and none is needed: nothing can replace a file there. A companion that is no regular file
// (a planted link, pipe or device) is not used: no lock is held, and a writer that needs one
// must refuse to write.
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  FileLock(const std::string& path, Mode mode);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }
  // Why it is not held: the errno of the companion's open (ENOENT: its folder is missing),
  // ELOOP or EINVAL for a companion that is a link or no regular file.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace kv
