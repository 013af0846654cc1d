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

namespace {

// An OS directory name as the program keeps it: CP1251, one trailing '/'.
std::string withSeparator(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return fromOsPath(dir);
}

std::string executableOsDir() {
  namespace fs = std::filesystem;
  if (const std::string exe = executablePath(); !exe.empty())
    return fs::path(exe).parent_path().string();
  std::error_code ec;
  return fs::current_path(ec).string();
}

}  // namespace

std::string programDir() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("KVORAN_PROGRAM_DIR"); env && *env) {
    std::error_code ec;
    fs::path p = fs::absolute(env, ec);
    return withSeparator(ec ? std::string(env) : p.lexically_normal().string());
  }
  return withSeparator(executableOsDir());
}

std::string executableDir() {
  return withSeparator(executableOsDir());
}

std::string shippedFile(std::string_view programDir, std::string_view name) {
  return shippedFile(programDir, name, executableDir());
}

std::string shippedFile(std::string_view programDir, std::string_view name,
                        std::string_view shippedDir) {
  std::string own(programDir);
  own += name;
  if (isRegularFile(own)) return own;
  std::string shipped(shippedDir);
  shipped += name;
  return shipped;
}

}  // namespace kv
