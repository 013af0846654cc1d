#include "pg_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace kv::lib::test {
namespace {

int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool canConnect(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Runs argv as a child (as uid/gid when given); waits when wait is set.
pid_t spawn(const std::vector<std::string>& args, const passwd* as, bool wait, int* status,
            const std::string& log) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    if (as && (::setgid(as->pw_gid) != 0 || ::setuid(as->pw_uid) != 0)) ::_exit(126);
    // Set after dropping privileges: a change of credentials clears it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(125);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (wait && pid > 0) ::waitpid(pid, status, 0);
  return pid;
}

}  // namespace

std::string PgServer::binDir() {
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = (e.path() / "bin").string();
    const int v = std::atoi(e.path().filename().c_str());
    if (v > bestVersion && ::access((bin + "/initdb").c_str(), X_OK) == 0 &&
        ::access((bin + "/postgres").c_str(), X_OK) == 0) {
      best = bin;
      bestVersion = v;
    }
  }
  return best;
}

bool PgServer::start() {
  const std::string bin = binDir();
  if (bin.empty()) {
    error_ = "PostgreSQL binaries not installed";
    return false;
  }
  char tmpl[] = "/tmp/kvpgXXXXXX";
  if (!::mkdtemp(tmpl)) {
    error_ = "no temporary directory";
    return false;
  }
  dir_ = tmpl;
  const passwd* as = nullptr;
  if (::geteuid() == 0) {
    as = ::getpwnam("postgres");
    if (!as) {
      error_ = "running as root and no postgres user";
      return false;
    }
    if (::chown(dir_.c_str(), as->pw_uid, as->pw_gid) != 0) {
      error_ = "cannot hand the directory to postgres";
      return false;
    }
  }
  user_ =
      as ? "postgres" : (::getpwuid(::geteuid()) ? ::getpwuid(::geteuid())->pw_name : "postgres");
  const std::string pwfile = dir_ + "/pw";
  std::ofstream(pwfile) << kPassword << "\n";
  if (as && ::chown(pwfile.c_str(), as->pw_uid, as->pw_gid) != 0) return false;
  const std::string log = dir_ + "/log";
  int status = 0;
  // Password authentication on TCP, so that the credentials really come from the pgpass file.
  spawn({bin + "/initdb", "-A", "scram-sha-256", "-U", user_, "--pwfile=" + pwfile, "-E", "UTF8",
         "--no-locale", "--no-sync", "-D", dir_ + "/data"},
        as, true, &status, log);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error_ = "initdb failed (see " + log + ")";
    return false;
  }
  port_ = freePort();
  pid_ = spawn({bin + "/postgres", "-D", dir_ + "/data", "-c", "listen_addresses=127.0.0.1", "-p",
                std::to_string(port_), "-k", dir_, "-c", "fsync=off"},
               as, false, nullptr, log);
  // The server takes connections only once postmaster.pid says "ready"; before that a
  // connection is refused with "the database system is starting up".
  for (int i = 0; i < 400; ++i) {
    std::ifstream pidFile(dir_ + "/data/postmaster.pid");
    std::string line;
    bool ready = false;
    while (std::getline(pidFile, line)) ready = ready || line.rfind("ready", 0) == 0;
    if (ready && canConnect(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error_ = "postgres did not start (see " + log + ")";
  return false;
}

PgServer::~PgServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGINT);  // fast shutdown
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

}  // namespace kv::lib::test
