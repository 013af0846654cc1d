// Input a script blocked for the whole desktop is given back however the script ends.
#include <gtest/gtest.h>

#include "app/core/calculator_engine.h"
#include "engine/runtime/values/errors.h"
#include "library/desktop/net.h"
#include "tests/app/test_environment.h"
#include "tests/support/xvfb.h"

namespace kv::app {
namespace {

// Registers the shared engine environment with gtest during static initialisation. The pointer
// exists only so that this registration runs.
[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// The script blocks input first and then divides by zero. Execute therefore throws only after the
// block is already in place.
constexpr std::string_view kBlockThenFail =
    "var x: Integer;\r\nbegin\r\n  SYS_BlockInputDevice(1);\r\n  x := 0;\r\n  x := 1 div "
    "x;\r\nend.";

// ResetAndRegister clears any earlier script before the new text is set. An ASSERT inside a void
// helper returns only from the helper, so a failed compile is reported and the caller carries on.
void prepare(CalculatorEngine& calc, std::string_view text) {
  calc.ResetAndRegister();
  calc.script().Lines.setText(text);
  ASSERT_TRUE(calc.script().Compile()) << calc.script().ErrorMsg;
}

TEST(InputBlock, IsReleasedWhenAFailingRunEnds) {
  kv::test::XServer server(false);
  ASSERT_TRUE(server.ready());
  CalculatorEngine calc("/nonexistent/");
  prepare(calc, kBlockThenFail);
  {
    // The work scope covers both the failing run and the checks, so the block is still held inside
    // the braces. Leaving the scope is the point where the release is expected.
    const ScriptWorkScope work;
    EXPECT_THROW(calc.script().Execute(), engine::ScriptError);
    EXPECT_TRUE(lib::InputBlocked());
    EXPECT_FALSE(server.canGrabKeyboard());
  }
  EXPECT_FALSE(lib::InputBlocked());
  EXPECT_TRUE(server.canGrabKeyboard());
}

TEST(InputBlock, IsReleasedAtTheResetAndWhenTheEngineGoes) {
  kv::test::XServer server(false);
  ASSERT_TRUE(server.ready());
  {
    CalculatorEngine calc("/nonexistent/");
    prepare(calc, "begin SYS_BlockInputDevice(1); end.");
    calc.script().Execute();
    EXPECT_FALSE(server.canGrabKeyboard());
    // The reset alone gives the keyboard back while the engine still exists.
    calc.ResetAndRegister();
    EXPECT_TRUE(server.canGrabKeyboard());

    prepare(calc, "begin SYS_BlockInputDevice(1); end.");
    calc.script().Execute();
    EXPECT_FALSE(server.canGrabKeyboard());
  }
  // The engine holding the second block has gone out of scope, and that alone releases the
  // keyboard.
  EXPECT_TRUE(server.canGrabKeyboard());
}

}  // namespace
}  // namespace kv::app
