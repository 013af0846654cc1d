/*
 * Reads and writes whole files with POSIX calls. Reads open non-blocking and check the opened
 * descriptor, so a pipe or device is refused before any read. Replacing writes go to a temporary
 * beside the link-resolved target, are fsynced, then renamed over it; FileLock resolves links the
 * same way, so its companion sits beside the real file.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/cp1251.h"

namespace kv {

std::string osPath(std::string_view p) {
  if (p.find('\0') != std::string_view::npos) return {};
  std::string utf8 = cp1251::toUtf8(p);
  // Every byte of a multibyte UTF-8 sequence is 0x80 or above, so after conversion only real
  // backslashes become '/'.
  for (char& c : utf8)
    if (c == '\\') c = '/';
  return utf8;
}

std::string fromOsPath(std::string_view p) {
  return cp1251::fromUtf8(p);
}

bool isRegularFile(std::string_view cp1251Name) {
  const std::string path = osPath(cp1251Name);
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> readFileBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

namespace {

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

FileBytes readFault(ReadFault fault, int error = 0) {
  FileBytes r;
  r.fault = fault;
  r.error = error;
  return r;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string megabytes(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

mode_t newFileMode() {
  // umask can only be read by setting it, so it is set to 0 and put back at once; with a mask of
  // 022 the mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FileBytes readRegularFile(const std::string& path, std::uint64_t maxBytes) {
  if (path.empty()) return readFault(ReadFault::Missing, ENOENT);
  // O_NONBLOCK keeps the open of a pipe from waiting for a writer; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0)
    return readFault(
        errno == ENOENT || errno == ENOTDIR ? ReadFault::Missing : ReadFault::Unreadable, errno);
  struct stat st {};
  // Type and size come from the open descriptor, so they describe the very file that is then read.
  if (::fstat(file.fd, &st) != 0) return readFault(ReadFault::Unreadable, errno);
  if (!S_ISREG(st.st_mode)) return readFault(ReadFault::NotRegular);
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return readFault(ReadFault::TooLarge);
  FileBytes out;
  out.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  // The file may grow while it is read: at most maxBytes, and one byte more tells.
  while (true) {
    if (done == out.bytes.size()) {
      if (done > maxBytes) return readFault(ReadFault::TooLarge);
      // The buffer grows by at most 64 KiB and never past maxBytes + 1: with maxBytes 100 and a
      // 100-byte file it grows to 101, the next read returns 0 and the 100 bytes are kept; a file
      // that grew fills byte 101 and gives TooLarge.
      out.bytes.resize(done + std::min<std::uint64_t>(65536, maxBytes + 1 - done));
    }
    const ssize_t n = ::read(file.fd, out.bytes.data() + done, out.bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return readFault(ReadFault::Unreadable, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > maxBytes) return readFault(ReadFault::TooLarge);
  out.bytes.resize(done);
  return out;
}

std::string readFaultText(const FileBytes& read, std::uint64_t maxBytes) {
  switch (read.fault) {
    case ReadFault::None:
      return {};
    case ReadFault::NotRegular:
      return "not a regular file";
    case ReadFault::TooLarge:
      return "larger than " + megabytes(maxBytes);
    case ReadFault::Missing:
    case ReadFault::Unreadable:
      break;
  }
  return systemErrorText(read.error ? read.error : EIO);
}

std::optional<std::string> readStateFile(const std::string& path) {
  FileBytes read = readRegularFile(path);
  if (read) return std::move(read.bytes);
  // A missing file is not reported; every other fault is told on stderr and the caller gets
  // nothing.
  if (read.fault != ReadFault::Missing) {
    const std::string note = path + ": " + readFaultText(read) + "; ignored\n";
    std::fwrite(note.data(), 1, note.size(), stderr);
  }
  return std::nullopt;
}

std::string systemErrorText(int error) {
  return std::strerror(error);
}

bool writeFileBytes(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  // A write error can surface only at close, so its result counts too; the descriptor is closed
  // even when writing failed.
  ok = (::close(fd) == 0) && ok;
  return ok;
}

std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    // A link whose lstat size is 0 gets a 255-byte buffer; the extra byte lets a result that fills
    // the buffer be seen as truncated and refused.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return current;
    // A relative target is taken from the link's own directory: link "/a/b" to "c" gives "/a/c".
    if (target.front() != '/') {
      const std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) target.insert(0, current, 0, slash + 1);
    }
    current = std::move(target);
  }
  return path;
}

FileLock::FileLock(const std::string& path, Mode mode) {
  if (path.empty()) return;
  const std::string name = resolveLinks(path) + ".lock";
  const bool exclusive = mode == Mode::Exclusive;
  // A link, a pipe or a device planted under the companion's name is no lock: it is neither
  // followed nor waited on, and the lock is not held.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  // Only an exclusive lock creates the companion; a shared one fails with ENOENT when none exists.
  // O_NOFOLLOW makes a link there fail with ELOOP.
  fd_ = exclusive ? ::open(name.c_str(), O_RDWR | O_CREAT | kFlags, 0666)
                  : ::open(name.c_str(), O_RDONLY | kFlags);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    error_ = EINVAL;
    return;
  }
  // flock waits for a conflicting holder; only an interruption by a signal is retried, and any
  // other failure leaves the lock not held.
  while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

ReplacingFile::ReplacingFile(std::string path, std::string_view tag)
    : target_(path.empty() ? std::string() : resolveLinks(path)), tag_(tag) {}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  // temp_ is cleared only by a successful commit, so an uncommitted temporary is removed.
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool ReplacingFile::fail(int error) {
  // Only the first error is kept; a zero errno is stored as EIO so error() stays nonzero after any
  // failure.
  if (error_ == 0) error_ = error ? error : EIO;
  return false;
}

bool ReplacingFile::open() {
  if (target_.empty()) return fail(ENOENT);
  struct stat st {};
  // A target that does not exist yet fails stat and is created by the rename; a directory is
  // refused.
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) return fail(errno);
      direct_ = true;
      return true;
    }
  }
  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // The temporary name must fit where the target's name fits.
  constexpr std::size_t kNameRoom = 255 - 9;
  // With the dot and the seven-byte "-XXXXXX" suffix, the temporary name stays at most 253 bytes.
  if (base.size() + tag_.size() + 1 > kNameRoom) base.resize(kNameRoom - tag_.size() - 1);
  std::string temp = dir + "." + base + tag_ + "-XXXXXX";
  // mkostemp replaces the X's with a unique name and creates the file exclusively with mode 0600;
  // flush later sets the real mode.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  fd_ = fd;
  temp_ = std::move(temp);
  return true;
}

bool ReplacingFile::write(std::string_view bytes) {
  if (error_ != 0 || flushed_) return fail(EBADF);
  if (fd_ < 0 && !open()) return false;
  if (!writeAll(fd_, bytes)) return fail(errno);
  return true;
}

bool ReplacingFile::flush() {
  if (error_ != 0) return false;
  if (flushed_) return true;
  if (fd_ < 0 && !open()) return false;
  // fd_ is taken and set to -1 first, so the destructor never closes it a second time.
  const int fd = std::exchange(fd_, -1);
  // A full disk may only show at the flush or the close (delayed allocation, network file
  // systems): both are checked before the old file is given up.
  const bool synced = direct_ || ::fsync(fd) == 0;
  const int syncError = errno;
  if (::close(fd) != 0 && synced) return fail(errno);
  if (!synced) return fail(syncError);
  if (!direct_) {
    struct stat st {};
    // Keep the target's permission bits; a new file gets those the umask leaves.
    ::chmod(temp_.c_str(),
            ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode());
  }
  flushed_ = true;
  return true;
}

bool ReplacingFile::commit() {
  if (!flush()) return false;
  if (direct_) return true;
  if (temp_.empty()) return fail(EBADF);
  // The temporary sits in the target's directory, so rename replaces the target in one step.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
  temp_.clear();
  return true;
}

WriteResult writeFileAtomic(const std::string& path, std::string_view bytes) {
  ReplacingFile file(path);
  // A failing step returns the first stored errno; the destructor then removes the temporary file.
  if (!file.write(bytes) || !file.commit()) return {file.error()};
  return {};
}

}  // namespace kv
