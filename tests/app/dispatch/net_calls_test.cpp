// The network, shell and system functions as scripts call them through the dispatcher.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/dispatch/dispatcher.h"
#include "library/base/user_messages.h"
#include "platform/cp1251.h"

namespace kv::app {
namespace {

using engine::Variant;

class NetCalls : public ::testing::Test {
 protected:
  // Installs the recording message boxes for the test and keeps the previous ones, which TearDown
  // restores.
  void SetUp() override { previous_ = lib::setUserMessages(&boxes_); }
  void TearDown() override { lib::setUserMessages(previous_); }
  Variant call(std::string_view name, std::vector<Variant> args) {
    // The name goes to the dispatcher unchanged, so the tests write names in upper case.
    return dispatcher_.call(name, args);
  }

  ScriptDispatcher dispatcher_;
  lib::RecordingUserMessages boxes_;
  lib::UserMessages* previous_ = nullptr;
};

// A box appears only when the low byte of NrErr is non-zero: 256 has a low byte of 0, while 257
// and 255 do not.
TEST_F(NetCalls, TheStartBoxIsShownOnlyForANonZeroByteNrErr) {
  struct Case {
    Variant nrErr;
    bool box;
  };
  // The expected box text is converted from UTF-8 to cp1251. It names the program without its
  // parameters and gives the code 2.
  const std::string text = cp1251::fromUtf8("ОШИБКА ЗАПУСКА : kvoran-missing prog  (КодОшибки=2)");
  for (const Case& c :
       {Case{0, false}, Case{1, true}, Case{256, false}, Case{257, true}, Case{255, true}}) {
    boxes_.log.clear();
    // The missing program always fails, so the call answers false whatever NrErr is.
    const Variant r = call("EXE_OPEN", {c.nrErr, "kvoran-missing prog", " -x ", 1});
    EXPECT_EQ(r.toBool(), false);
    ASSERT_EQ(boxes_.log.size(), c.box ? 1u : 0u) << c.nrErr.toInt();
    if (c.box) {
      EXPECT_EQ(boxes_.log[0].text, text);
    }
  }
}

TEST_F(NetCalls, ResultsAndArgumentsAsTheDispatcherShapesThem) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  ::unsetenv("DISPLAY");
  EXPECT_EQ(call("SYS_SHOWWINDOW", {0, 1}).toBool(), false);
  EXPECT_EQ(call("SYS_SHOWWINDOW", {12345, 11}).toBool(), false);
  EXPECT_EQ(call("SYS_GET_HWND_WINDOW", {""}).toInt(), 0);
  EXPECT_EQ(call("SYS_SETKEYBOARDLAYOUT", {7}).toBool(), false);
  EXPECT_EQ(call("SYS_BLOCKINPUTDEVICE", {1}).toInt(), 0);
  EXPECT_EQ(call("SYS_BLOCKINPUTDEVICE", {0}).toInt(), 0);
  if (old) ::setenv("DISPLAY", saved.c_str(), 1);

  // With no connection named Z, disconnecting answers 50.
  EXPECT_EQ(call("NET_DISCONNECT", {"Z"}).toInt(), 50);
  EXPECT_EQ(call("NET_SETCONNECT", {0, "\\\\srv\\share\\", "", "Z"}).toBool(), false);
  EXPECT_TRUE(call("NET_GETTHISCOMPNAME", {}).isString());
  EXPECT_FALSE(call("NET_GETUSERNAME", {}).toString().empty());
  // None of these calls shows a box.
  EXPECT_TRUE(boxes_.log.empty());
}

// An unknown URL scheme raises the open error even with NrErr set to 1, and no box is shown.
TEST_F(NetCalls, TheDownloadIgnoresNrErrAndRaisesItsOpenError) {
  try {
    call("NET_DOWNLOADFILEFROMINTERNET", {1, "gopher2://x/", "/tmp/kvoran-never-written"});
    ADD_FAILURE() << "no error";
  } catch (const engine::ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), cp1251::fromUtf8("Не удается открыть URL gopher2://x/"));
  }
  EXPECT_TRUE(boxes_.log.empty());
}

}  // namespace
}  // namespace kv::app
