/*
 * Implements the byte streams declared in streams.h. Stream builds size, text reads, copying and
 * whole writes on three virtual calls: read, write and seek. FileStream and MemoryStream supply
 * those calls. Stream keeps no position of its own: position() and setPosition() go through seek,
 * so size() must put back the position it moves. FileStream holds one POSIX descriptor, which it
 * closes on reopen and in its destructor. MemoryStream holds a byte string and a position that may
 * lie past its end. Failures raise StreamError, and fileMessage puts the file name into the
 * message.
 */
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/file_io.h"

namespace kv {

std::string fileMessage(std::string_view pattern, std::string_view name) {
  std::string out(pattern);
  // Only the first "%s" is replaced, and a pattern without one comes back unchanged. For example,
  // ("Cannot open file %s", "a.txt") gives "Cannot open file a.txt".
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, name);
  return out;
}

// ---- Stream

std::int64_t Stream::size() {
  // Size is found by seeking to the end and back, so the position moves during the call and is
  // restored before returning. A seek error raises from here.
  const std::int64_t here = position();
  const std::int64_t end = seek(0, SeekOrigin::End);
  seek(here, SeekOrigin::Beginning);
  return end;
}

std::string Stream::readText(std::int64_t count) {
  if (count <= 0) return {};
  // Bytes left are clamped at zero because a MemoryStream position may lie past the end. The
  // buffer takes the smaller of count and what is left, so a huge count on a 10-byte stream
  // allocates 10 bytes.
  const std::int64_t left = std::max<std::int64_t>(size() - position(), 0);
  std::string out(static_cast<std::size_t>(std::min(count, left)), '\0');
  const std::int64_t n = out.empty() ? 0 : read(out.data(), static_cast<std::int64_t>(out.size()));
  out.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  return out;
}

std::int64_t Stream::copyFrom(Stream& source, std::int64_t count) {
  if (count < 0) return 0;
  // Count zero means the whole of source: its position is reset to 0 first, so a source sitting at
  // 5 of 20 bytes still copies all 20.
  if (count == 0) {
    source.setPosition(0);
    count = source.size();
  }
  // Larger counts loop in chunks of this buffer; for example, 150000 bytes go as 65536, 65536 and
  // 18928.
  char buffer[64 * 1024];
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t chunk = std::min<std::int64_t>(count - done, sizeof buffer);
    const std::int64_t n = source.read(buffer, chunk);
    // Any short read raises, so a source shorter than count never yields a partial count. Bytes
    // already written before the shortfall stay written.
    if (n != chunk) throw StreamError(std::string(kStreamReadError));
    if (write(buffer, n) != n) throw StreamError(std::string(kStreamWriteError));
    done += n;
  }
  return done;
}

std::string Stream::readRest() {
  return readText(std::max<std::int64_t>(size() - position(), 0));
}

void Stream::writeAll(std::string_view bytes) {
  const auto n = static_cast<std::int64_t>(bytes.size());
  // An empty view writes nothing and never calls write.
  if (n && write(bytes.data(), n) != n) throw StreamError(std::string(kStreamWriteError));
}

// ---- FileStream

namespace {

bool isShareMode(std::int64_t share) {
  return share == 0 || share == 0x10 || share == 0x20 || share == 0x30 || share == 0x40;
}

}  // namespace

FileStream::~FileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void FileStream::open(const std::string& osPath, std::int64_t mode, std::string_view name) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // kFmCreate plus a share value creates or truncates the file, always read-write. Any mode from
  // kFmCreate up that is not such a sum raises the create message.
  if (mode >= kFmCreate) {
    if (!isShareMode(mode - kFmCreate)) throw StreamError(fileMessage(kCannotCreateFile, name));
    fd_ = ::open(osPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw StreamError(fileMessage(kCannotCreateFile, name));
    return;
  }
  // The low two bits pick the access and the rest must be a share value alone. For example, 0x22
  // splits into access 2 and share 0x20, while access 3 is rejected.
  const std::int64_t access = mode & 3;
  if (mode < 0 || access == 3 || !isShareMode(mode & ~std::int64_t{3}))
    throw StreamError(fileMessage(kCannotOpenFile, name));
  const int flags = access == kFmOpenRead ? O_RDONLY : access == kFmOpenWrite ? O_WRONLY : O_RDWR;
  fd_ = ::open(osPath.c_str(), flags | O_CLOEXEC);
  struct stat st {};
  // A directory can be opened read-only, so it is closed here and reported as a file that cannot
  // be opened. A failing fstat is treated the same way.
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) throw StreamError(fileMessage(kCannotOpenFile, name));
}

std::int64_t FileStream::read(char* buffer, std::int64_t count) {
  if (fd_ < 0 || count <= 0) return 0;
  std::int64_t done = 0;
  while (done < count) {
    // Retries after EINTR and keeps going after partial transfers, stopping at end of file or on
    // an error. An error after some bytes therefore looks like a short read.
    const ssize_t n = ::read(fd_, buffer + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t FileStream::write(const char* buffer, std::int64_t count) {
  if (fd_ < 0 || count <= 0) return 0;
  std::int64_t done = 0;
  while (done < count) {
    // Same loop as read. A short count returned here is what writeAll and copyFrom turn into
    // StreamError.
    const ssize_t n = ::write(fd_, buffer + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t FileStream::seek(std::int64_t offset, SeekOrigin origin) {
  if (fd_ < 0) return 0;
  int whence = SEEK_SET;
  switch (origin) {
    case SeekOrigin::Beginning:
      whence = SEEK_SET;
      break;
    case SeekOrigin::Current:
      whence = SEEK_CUR;
      break;
    case SeekOrigin::End:
      whence = SEEK_END;
      break;
    default:
      throw StreamError(std::string(kStreamSeekError));
  }
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // lseek leaves the offset unchanged when it fails, so a target before the start raises and keeps
  // the position.
  if (at < 0) throw StreamError(std::string(kStreamSeekError));
  return at;
}

// ---- MemoryStream

std::int64_t MemoryStream::read(char* buffer, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(data_.size());
  // A position past the end reads nothing rather than raising.
  if (count <= 0 || position_ >= size) return 0;
  const std::int64_t n = std::min(count, size - position_);
  std::copy_n(data_.data() + position_, n, buffer);
  position_ += n;
  return n;
}

std::int64_t MemoryStream::write(const char* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // A script's positions and sizes are 32-bit: a block beyond that cannot be named.
  if (count > INT32_MAX || position_ > INT32_MAX - count)
    throw StreamError(std::string(kStreamWriteError));
  // The checks above keep end within INT32_MAX, so the resize below cannot overflow.
  const std::int64_t end = position_ + count;
  // The gap between the end and a position past it reads as zeros.
  if (end > static_cast<std::int64_t>(data_.size()))
    data_.resize(static_cast<std::size_t>(end), '\0');
  std::copy_n(buffer, count, data_.data() + position_);
  position_ = end;
  return count;
}

std::int64_t MemoryStream::seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Beginning:
      base = 0;
      break;
    case SeekOrigin::Current:
      base = position_;
      break;
    case SeekOrigin::End:
      base = static_cast<std::int64_t>(data_.size());
      break;
    default:
      throw StreamError(std::string(kStreamSeekError));
  }
  // There is no upper bound: a position past the end is allowed and only matters when a later
  // write fills the gap.
  const std::int64_t target = base + offset;
  if (target < 0) throw StreamError(std::string(kStreamSeekError));
  position_ = target;
  return position_;
}

void MemoryStream::clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

void MemoryStream::loadFrom(Stream& source) {
  // Loading from itself would overwrite the bytes being read, so it only rewinds.
  if (&source == this) {
    position_ = 0;
    return;
  }
  source.setPosition(0);
  data_ = source.readRest();
  position_ = 0;
}

void MemoryStream::saveTo(Stream& target) const {
  // Saving into itself does nothing, rather than appending a copy of its own bytes.
  if (&target == this) return;
  target.writeAll(data_);
}

bool MemoryStream::loadFromFile(const std::string& osPath) {
  auto bytes = readFileBytes(osPath);
  // On failure the contents and position are left as they were.
  if (!bytes) return false;
  data_ = std::move(*bytes);
  position_ = 0;
  return true;
}

WriteResult MemoryStream::saveToFile(const std::string& osPath) const {
  return writeFileAtomic(osPath, data_);
}

}  // namespace kv
