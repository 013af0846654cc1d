// The one QApplication of a test program that tests widgets: made before the first test and
// destroyed after the last. Including this header registers it, once for the program however
// many of its files include it; an environment registered after the include (the engine, the
// views) is set up after the application and torn down before it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace kv::test {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "kvoran_tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<QApplication> application_;
};

inline ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace kv::test
