/*
 * Computes the path and text of the per-user D-Bus activation file, and writes or removes that
 * file. The path comes from XDG_DATA_HOME when it is absolute, and from HOME otherwise. The file's
 * Exec line runs the shell-quoted program path with -Embedding.
 */
#include "app/automation/service_file.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"

namespace kv::app::automation {

namespace {

// Single quotes keep every byte but the quote itself, which is closed, escaped and reopened.
std::string quoted(std::string_view s) {
  std::string q = "'";
  // E.g. it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string ServiceFilePath() {
  std::string base;
  // An empty or relative XDG_DATA_HOME is ignored, and HOME is used instead.
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') {
    base = d;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.local/share";
  } else {
    return {};
  }
  return base + "/dbus-1/services/Kvoran.Tools.service";
}

std::string ServiceFileText(std::string_view programPath) {
  return "[D-BUS Service]\nName=Kvoran.Tools\nExec=" + quoted(programPath) + " -Embedding\n";
}

bool WriteServiceFile(std::string_view programPath, std::string& error) {
  const std::string path = ServiceFilePath();
  if (path.empty()) {
    error = "neither XDG_DATA_HOME nor HOME is set";
    return false;
  }
  std::error_code ec;
  // A failure here is not reported by itself; it shows up as the write failing.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!writeFileAtomic(path, ServiceFileText(programPath))) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool RemoveServiceFile(std::string& error) {
  const std::string path = ServiceFilePath();
  // With no path, no file could have been written, so there is nothing to remove.
  if (path.empty()) return true;
  std::error_code ec;
  // For a missing file, remove returns false and leaves ec clear, so that case succeeds.
  std::filesystem::remove(path, ec);
  if (ec) {
    error = "cannot remove " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace kv::app::automation
