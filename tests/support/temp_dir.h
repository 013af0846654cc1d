// A fresh directory under the system's temporary directory, removed with everything in it
// (write permission given back first) when the test ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_io.h"

namespace kv::lib::test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kv_lib_XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0755);
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory itself with a trailing '/', and a name inside it (ASCII names; '/' inside).
  std::string dir() const { return path_ + "/"; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // A file with that content; mode applied after writing.
  std::string file(const std::string& name, const std::string& content, mode_t mode = 0644) const {
    std::string p = *this / name;
    kv::writeFileBytes(kv::osPath(p), content);
    ::chmod(kv::osPath(p).c_str(), mode);
    return p;
  }
  std::string subdir(const std::string& name, mode_t mode = 0755) const {
    std::string p = *this / name;
    std::filesystem::create_directories(kv::osPath(p));
    ::chmod(kv::osPath(p).c_str(), mode);
    return p;
  }
  std::string fifo(const std::string& name) const {
    std::string p = *this / name;
    ::mkfifo(kv::osPath(p).c_str(), 0644);
    return p;
  }

  static std::optional<std::string> read(const std::string& p) {
    return kv::readFileBytes(kv::osPath(p));
  }
  static bool exists(const std::string& p) {
    struct stat st {};
    return ::lstat(kv::osPath(p).c_str(), &st) == 0;
  }
  // The number of entries in the directory (leftover temporary files show here).
  std::size_t entries(const std::string& sub = "") const {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(path_ + "/" + sub, ec);
         it != std::filesystem::directory_iterator(); it.increment(ec))
      ++n;
    return n;
  }

 private:
  std::string path_;
};

}  // namespace kv::lib::test
