// A shell command line run as a user runs a program: its whole standard output (and its
// standard error, when the line ends in 2>&1) and how it ended.
//
//   const kv::test::CommandResult r = kv::test::runCommand("'" + runner + "' s.pas 2>&1");
//   EXPECT_EQ(r.exitCode, 0) << r.out;
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace kv::test {

struct CommandResult {
  int exitCode = -1;  // -1 for a command that did not start or was ended by a signal
  std::string out;
};

inline CommandResult runCommand(const std::string& commandLine) {
  CommandResult r;
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A text as one word of a shell command line, whatever it holds.
inline std::string shellQuoted(std::string_view s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace kv::test
