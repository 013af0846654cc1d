// What the window benchmarks share: one Qt application for the program (offscreen unless a
// platform was chosen) and a program directory of their own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/engine_init.h"
#include "platform/file_io.h"

#ifdef KVORAN_BENCH_APP
#include <QApplication>
#endif

namespace kv::bench {

#ifdef KVORAN_BENCH_APP
// Made on first use and kept to the end of the program.
inline void ensureQtApplication() {
  static int argc = 1;
  static char name[] = "kvoran_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QCoreApplication::instance()) new QApplication(argc, argv);  // kept to the end
  engine::StartEngine();
}
#endif

// A temporary program directory (CP1251 name with a trailing '/'), removed at the end.
class ProgramDir {
 public:
  ProgramDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "kv_bench_XXXXXX").string();
    if (::mkdtemp(dir.data())) path_ = dir;
  }
  ~ProgramDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ProgramDir(const ProgramDir&) = delete;
  ProgramDir& operator=(const ProgramDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string dir() const { return kv::fromOsPath(path_) + '/'; }
  void write(const std::string& name, const std::string& bytes) const {
    kv::writeFileBytes(path_ + '/' + name, bytes);
  }

 private:
  std::string path_;
};

}  // namespace kv::bench
