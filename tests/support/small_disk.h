// A real, small file system for the full-disk cases: a tmpfs of a given size mounted in a
// mount namespace of a child process of its own, so that nothing outside the child sees it.
// As root the child mounts it directly; otherwise it first becomes root of a user namespace
// of its own (what `unshare --user --map-root-user --mount` does). The test's body runs in
// the child and answers '' when it holds, else what went wrong; the parent sees that text.
//
//   const SmallDiskRun run = onSmallDisk(2 << 20, [](const std::string& dir) -> std::string {
//     ... fill dir, write, check ...
//     return "";
//   });
//   if (!run.mounted) GTEST_SKIP() << run.failure;
//   EXPECT_EQ(run.failure, "");
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace kv::test {

struct SmallDiskRun {
  bool mounted = false;
  std::string failure;  // the body's answer, or why no disk could be mounted
};

namespace small_disk_detail {

inline bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In the child: a private mount namespace (inside a user namespace when not root) with a
// tmpfs of `bytes` at dir. '' on success, else the reason.
inline std::string mountSmallDisk(const std::string& dir, std::size_t bytes) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("unshare of a user namespace: ") + std::strerror(errno);
    writeText("/proc/self/setgroups", "deny");
    if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return "cannot map the user to root of the namespace";
  }
  // Mounts made here must not travel back to the parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("mount tmpfs: ") + std::strerror(errno);
  return {};
}

}  // namespace small_disk_detail

// Runs body(dir) in a child process on a fresh tmpfs of `bytes` bytes mounted at dir.
inline SmallDiskRun onSmallDisk(std::size_t bytes,
                                const std::function<std::string(const std::string&)>& body) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "kv_small_disk_XXXXXX").string();
  if (!::mkdtemp(dir.data())) return {false, "no temporary directory"};
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return {false, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string answer = small_disk_detail::mountSmallDisk(dir, bytes);
    const char tag = answer.empty() ? 'M' : 'N';  // mounted, or not
    if (answer.empty()) {
      try {
        answer = body(dir);
      } catch (const std::exception& e) {
        answer = std::string("exception: ") + e.what();
      }
    }
    const std::string message = tag + answer;
    [[maybe_unused]] const ssize_t n = ::write(channel[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string message;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(channel[0], buf, sizeof buf)) > 0)
    message.append(buf, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (message.empty()) return {true, "the child ended without an answer"};
  return {message[0] == 'M', message.substr(1)};
}

}  // namespace kv::test
