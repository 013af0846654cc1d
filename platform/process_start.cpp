/*
 * Starts programs and opens documents or URLs. openDocument hands a target to a configurable
 * opener command, xdg-open by default, spawned with posix_spawnp and polled for up to the grace
 * period so that a quick failure comes back as a code. Openers still running are remembered and
 * reaped at the start of the next call. startExecutable resolves a name through PATH, starts
 * regular executables detached through QProcess, and hands everything else to openDocument. The
 * opener command sits behind a mutex and the grace period in an atomic.
 */
#include "platform/process_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

extern char** environ;

namespace kv::sys {
namespace {

namespace fs = std::filesystem;

std::mutex& openerMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& openerCommand() {
  static std::vector<std::string> command{"xdg-open"};
  return command;
}

// Openers still running when their start was reported; reaped at the next start.
std::vector<pid_t>& pendingOpeners() {
  static std::vector<pid_t> pids;
  return pids;
}

void reapFinished() {
  auto& pids = pendingOpeners();
  // waitpid with WNOHANG returns 0 only while the child still runs; a pid or -1 drops the entry.
  std::erase_if(pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

std::atomic<long long> graceMs{1000};

QString toQ(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The code of an opener's exit: xdg-open's 2 is "file not found"; its 1 (bad arguments), 3
// (no tool) and 4 (action failed) leave the document unopened.
int codeOfOpenerExit(int status) {
  // A death by signal, or any exit code other than 0 and 2, reads as no association.
  if (WIFEXITED(status)) {
    const int exit = WEXITSTATUS(status);
    if (exit == 0) return kStarted;
    if (exit == 2) return kFileNotFound;
  }
  return kNoAssociation;
}

int codeOfErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    default:
      return kAccessDenied;
  }
}

// Runs the opener with the target as its last argument and waits up to a second for its
// verdict.
int runOpener(const std::string& target, const std::string& workDir) {
  // The command is copied under the lock so that the spawn and the wait run without holding it.
  std::vector<std::string> argv;
  {
    std::lock_guard lock(openerMutex());
    argv = openerCommand();
  }
  if (argv.empty()) return kNoAssociation;
  argv.push_back(target);
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The directory change and the stdin redirect apply only in the child.
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return kNoAssociation;  // no opener installed

  const auto deadline = std::chrono::steady_clock::now() + openerGrace();
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return codeOfOpenerExit(status);
    if (done < 0) return kStarted;  // reaped elsewhere: it ran
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Polls every 10 ms, about 100 times at the default 1000 ms grace.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running at the deadline: it is reported as started and kept for reapFinished to collect
  // later.
  pendingOpeners().push_back(pid);
  return kStarted;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  // On error the path is returned as given; otherwise "." and ".." are folded, so "/a/./b/../c"
  // becomes "/a/c".
  return ec ? path : p.lexically_normal().string();
}

std::string withSlashes(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// A bare name through PATH: the first executable regular file; "" when none.
std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty PATH entry, as from a leading colon or "::", names the current directory.
    if (dir.empty()) dir = ".";
    std::string candidate;
    candidate.reserve(dir.size() + 1 + name.size());
    candidate += dir;
    candidate += '/';
    candidate += name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // "prog" gives ".", "/prog" gives "/", and "/a/b" gives "/a".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> opener() {
  std::lock_guard lock(openerMutex());
  return openerCommand();
}

std::chrono::milliseconds openerGrace() {
  return std::chrono::milliseconds(graceMs.load());
}

void setOpenerGrace(std::chrono::milliseconds grace) {
  graceMs = grace.count();
}

void setOpener(std::vector<std::string> command) {
  std::lock_guard lock(openerMutex());
  openerCommand() = std::move(command);
}

bool hasUrlScheme(std::string_view text) {
  // At least two letters must come first, so "C:x" fails at i < 2 while "mailto:x" passes.
  std::size_t i = 0;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  if (i < 2) return false;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    ++i;
  }
  return false;
}

int openDocument(const std::string& target, const std::string& workDir) {
  reapFinished();
  if (target.empty()) return kFileNotFound;
  // URLs go to the opener as given; any other target must exist, and a failed stat is mapped from
  // errno.
  if (hasUrlScheme(target)) return runOpener(target, workDir);
  const std::string path = absolute(target);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return codeOfErrno(errno);
  return runOpener(path, workDir);
}

int startExecutable(std::string_view name, std::string_view params) {
  reapFinished();
  std::string program = withSlashes(name);
  if (program.empty()) return kFileNotFound;
  // A name with no slash, after backslashes have become slashes, is looked up on PATH first.
  if (program.find('/') == std::string::npos) {
    std::string found = findInPath(program);
    if (found.empty()) {
      // Not a program on PATH: a file of the current directory by that name still opens.
      struct stat st {};
      if (::stat(program.c_str(), &st) != 0) return kFileNotFound;
    } else {
      program = std::move(found);
    }
  }
  program = absolute(program);
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) {
    // A missing file under an existing directory is file not found; a missing directory is path
    // not found.
    if (errno == ENOENT) {
      struct stat dir {};
      return ::stat(parentOf(program).c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) ? kFileNotFound
                                                                                  : kPathNotFound;
    }
    return codeOfErrno(errno);
  }
  // Directories, other non-regular files and files without execute permission are opened as
  // documents in their own folder.
  if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0)
    return openDocument(program, parentOf(program));

  QStringList args;
  for (const std::string& a : splitCommand(params)) args << toQ(a);
  // The child runs detached in the program's folder, with params split by Qt's command-line rules;
  // a failed start reads as access denied.
  const bool started = QProcess::startDetached(toQ(program), args, toQ(parentOf(program)));
  return started ? kStarted : kAccessDenied;
}

std::vector<std::string> splitCommand(std::string_view line) {
  std::vector<std::string> out;
  for (const QString& a : QProcess::splitCommand(toQ(line))) out.push_back(a.toStdString());
  return out;
}

}  // namespace kv::sys
