/*
 * Runs LibreOffice's converter on one file. officeConvert spawns the configured program in its own
 * process group, with its output going to a log in the scratch folder. It then polls every 10 ms,
 * calling the pump, until the converter exits, the time limit passes or the pump says stop.
 * ChildGroup makes every way out of that wait kill the group. ScratchDir removes the folder and
 * the converted file in it, so callers must read the result before their ScratchDir goes. The
 * converter settings are shared behind a mutex.
 */
#include "platform/sheets/office_convert.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sheets/text_utf8.h"

extern char** environ;

namespace kv::sheets {

namespace {

// One mutex guards the settings for all threads; converter() hands out a copy, so a caller keeps
// the values it read.
std::mutex& settingsMutex() {
  static std::mutex m;
  return m;
}
Converter& settings() {
  static Converter c;
  return c;
}

// Percent-encodes every byte except letters, digits and "/-_.~": a space in the path becomes %20,
// and a UTF-8 byte 0xD0 becomes %D0.
std::string fileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool executable(const std::string& program) {
  if (program.empty()) return false;
  auto runnable = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  // A program with a '/' is checked where it is. A bare name is searched in each PATH folder in
  // turn, with empty entries skipped.
  if (program.find('/') != std::string::npos) return runnable(program);
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin and /bin.
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (true) {
    std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && runnable(std::string(dir) + "/" + program)) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

// Gives the last 400 bytes of the converter's output, with trailing line breaks removed, for the
// failure message; readWholeFile gets a 1 MiB cap.
std::string logTail(const std::string& log) {
  std::string text;
  readWholeFile(log, text, 1 << 20);
  if (text.size() > 400) text = text.substr(text.size() - 400);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The converter's process group: killed (with the helpers it started) and reaped when the
// object goes, unless the converter was reaped already; then only its helpers are left to kill.
class ChildGroup {
 public:
  explicit ChildGroup(pid_t pid) : pid_(pid) {}
  // The negative pid names the process group made at spawn, so helpers the converter started die
  // with it; the group is killed even after the converter itself was reaped.
  ~ChildGroup() {
    ::kill(-pid_, SIGKILL);
    if (reaped_) return;
    int status = 0;
    // Collects the killed converter so it does not linger as a zombie, retrying when a signal
    // interrupts the wait.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;
  void reaped() { reaped_ = true; }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace

void setConverter(const Converter& c) {
  std::lock_guard lock(settingsMutex());
  settings() = c;
}

Converter converter() {
  std::lock_guard lock(settingsMutex());
  return settings();
}

bool converterAvailable() {
  return executable(converter().program);
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the Xs with a unique name; on failure path_
  // stays empty, so ok() is false.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvoran-sheets-XXXXXX";
  if (::mkdtemp(templ.data())) path_ = templ;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

Status officeConvert(const ScratchDir& scratch, const std::string& input, std::string_view filter,
                     std::string_view extension, std::string& output, const ConvertPump& pump) {
  // One copy serves the whole run, so a setConverter call on another thread cannot change it
  // midway.
  const Converter c = converter();
  if (!executable(c.program))
    return Status::fail(Fault::NoConverter, "LibreOffice (" + std::string(kConverterPackage) +
                                                ") is needed for .xls files and is not installed");
  const std::string outDir = scratch.path() + "/out";
  const std::string log = scratch.path() + "/convert.log";
  // -env:UserInstallation points LibreOffice at a profile inside scratch, which is removed with
  // it, rather than the user's own profile.
  std::vector<std::string> args = {c.program,
                                   "--headless",
                                   "--norestore",
                                   "--nologo",
                                   "--nolockcheck",
                                   "--nodefault",
                                   "-env:UserInstallation=" + fileUrl(scratch.path() + "/profile"),
                                   "--convert-to",
                                   std::string(filter),
                                   "--outdir",
                                   outDir,
                                   input};
  std::vector<char*> argv;
  // posix_spawnp takes char* elements; args owns the strings and outlives the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The converter reads nothing; its output and errors both go to the log that logTail reads on
  // failure.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Process group 0 makes the child the leader of a new group whose id is its pid, which is what
  // ChildGroup kills.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  // Looks the program up in PATH and passes this process's environment.
  int rc = posix_spawnp(&pid, c.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return Status::fail(Fault::Converter, "cannot start " + c.program);
  // The converter's whole group goes however the wait ends: a pump that raises (the user
  // stopped the run) must not leave it running.
  ChildGroup child(pid);

  const auto deadline = std::chrono::steady_clock::now() + c.timeLimit;
  int wstatus = 0;
  bool done = false;
  while (!done) {
    // A non-blocking poll: it returns 0 while the converter runs and its pid once it has ended;
    // EINTR just loops again.
    pid_t w = ::waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) {
      done = true;
      child.reaped();
    } else if (w < 0 && errno != EINTR) {
      // Any other wait error leaves done false, which leads to the failure report below.
      break;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      // The limit is rounded up for the message: 300000 ms gives 300 s, and 1500 ms gives 2 s.
      // Returning here lets ChildGroup kill the group.
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(c.timeLimit).count();
      return Status::fail(Fault::Converter, "LibreOffice's converter (" + c.program +
                                                ") gave no result within " +
                                                std::to_string(seconds) + " s converting " +
                                                std::filesystem::path(input).filename().string() +
                                                " and was stopped");
    } else {
      // A false answer returns, and ChildGroup's destructor kills and reaps the converter; an
      // exception thrown by pump does the same.
      if (pump && !pump())
        return Status::fail(Fault::Stopped, "stopped by the user while LibreOffice's converter (" +
                                                c.program + ") was converting " +
                                                std::filesystem::path(input).filename().string());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The converter names its result after the input's stem: scratch/book.xls converted to xlsx
  // becomes scratch/out/book.xlsx.
  output =
      outDir + "/" + std::filesystem::path(input).stem().string() + "." + std::string(extension);
  struct stat st {};
  // Success needs a normal exit with status 0 and the output file present; otherwise the log tail
  // explains the failure.
  if (!done || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0 ||
      ::stat(output.c_str(), &st) != 0) {
    std::string tail = logTail(log);
    return Status::fail(Fault::Converter, "LibreOffice's converter (" + c.program +
                                              ") could not convert the file" +
                                              (tail.empty() ? std::string() : ": " + tail));
  }
  return {};
}

}  // namespace kv::sheets
