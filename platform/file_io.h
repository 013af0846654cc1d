// Whole-file access and the program's directory. Paths here are operating-system paths
// (UTF-8); osPath() turns a script's CP1251 path into one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// CP1251 path from a script or a setting -> UTF-8 path with '\' taken as '/'.
std::string osPath(std::string_view cp1251Path);
// UTF-8 operating-system path -> CP1251 text.
std::string fromOsPath(std::string_view utf8Path);

std::optional<std::string> readFileBytes(const std::string& path);
// Plain write (truncate and write); false when any step fails.
bool writeFileBytes(const std::string& path, std::string_view bytes);
// Write to a temporary file in the same directory, then rename over the target, so that the
// target holds either its old or its new contents. False (and the target untouched) on failure.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

// The directory of the executable, absolute, with a trailing '/', as CP1251 text.
// KVORAN_PROGRAM_DIR, when set, stands in for it.
std::string programDir();

}  // namespace kv
