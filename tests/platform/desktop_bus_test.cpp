/*
 * Runs two private message bus daemons in place of the system and session buses. It then starts
 * fake lock and notification services one at a time, checking that locking and notifying work
 * through whichever service answers and fail when none does. Child spawns a process and blocks
 * until its first output line, so each service has reported in before the call under test.
 */
#include "platform/desktop_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"

extern char** environ;

namespace kv::sys {
namespace {

namespace fs = std::filesystem;

// A child process whose first line of output is read; ended with the object.
class Child {
 public:
  // The child's standard output goes into the pipe. The parent closes its own write end before
  // reading, so the read ends at end of file if the child dies or never starts, instead of waiting
  // forever.
  explicit Child(std::vector<std::string> argv) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child, except the copy made onto descriptor 1,
    // which dup2 leaves open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // If the spawn fails, pid_ is -1 and the destructor sends no signal; line_ then stays empty.
    if (::posix_spawnp(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line_ += c;
    ::close(fds[0]);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    // kill with -1 or 0 would signal every process or the whole group, so only a real pid is
    // signalled.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& line() const { return line_; }

 private:
  pid_t pid_ = -1;
  std::string line_;
};

// A folder of its own, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's with a unique name; on failure path_ stays empty and nothing is
    // removed later.
    char pattern[] = "/tmp/kv_desktop_bus_XXXXXX";
    if (::mkdtemp(pattern)) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The error_code form of remove_all reports errors instead of throwing, which a destructor
    // must not do.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(DesktopBus, LocksAndNotifiesThroughWhicheverServiceAnswers) {
  // Two private buses stand in for the system and the session bus, their sockets in a folder
  // that goes after them.
  const TempDir sockets;
  ASSERT_FALSE(sockets.path().empty());
  const std::string address = "--address=unix:dir=" + sockets.path();
  // --print-address=1 writes the bus address to standard output, which Child reads as its line;
  // both daemons run with session-bus settings.
  Child system({"dbus-daemon", "--session", "--nofork", "--print-address=1", address});
  Child session({"dbus-daemon", "--session", "--nofork", "--print-address=1", address});
  ASSERT_FALSE(system.line().empty());
  ASSERT_FALSE(session.line().empty());
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", system.line().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", session.line().c_str(), 1);
  const fs::path log = fs::temp_directory_path() / ("kv_bus_" + std::to_string(::getpid()));
  fs::remove(log);
  // A missing log reads as empty, so each check compares against the exact text written so far.
  const auto logged = [&] { return readFileBytes(log.string()).value_or(""); };

  EXPECT_FALSE(lockSession()) << "nobody answers";
  EXPECT_FALSE(notify("s", "b"));
  {
    // Each fake service lives in its own block and is terminated at the block's end, so only one
    // answers at a time.
    Child login1({KVORAN_FAKE_SERVICES, system.line(), "login1", log.string()});
    // Child's constructor has already waited for this line, so the service is up before
    // lockSession is called.
    ASSERT_EQ(login1.line(), "ready");
    EXPECT_TRUE(lockSession());
    EXPECT_EQ(logged(), "login1 Lock\n");
  }
  fs::remove(log);
  {
    Child saver({KVORAN_FAKE_SERVICES, session.line(), "screensaver", log.string()});
    ASSERT_EQ(saver.line(), "ready");
    EXPECT_TRUE(lockSession());
    EXPECT_EQ(logged(), "screensaver Lock\n");
  }
  fs::remove(log);
  {
    Child notifications({KVORAN_FAKE_SERVICES, session.line(), "notifications", log.string()});
    ASSERT_EQ(notifications.line(), "ready");
    EXPECT_TRUE(notify("From \xD0\xAF", "text \xD1\x84"));
    EXPECT_EQ(logged(), "notify Kvoran|From \xD0\xAF|text \xD1\x84\n");
  }
  fs::remove(log);
  // With every service gone, locking fails again.
  EXPECT_FALSE(lockSession());
}

}  // namespace
}  // namespace kv::sys
