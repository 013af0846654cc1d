// A PostgreSQL server of the test's own: a fresh cluster in a short temporary directory,
// started as this process's child on 127.0.0.1 and a free port (as the postgres user when
// running as root, which initdb refuses), with a parent-death signal so that it never
// outlives the test, and a fast shutdown at the end. The package's own cluster is not used.
#pragma once

#include <sys/types.h>
#include <string>

namespace kv::lib::test {

class PgServer {
 public:
  // The bin directory of the newest installed version, '' when none is installed.
  static std::string binDir();

  // Starts the server; error() says why when it did not start.
  bool start();
  ~PgServer();

  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  const std::string& user() const { return user_; }
  const std::string& error() const { return error_; }
  // The password of the cluster's superuser (written to a pgpass file by the test).
  static constexpr const char* kPassword = "kv-test-secret";

 private:
  std::string dir_;
  std::string user_;
  std::string error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace kv::lib::test
