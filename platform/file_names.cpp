#include "platform/file_names.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"

namespace kv {

std::string executablePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::string programDir() {
  namespace fs = std::filesystem;
  std::string dir;
  if (const char* env = std::getenv("KVORAN_PROGRAM_DIR"); env && *env) {
    std::error_code ec;
    fs::path p = fs::absolute(env, ec);
    dir = ec ? std::string(env) : p.lexically_normal().string();
  } else if (const std::string exe = executablePath(); !exe.empty()) {
    dir = fs::path(exe).parent_path().string();
  } else {
    std::error_code ec;
    dir = fs::current_path(ec).string();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return fromOsPath(dir);
}

}  // namespace kv
