// The script object with compiled text: host routines called from scripts, Evaluate, the
// run flags across runs, CallFunction on script routines.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "runtime_fixtures.h"

namespace kv::engine {
namespace {

using testing::CallLog;
using testing::errorOf;

// main_ stands for the application's registrations and script_ is compiled and run beneath it, so
// host routines and constants the test adds to main_ resolve from script text through Parent.
class Run : public ::testing::Test {
 protected:
  // The chain script_ -> main_ -> GlobalScript is set before every test; without it the built-in
  // names and main_'s routines would not resolve when script_ compiles.
  void SetUp() override {
    main_.Parent = GlobalScript();
    script_.Parent = &main_;
  }
  // Compiles and runs a Pascal text in script_.
  void run(const std::string& text) {
    // Clear drops the items and main block of an earlier run, so each call compiles against a
    // fresh list.
    script_.Clear();
    script_.Lines.setText(text);
    // An ASSERT inside a void helper returns only from run, so a failed compile skips Execute and
    // the calling test goes on to its own expectations.
    ASSERT_TRUE(script_.Compile()) << script_.ErrorMsg << " at " << script_.ErrorPos;
    script_.Execute();
  }
  Variant var(const char* name) { return script_.FindLocal(name)->GetValue(); }

  TfsScript main_;    // the application's registrations
  TfsScript script_;  // the script being run, below them
};

// Host(1, s, 2) fills four parameters: 1, 'orig', 2 and c's declared default 'z'. The edit writes
// 'changed' into element 1, the var parameter, which flows back into s, and r takes the answer 7.
TEST_F(Run, AHostRoutineReceivesArgumentsInOrderWithDefaultsAndWritesBack) {
  CallLog log;
  log.answer = Variant(7);
  log.edit = [](Variant& params) { params.putElement(1, Variant("changed")); };
  main_.AddMethod(
      "function Host(a: Integer; var s: String; b: Integer = 5; c: String = 'z'): "
      "Integer",
      log.event());
  run("var s: String; r: Integer;\n"
      "begin s := 'orig'; r := Host(1, s, 2) end.");
  ASSERT_EQ(log.calls.size(), 1u);
  const auto& p = log.calls[0].params;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].toInt(), 1);
  EXPECT_EQ(p[1].str(), "orig");
  EXPECT_EQ(p[2].toInt(), 2);
  EXPECT_EQ(p[3].str(), "z");  // the declared default
  // The host receives the routine name upper-cased, whatever spelling the prototype used.
  EXPECT_EQ(log.calls[0].name, "HOST");
  EXPECT_EQ(var("s").str(), "changed");
  EXPECT_EQ(var("r").toInt(), 7);
}

TEST_F(Run, AHostRoutineCalledAloneSeesItsOwnArgumentsAndWhetherItsValueIsUsed) {
  // Each call: its two arguments and whether the value is used. An argument that calls the
  // same routine runs before any parameter of the outer call is written.
  struct Seen {
    int a, b;
    bool needResult;
  };
  std::vector<Seen> seen;
  TfsMethodHelper* add = nullptr;
  // add is captured by reference and assigned before any call, so the callback can read NeedResult
  // on its own helper.
  add = main_.AddMethod("function Add(a, b: Integer): Integer",
                        [&](HandleObject*, const HostClass*, std::string_view, Variant& params) {
                          const int a = params.getElement(0).toInt();
                          const int b = params.getElement(1).toInt();
                          seen.push_back({a, b, add->NeedResult});
                          return Variant(a + b);
                        });
  // Three calls in this order: Add(1, 2) as a statement (NeedResult false), then the inner Add(10,
  // 20) giving 30 as an argument, then Add(1, 30) assigned to r for 31. The inner call finishes
  // before the outer call's parameters are written.
  run("var r: Integer;\n"
      "begin Add(1, 2); r := Add(1, Add(10, 20)) end.");
  EXPECT_EQ(var("r").toInt(), 31);
  ASSERT_EQ(seen.size(), 3u);
  const Seen expected[] = {{1, 2, false}, {10, 20, true}, {1, 30, true}};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].a, expected[i].a) << i;
    EXPECT_EQ(seen[i].b, expected[i].b) << i;
    EXPECT_EQ(seen[i].needResult, expected[i].needResult) << i;
  }
}

TEST_F(Run, ACyrillicRoutineNameReachesTheHostWithLatinLettersUpperCased) {
  CallLog log;
  main_.AddMethod("procedure \xD1\xF7\xE5\xF2_add(x: Integer)", log.event());  // "Счет_add"
  // The script spells the name in another letter case than the registration; the host still gets
  // the registered form with its Latin part upper-cased.
  run("begin \xF1\xF7\xE5\xF2_ADD(3) end.");
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].name, "\xD1\xF7\xE5\xF2_ADD");
}

TEST_F(Run, EvaluateGivesValuesAndCompileErrorsAsText) {
  // By precedence, 2 + 3 * 4 gives 14.
  EXPECT_EQ(script_.Evaluate("2 + 3 * 4").toInt(), 14);
  // A compile error is not raised: it comes back as a non-empty string value. A run-time error
  // such as 1 / 0 is raised as ScriptError carrying kZeroDivide.
  const Variant broken = script_.Evaluate("1 +");
  EXPECT_TRUE(broken.isString());
  EXPECT_FALSE(broken.str().empty());
  EXPECT_EQ(errorOf([&] { script_.Evaluate("1 / 0"); }), std::string(msg::kZeroDivide));
}

TEST_F(Run, EvaluateReadsLineEndsInTheExpressionAsTheScriptsLinesWould) {
  const struct {
    const char* expression;
    int value;
  } cases[] = {{"1 +\r\n2", 3}, {"1 +\n2", 3}, {"2 *\r3", 6}, {"// note\n4", 4}, {"5 { }", 5}};
  for (const auto& c : cases)
    EXPECT_EQ(script_.Evaluate(c.expression).toInt(), c.value) << c.expression;
  // A comment left open runs to the end of the pasted text on both paths.
  EXPECT_EQ(script_.Evaluate("1 + {").str(), script_.Evaluate("1 +\n{").str());
  // The unclosed brace swallows the rest of the text, leaving "1 +" with no right operand.
  EXPECT_EQ(script_.Evaluate("1 + {").str(), "Expression expected");
}

// Base reaches the expression from main_ through the Parent chain. The Pascal text compiles
// although SyntaxType says BasicScript, and SyntaxType is left as it was set.
TEST_F(Run, EvaluateReadsPascalAndResolvesNamesThroughTheScope) {
  main_.AddConst("Base", "Integer", Variant(40));
  script_.SyntaxType = "BasicScript";
  EXPECT_EQ(script_.Evaluate("Base + 2").toInt(), 42);
  EXPECT_EQ(script_.SyntaxType, "BasicScript");
}

TEST_F(Run, ABreakOutsideALoopDoesNotShortenTheNextRun) {
  // A break outside a loop ends the main block, so n is 1, not 11. The flag it leaves must be
  // cleared by the next Execute, which adds 1 again and gives 2.
  run("var n: Integer;\nbegin n := n + 1; break; n := n + 10 end.");
  EXPECT_EQ(var("n").toInt(), 1);
  script_.Execute();  // the same program again: starts with clear flags
  EXPECT_EQ(var("n").toInt(), 2);
}

TEST_F(Run, AFailedCompileOfTheOwnTextLeavesErrorUnitEmpty) {
  script_.Lines.setText("begin x := ; end.");
  // ErrorUnit is preset so the check proves Compile resets it when the error lies in the script's
  // own text.
  script_.ErrorUnit = "stale";
  EXPECT_FALSE(script_.Compile());
  EXPECT_FALSE(script_.ErrorMsg.empty());
  EXPECT_FALSE(script_.ErrorPos.empty());
  EXPECT_EQ(script_.ErrorUnit, "");
}

TEST_F(Run, CallFunctionRunsAScriptRoutineWithDefaultsForMissingArguments) {
  // b missing from the call reads as Null, so Twice(4, 1) gives 4 * 2 + 1 = 9 and Twice(5) gives
  // 10. The name matches whatever its case. A child scope gets Null because CallFunction looks
  // only among its own routines.
  run("function Twice(a: Integer; b: Integer): Integer;\n"
      "begin Result := a * 2; if b <> Null then Result := Result + b end;\n"
      "begin end.");
  EXPECT_EQ(script_.CallFunction("twice", Variant::arrayOf({Variant(4), Variant(1)})).toInt(), 9);
  EXPECT_EQ(script_.CallFunction("Twice", Variant::arrayOf({Variant(5)})).toInt(), 10);
  TfsScript child;
  child.Parent = &script_;
  EXPECT_TRUE(child.CallFunction("Twice", Variant::arrayOf({Variant(5)})).isNull());
}

TEST_F(Run, RunawayRecursionOfAScriptEndsInStackOverflow) {
  // Down calls itself with no end. The run must stop with kStackOverflow after more than 500
  // levels, and IsRunning must be reset on the way out.
  script_.Lines.setText(
      "var depth: Integer;\n"
      "function Down(n: Integer): Integer; begin depth := n; Result := Down(n + 1) + 1 end;\n"
      "begin Down(1) end.");
  ASSERT_TRUE(script_.Compile()) << script_.ErrorMsg;
  EXPECT_EQ(errorOf([&] { script_.Execute(); }), std::string(msg::kStackOverflow));
  EXPECT_GT(var("depth").toInt(), 500);
  EXPECT_FALSE(script_.IsRunning);
}

}  // namespace
}  // namespace kv::engine
