// The host's poll between statements and the stop it requests: loops that call nothing end at
// the stop in every language, try/except does not handle it, finally blocks run, and the poll
// is not entered again from statements run inside it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// Loops that count, whose step the lowered run takes in place: a stop from the poll ends the
// run at a statement, so the counter is never a step ahead of what the body last saw (b = i at
// a stop before the step, b = i - 1 at a stop before the body), under every lowering choice
// and on every run of the same script.
TEST(RunPoll, AStopInALoopThatCountsLeavesItAtAStatement) {
  struct Case {
    const char* name;
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"c++ for", "C++Script", "int i, b; { for (i = 0; i >= 0; i++) b = i; }"},
      {"c++ for of a step of 3", "C++Script", "int i, b; { for (i = 0; i >= 0; i += 3) b = i; }"},
      {"c++ while with its step last", "C++Script",
       "int i, b; { i = 0; while (i >= 0) { b = i; i++; } }"},
      {"jscript do with its step last", "JScript",
       "var i = 0, b = 0;\r\ndo { b = i; i++; } while (i >= 0);"},
      {"pascal while with its step last", "PascalScript",
       "var i, b: Integer; begin i := 0; while i >= 0 do begin b := i; i := i + 1; end; end."},
  };
  for (const Case& c : cases)
    for (const Lowering lowering : testing::kEveryLowering) {
      const testing::LoweringScope scope(lowering);
      StoppingScript s(c.text, c.language);
      ASSERT_TRUE(s.script->Compile()) << c.name;
      for (int run = 0; run < 2; ++run) {
        s.polls = 0;
        EXPECT_THROW(s.script->Execute(), TfsStopError)
            << c.name << " " << testing::loweringName(lowering);
        const int i = std::stoi(s.var("i")), b = std::stoi(s.var("b"));
        const int step = i - b;
        EXPECT_TRUE(step == 0 ||
                    step == (std::string_view(c.name).find("3") != std::string_view::npos ? 3 : 1))
            << c.name << " " << testing::loweringName(lowering) << ": i " << i << ", b " << b;
      }
    }
}

// A line handler set by the host while such a loop runs (from its poll) sees every statement
// from then on: the body's and the step's in turn, never one of them twice in a row.
TEST(RunPoll, ALineHandlerSetInALoopThatCountsSeesEveryStatement) {
  struct Case {
    const char* name;
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"c++ for", "C++Script", "int i, b;\r\n{\r\n  for (i = 0; i >= 0; i++)\r\n    b = i;\r\n}"},
      {"c++ while with its step last", "C++Script",
       "int i, b;\r\n{\r\n  i = 0;\r\n  while (i >= 0) {\r\n    b = i;\r\n    i++;\r\n  }\r\n}"},
      {"basic while with its step last", "BasicScript",
       "Dim i, b\r\ni = 0\r\nWhile i >= 0\r\n  b = i\r\n  i = i + 1\r\nWend"},
  };
  for (const Case& c : cases)
    for (const Lowering lowering : testing::kEveryLowering) {
      const testing::LoweringScope scope(lowering);
      auto script = testing::prepareScript(c.text, c.language);
      ASSERT_TRUE(script->Compile()) << c.name;
      std::vector<std::string> lines;
      TfsScript* const self = script.get();
      int polls = 0;
      // The first poll comes at the run's first statement, the second inside the loop.
      script->OnPoll = [&] {
        if (++polls == 2)
          self->OnRunLine = [&](TfsScript&, std::string_view, std::string_view pos) {
            lines.emplace_back(pos);
            if (lines.size() == 40) self->RequestStop();
          };
      };
      for (int run = 0; run < 2; ++run) {
        lines.clear();
        polls = 0;
        script->OnRunLine = nullptr;
        EXPECT_THROW(script->Execute(), TfsStopError) << c.name;
        ASSERT_GE(lines.size(), 40u) << c.name;
        for (std::size_t k = 1; k < lines.size(); ++k)
          EXPECT_NE(lines[k], lines[k - 1])
              << c.name << " " << testing::loweringName(lowering) << " " << k;
        EXPECT_EQ(lines[0], lines[2]) << c.name << " " << testing::loweringName(lowering);
        EXPECT_EQ(lines[1], lines[3]) << c.name << " " << testing::loweringName(lowering);
      }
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
