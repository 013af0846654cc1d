// Byte streams: a file on a POSIX descriptor and a block of memory, one CP1251 byte per
// script character. Positions and sizes are 64-bit; the script sees them as 32-bit values.
//
// Errors are StreamError: a file that cannot be opened or created ("Cannot open file %s",
// "Cannot create file %s"), a read or write that fails, a seek before the start (the
// position is kept).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/handle_table.h"

namespace kv {

class StreamError : public std::runtime_error {
 public:
  explicit StreamError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr std::string_view kCannotOpenFile = "Cannot open file %s";
inline constexpr std::string_view kCannotCreateFile = "Cannot create file %s";
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kStreamSeekError = "Stream seek error";

// Seek origins, by ordinal (soFromBeginning, soFromCurrent, soFromEnd).
enum class SeekOrigin : int { Beginning = 0, Current = 1, End = 2 };

// File modes: one open mode plus one share mode, or fmCreate plus one share mode.
inline constexpr std::int64_t kFmCreate = 0xFFFF;
inline constexpr std::int64_t kFmOpenRead = 0;
inline constexpr std::int64_t kFmOpenWrite = 1;
inline constexpr std::int64_t kFmOpenReadWrite = 2;

class Stream : public HandleObject {
 public:
  // At most count bytes from the position; the number read (0 at the end).
  virtual std::int64_t read(char* buffer, std::int64_t count) = 0;
  // Writes at the position; the number written.
  virtual std::int64_t write(const char* buffer, std::int64_t count) = 0;
  // The new position; a target before the start raises and keeps the position.
  virtual std::int64_t seek(std::int64_t offset, SeekOrigin origin) = 0;

  std::int64_t position() { return seek(0, SeekOrigin::Current); }
  void setPosition(std::int64_t position) { seek(position, SeekOrigin::Beginning); }
  std::int64_t size();

  // Up to count bytes from the position as a text, never allocating more than is left.
  std::string readText(std::int64_t count);
  // Copies count bytes from source's position (0: the whole of source from its start);
  // raises when source runs out first. The number copied.
  std::int64_t copyFrom(Stream& source, std::int64_t count);
  // Everything from the position to the end.
  std::string readRest();
  void writeAll(std::string_view bytes);
};

class FileStream : public Stream {
 public:
  FileStream() = default;
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Opens osPath with mode; name is the file name for the error text. Share modes are
  // accepted and not enforced (Linux has no mandatory sharing).
  void open(const std::string& osPath, std::int64_t mode, std::string_view name);
  bool isOpen() const { return fd_ >= 0; }

  std::int64_t read(char* buffer, std::int64_t count) override;
  std::int64_t write(const char* buffer, std::int64_t count) override;
  std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;

 private:
  int fd_ = -1;
};

class MemoryStream : public Stream {
 public:
  std::int64_t read(char* buffer, std::int64_t count) override;
  // A write past the end fills the gap with zeros.
  std::int64_t write(const char* buffer, std::int64_t count) override;
  std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;

  const std::string& bytes() const { return data_; }
  void clear();
  // Replaces the contents with the whole of source (from its start); position 0.
  void loadFrom(Stream& source);
  // Writes the whole contents to target at its position.
  void saveTo(Stream& target) const;
  // False when the file cannot be read or written; saving replaces the file whole or not at
  // all (writeFileAtomic).
  bool loadFromFile(const std::string& osPath);
  WriteResult saveToFile(const std::string& osPath) const;

 private:
  std::string data_;
  std::int64_t position_ = 0;
};

// "Cannot open file %s" with the name put in.
std::string fileMessage(std::string_view pattern, std::string_view name);

}  // namespace kv
