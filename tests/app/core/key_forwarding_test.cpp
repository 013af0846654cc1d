// Keys passed on to a compiled script's key procedures.
#include "app/core/key_forwarding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_init.h"
#include "engine/runtime/script.h"
#include "tests/app/test_environment.h"

namespace kv::app {
namespace {

[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// Each compile parents the script to the global script and runs its main block once. Globals
// therefore hold their start values before any key is forwarded.
class KeyForwarding : public ::testing::Test {
 protected:
  void compile(std::string_view text) {
    script.Clear();
    script.Parent = engine::GlobalScript();
    script.Lines.setText(text);
    ASSERT_TRUE(script.Compile()) << script.ErrorMsg << " at " << script.ErrorPos;
    // Running the main block sets values such as s := '', so var("s") reads an empty string rather
    // than an unset value.
    script.Execute();
  }
  std::string var(std::string_view name) {
    auto* item = script.FindLocal(name);
    return item ? engine::varToStr(item->GetValue()) : "<none>";
  }
  // Errors raised inside a key procedure arrive through the callback into errors instead of
  // escaping ForwardKey. running defaults to true, so most calls stand for a live run.
  bool forward(const KeyEventData& event, bool running = true) {
    return ForwardKey(script, running, event,
                      [this](std::string_view e) { errors.emplace_back(e); });
  }

  engine::TfsScript script;
  std::vector<std::string> errors;
};

// Down for key 65 with shift value 4. The press event carries only the character and no key code.
// The up event carries no shift.
const KeyEventData kCtrlA{KeyEventKind::Down, 65, 4, std::nullopt};
const KeyEventData kPressA{KeyEventKind::Press, 0, 0, 'a'};
const KeyEventData kUpA{KeyEventKind::Up, 65, 0, std::nullopt};

TEST_F(KeyForwarding, EachProcedureHearsItsOwnEvent) {
  struct Case {
    const char* procedure;
    KeyEventData taken;
    const char* heard;
  };
  // The press procedure is spelled in upper case, so finding the key procedures does not depend on
  // letter case.
  const Case cases[] = {
      {"procedure predefined_EventHandler_OnKeyDown(Key, Shift: integer);\r\n"
       "begin s := IntToStr(Key) + ',' + IntToStr(Shift); end;",
       kCtrlA, "65,4"},
      {"procedure PREDEFINED_EVENTHANDLER_ONKEYPRESS(Key: string);\r\nbegin s := Key; end;",
       kPressA, "a"},
      {"procedure predefined_EventHandler_OnKeyUp(Key, Shift: integer);\r\n"
       "begin s := IntToStr(Key) + ',' + IntToStr(Shift); end;",
       kUpA, "65,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    compile(std::string("var s: string;\r\n") + c.procedure + "\r\nbegin s := ''; end.");
    // Events of the two kinds the script has no procedure for return false and leave s untouched.
    for (const KeyEventData& other : {kCtrlA, kPressA, kUpA})
      if (other.kind != c.taken.kind) {
        EXPECT_FALSE(forward(other));
      }
    EXPECT_EQ(var("s"), "");
    // With running false the matching procedure is not called, and the result is false.
    EXPECT_FALSE(forward(c.taken, false));  // no run executes
    EXPECT_EQ(var("s"), "");
    EXPECT_TRUE(forward(c.taken));
    EXPECT_EQ(var("s"), c.heard);
  }
}

TEST_F(KeyForwarding, CharactersOutsideTheCodePageAndRaisingProcedures) {
  compile(
      "var z: integer;\r\nprocedure predefined_EventHandler_OnKeyPress(Key: string);\r\n"
      "begin z := 1 div z; end;\r\nbegin z := 0; end.");
  // A press without a character, such as one with no code-page equivalent, is not forwarded and
  // reports nothing.
  EXPECT_FALSE(forward({KeyEventKind::Press, 0, 0, std::nullopt}));
  EXPECT_TRUE(errors.empty());
  // The procedure's division by zero still counts as forwarded and returns true. Its message
  // arrives exactly once through the callback.
  EXPECT_TRUE(forward(kPressA));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Division by zero");
}

}  // namespace
}  // namespace kv::app
