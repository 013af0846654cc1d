// Whole-file access and the program's directory. Paths here are operating-system paths
// (UTF-8); osPath() turns a script's CP1251 path into one.
#pragma once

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

std::optional<std::string> readFileBytes(const std::string& path);
// Plain write (truncate and write); false when any step fails.
bool writeFileBytes(const std::string& path, std::string_view bytes);
// Write to a temporary file in the same directory, then rename over the target, so that the
// target holds either its old or its new contents. False (and the target untouched) on failure.
// A target that is a symbolic link is written where the link leads, and the link stays.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

// The path with the symbolic links of its last component followed (relative links from the
// link's directory), also to a target that does not exist yet; the path itself when it is no
// link, or after too many links.
std::string resolveLinks(const std::string& path);

// An advisory lock (flock) on the companion file "<name>.lock" beside a file, after its links
// are resolved: a file replaced by atomic writes changes its inode on every write, so the lock
// cannot be taken on the file itself. Exclusive locks create the companion; shared ones only
// use one that exists. Without a companion (a folder that cannot be written) no lock is held,
// and none is needed: nothing can replace a file there.
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  FileLock(const std::string& path, Mode mode);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The directory of the executable, absolute, with a trailing '/', as CP1251 text.
// KVORAN_PROGRAM_DIR, when set, stands in for it.
std::string programDir();

}  // namespace kv
