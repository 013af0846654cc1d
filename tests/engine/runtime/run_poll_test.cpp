// The host's poll between statements and the stop it requests: loops that call nothing end at
// the stop in every language, try/except does not handle it, finally blocks run, and the poll
// is not entered again from statements run inside it.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/run_poll.h"
#include "engine/runtime/run_poll_nesting.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "script_harness.h"

namespace kv::engine {
namespace {

// A script that stops itself on its third poll, counting the polls.
struct StoppingScript {
  explicit StoppingScript(std::string_view text, std::string_view language = "PascalScript")
      : script(testing::prepareScript(text, language)) {
    script->OnPoll = [this] {
      if (++polls == 3) script->RequestStop();
    };
  }
  // The text of what ended the run ("" when it ended by itself).
  std::string run() {
    if (!script->Compile()) return "compile: " + script->ErrorMsg + " at " + script->ErrorPos;
    try {
      script->Execute();
    } catch (const TfsStopError& e) {
      return e.what();
    } catch (const std::exception& e) {
      return std::string("other: ") + e.what();
    }
    return "";
  }
  std::string var(const char* name) { return varToStr(script->FindLocal(name)->GetValue()); }

  std::unique_ptr<TfsScript> script;
  int polls = 0;
};

TEST(RunPoll, LoopsThatCallNothingEndAtTheStop) {
  struct Case {
    const char* name;
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"pascal while", "PascalScript", "begin while true do ; end."},
      {"pascal repeat", "PascalScript", "begin repeat until false; end."},
      {"pascal nested for", "PascalScript",
       "var i, j: Integer; begin while true do for i := 1 to 1000 do j := i; end."},
      {"pascal for of an Integer compound", "PascalScript",
       "var i, j: Integer; begin while true do for i := 1 to 1000 do j := j + i mod 7; end."},
      {"pascal while on an Integer test", "PascalScript",
       "var x: Integer; begin x := 0; while x <> 1 do x := x + 2; end."},
      {"pascal recursion in a loop", "PascalScript",
       "procedure P; begin end; begin while true do P; end."},
      {"c++ for", "C++Script", "{ int i; for (i = 0; true; i++) {} }"},
      {"c++ counting for whose body resets the counter", "C++Script",
       "{ int i; for (i = 0; i < 10; i += 2) i = 0; }"},
      {"c++ do loop with its step last", "C++Script",
       "{ int i; i = 0; do { i = 0; i++; } while (i < 10); }"},
      {"jscript while with its step last", "JScript",
       "var i = 0;\r\nwhile (i < 10) { i = 0; i++; }"},
      {"basic while of its step alone", "BasicScript",
       "Dim i\r\ni = 0\r\nWhile i <> 1\r\n  i = i + 2\r\nWend"},
      {"jscript while", "JScript", "while (true) {}"},
      {"basic while", "BasicScript", "While True\r\nWend"},
  };
  for (const Case& c : cases) {
    StoppingScript s(c.text, c.language);
    EXPECT_EQ(s.run(), msg::kStoppedByUser) << c.name;
    EXPECT_EQ(s.polls, 3) << c.name;
    EXPECT_FALSE(s.script->IsRunning) << c.name;
    EXPECT_FALSE(s.script->StopRequested()) << c.name;
  }
}

TEST(RunPoll, TryExceptPassesTheStopOnAndFinallyBlocksRun) {
  StoppingScript s(
      "var caught, cleaned, after: Integer;\r\n"
      "begin\r\n"
      "  try\r\n"
      "    try\r\n"
      "      while true do ;\r\n"
      "    except\r\n"
      "      caught := 1;\r\n"
      "    end;\r\n"
      "  finally\r\n"
      "    cleaned := 0;\r\n"
      "    while cleaned < 1000 do cleaned := cleaned + 1;\r\n"  // statements after the stop
      "  end;\r\n"
      "  after := 1;\r\n"
      "end.");
  EXPECT_EQ(s.run(), msg::kStoppedByUser);
  EXPECT_EQ(s.var("caught"), "0");
  EXPECT_EQ(s.var("cleaned"), "1000");
  EXPECT_EQ(s.var("after"), "0");
}

TEST(RunPoll, AStopReachesStatementsOfRoutinesAndOfScriptsBelow) {
  // The routine's statements run in its private scope; the request stands on the main script.
  StoppingScript s(
      "var n: Integer;\r\n"
      "function Spin(k: Integer): Integer; begin while true do n := n + k; end;\r\n"
      "begin Spin(1); end.");
  EXPECT_EQ(s.run(), msg::kStoppedByUser);

  // A script whose parent is polled (an evaluation on the host's script) is polled and stopped.
  StoppingScript host("begin end.");
  ASSERT_TRUE(host.script->Compile());
  TfsScript below;
  below.Parent = host.script.get();
  below.Lines.setText("begin while true do ; end.");
  ASSERT_TRUE(below.Compile());
  EXPECT_THROW(below.Execute(), TfsStopError);
  EXPECT_EQ(host.polls, 3);
}

TEST(RunPoll, ARequestIsTakenOnceAndCanBeWithdrawn) {
  auto script = testing::prepareScript("var n: Integer; begin n := 1; end.");
  ASSERT_TRUE(script->Compile());
  script->RequestStop();
  EXPECT_TRUE(script->StopRequested());
  EXPECT_THROW(script->Execute(), TfsStopError);
  EXPECT_FALSE(script->StopRequested());
  EXPECT_NO_THROW(script->Execute());  // the next run is not stopped

  script->RequestStop();
  script->ClearStopRequest();
  EXPECT_NO_THROW(script->Execute());
}

TEST(RunPoll, StatementsRunInsideThePollDoNotPollAgain) {
  auto script = testing::prepareScript(
      "var turns: Integer;\r\n"
      "procedure Inner; var i: Integer; begin for i := 1 to 200000 do turns := turns + 1; end;\r\n"
      "begin while true do ; end.");
  ASSERT_TRUE(script->Compile());
  int polls = 0, nested = 0;
  bool inside = false;
  script->OnPoll = [&] {
    if (inside) ++nested;
    inside = true;
    script->CallFunction("Inner", Variant());  // a handler that runs script code
    inside = false;
    if (++polls == 2) script->RequestStop();
  };
  EXPECT_THROW(script->Execute(), TfsStopError);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(polls, 2);
}

TEST(RunPoll, ARunBegunInsideThePollPollsAndStopsOnItsOwn) {
  auto script = testing::prepareScript(
      "var turns: Integer;\r\n"
      "procedure Inner; begin while true do turns := turns + 1; end;\r\n"
      "begin while true do ; end.");
  ASSERT_TRUE(script->Compile());
  int polls = 0, nested = 0;
  bool inside = false;
  std::string innerEnd;
  script->OnPoll = [&] {
    ++polls;
    if (inside) {
      // The nested run polls: its stop arrives here and ends it alone.
      if (++nested == 3) script->RequestStop();
      return;
    }
    inside = true;
    try {
      const run_poll::NestedRun run;
      script->CallFunction("Inner", Variant());
    } catch (const TfsStopError& e) {
      innerEnd = e.what();
    }
    inside = false;
    script->RequestStop();
  };
  EXPECT_THROW(script->Execute(), TfsStopError);
  EXPECT_EQ(innerEnd, msg::kStoppedByUser);
  EXPECT_EQ(nested, 3);
  EXPECT_EQ(polls, 4);
}

TEST(RunPoll, APollThatRaisesEndsTheRunWithItsError) {
  auto script = testing::prepareScript("begin while true do ; end.");
  ASSERT_TRUE(script->Compile());
  script->OnPoll = [] { throw ScriptError("from the host"); };
  try {
    script->Execute();
    FAIL() << "the run went on";
  } catch (const TfsStopError&) {
    FAIL() << "not a stop";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "from the host");
  }
  EXPECT_FALSE(script->IsRunning);
}

}  // namespace
}  // namespace kv::engine
