/*
 * Opens shared-library modules with dlopen and looks up their symbols, trying the directory of the
 * running executable (read from /proc/self/exe) before the build's module directory. A
 * process-wide flag records that an open was ever attempted, and handles are never closed.
 */
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/dispatch/modules/modules.h"

namespace kv::app::modules {

namespace {
std::atomic<bool> opened{false};
}  // namespace

bool anyModuleOpened() {
  return opened.load();
}

void* openModule(std::string_view name, std::string& error) {
  // Set before the attempt, so the flag turns true even when every open fails.
  opened.store(true);
  const std::string file = "lib" + std::string(name) + ".so";
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string firstError;
  // An unreadable executable link yields an empty directory, which the loop skips.
  for (const std::string& dir : {ec ? std::string() : exe.parent_path().string() + "/",
                                 std::string(KVORAN_MODULE_DIR "/")}) {
    if (dir.empty() || !std::filesystem::exists(dir + file, ec)) continue;
    if (void* handle = dlopen((dir + file).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    // Only the first dlopen message is kept; "not found" is reported only when no candidate file
    // existed.
    if (const char* e = dlerror(); e && firstError.empty()) firstError = e;
  }
  error = firstError.empty() ? file + ": not found" : firstError;
  return nullptr;
}

void* moduleSymbol(void* module, const char* symbol, std::string& error) {
  // Clears any stale loader message, so the one read after dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(module, symbol);
  if (!address) {
    const char* e = dlerror();
    error = e ? e : std::string(symbol) + ": not found";
  }
  return address;
}

}  // namespace kv::app::modules
