// Routine bodies run in their lowered form (by default from a routine's second run on; every
// case calls its routines more than once, and every test runs under each lowering choice): each
// case is a routine whose body mixes the parts the lowering knows (if, plain assignments, integer
// and Variant arithmetic, comparisons, calls of script routines) with parts it hands to the tree,
// and checks what the script sees.
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "script_harness.h"

namespace kv::engine::testing {
namespace {

struct LoweredCase {
  std::string_view name;
  std::string_view text;
  std::string_view variable;
  std::string_view expected;
};

const LoweredCase kCases[] = {
    {"recursion with a local",
     "function Fib(n: Integer): Integer;\n"
     "var k: Integer;\n"
     "begin\n"
     "  k := n;\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
     "  if k <> n then Result := -1;\n"
     "end;\n"
     "var r: Integer;\n"
     "begin r := Fib(15); end.",
     "r", "610"},
    // A recursive call starts with the caller's values of its locals and gives them back.
    {"the caller's locals",
     "var trace: Integer;\n"
     "procedure P(n: Integer);\n"
     "var k: Integer;\n"
     "begin\n"
     "  trace := trace * 10 + k + 1;\n"
     "  k := n;\n"
     "  if n > 0 then P(n - 1);\n"
     "  trace := trace * 10 + k + 1;\n"
     "end;\n"
     "begin P(2); end.",
     "trace", "132123"},
    {"exit inside a branch",
     "function F(x: Integer): Integer;\n"
     "begin\n"
     "  Result := 1;\n"
     "  if x > 0 then begin Result := 2; Exit; end;\n"
     "  Result := 3;\n"
     "end;\n"
     "var r: Integer;\n"
     "begin r := F(1) * 10 + F(0); end.",
     "r", "23"},
    {"the integer shortcut wraps",
     "function W(a, b: Integer): Integer;\n"
     "begin Result := a + b; end;\n"
     "var r: Integer;\n"
     "begin r := W(1, 1); r := W(2147483647, 1); end.",
     "r", "-2147483648"},
    {"a text in Variant arithmetic reads as a number",
     "function S(a, b: Variant): Variant;\n"
     "begin Result := a + b; end;\n"
     "var r: Variant;\n"
     "begin r := S(1, 1); r := S('1.5', 1); end.",
     "r", "2.5"},
    {"texts compared",
     "function L(a, b: String): Boolean;\n"
     "begin Result := a < b; end;\n"
     "var r: String;\n"
     "begin\n"
     "  if L('abc', 'abd') then r := 'y' else r := 'n';\n"
     "  if L('b', 'a') then r := r + 'y' else r := r + 'n';\n"
     "end.",
     "r", "yn"},
    {"a by-reference parameter",
     "procedure Add2(var x: Integer);\n"
     "begin x := x + 2; end;\n"
     "function G(n: Integer): Integer;\n"
     "var k: Integer;\n"
     "begin k := n; Add2(k); Add2(k); Result := k; end;\n"
     "var r: Integer;\n"
     "begin r := G(1); r := G(5); end.",
     "r", "9"},
    {"a nested call as an argument",
     "function Twice(n: Integer): Integer;\n"
     "begin Result := n * 2; end;\n"
     "var r: Integer;\n"
     "begin r := Twice(Twice(Twice(3)) - 1); end.",
     "r", "22"},
    // An error in a recursive call leaves the caller's locals as they were.
    {"an error restores the caller's locals",
     "function D(n: Integer): Integer;\n"
     "var k: Integer;\n"
     "begin\n"
     "  k := n;\n"
     "  if n = 0 then Result := 10 div n\n"
     "  else begin\n"
     "    try Result := D(n - 1); except Result := k * 100; end;\n"
     "  end;\n"
     "end;\n"
     "var r: Integer;\n"
     "begin r := D(3); end.",
     "r", "100"},
};

// Compiles and runs text below GlobalScript without starting the engine (a started engine would
// stay for the later tests of this program).
ScriptOutcome runPlain(std::string_view text) {
  auto script = std::make_unique<TfsScript>();
  script->Parent = GlobalScript();
  script->Lines.setText(text);
  return runPrepared(std::move(script));
}

class LoweredBody : public EveryLoweringTest<> {};

TEST_P(LoweredBody, RoutinesRunAsTheirStatementsSay) {
  for (const LoweredCase& c : kCases) {
    const ScriptOutcome out = runPlain(c.text);
    ASSERT_TRUE(out.compiled) << c.name << ": " << out.error;
    EXPECT_EQ(out.exception, "") << c.name;
    EXPECT_EQ(out.var(c.variable), c.expected) << c.name;
  }
}

// One call run by the tree (a routine's first run) and by the lowered records (its third run,
// after two that may raise): the same value or the same error. The integer shortcut's
// operands take a path of their own in the lowered records, without a Variant in between.
struct PathCase {
  std::string_view name;
  std::string_view routines;
  std::string_view call;
  std::string_view value;      // the result as VarToStr gives it ('' when it raises)
  std::string_view exception;  // the error's text ('' when it gives a value)
};

const PathCase kPathCases[] = {
    {"add wraps", "function F(a, b: Integer): Integer; begin Result := a + b; end;",
     "F(2147483647, 1)", "-2147483648", ""},
    {"subtract wraps", "function F(a, b: Integer): Integer; begin Result := a - b; end;",
     "F(-2147483647 - 1, 1)", "2147483647", ""},
    {"multiply wraps", "function F(a, b: Integer): Integer; begin Result := a * b; end;",
     "F(65536, 65536)", "0", ""},
    {"div", "function F(a, b: Integer): Integer; begin Result := a div b; end;", "F(-7, 2)", "-3",
     ""},
    {"mod", "function F(a, b: Integer): Integer; begin Result := a mod b; end;", "F(-7, 2)", "-1",
     ""},
    {"MinInt div -1", "function F(a, b: Integer): Integer; begin Result := a div b; end;",
     "F(-2147483647 - 1, -1)", "", "Integer overflow"},
    {"MinInt mod -1", "function F(a, b: Integer): Integer; begin Result := a mod b; end;",
     "F(-2147483647 - 1, -1)", "0", ""},
    {"div by zero", "function F(a, b: Integer): Integer; begin Result := a div b; end;", "F(1, 0)",
     "", "Division by zero"},
    {"a Variant operand gives the float",
     "function F(a: Integer; b: Variant): Variant; begin Result := a + b; end;", "F(2147483647, 1)",
     "2147483648", ""},
    {"a Variant local in the arithmetic",
     "function F(a: Integer): Integer; var v: Variant; begin v := a; Result := v * 2; end;",
     "F(1073741824)", "2147483648", ""},
    {"integer results of calls added",
     "function G(n: Integer): Integer; begin Result := n * 3; end;\n"
     "function F(n: Integer): Integer; begin Result := G(n) + G(n + 1); end;",
     "F(2)", "15", ""},
    {"a fractional Integer result read by the shortcut",
     "function G(n: Integer): Integer; begin Result := n / 2; end;\n"
     "function F(n: Integer): Integer; begin Result := G(n) + 1; end;",
     "F(5)", "3", ""},
    {"a fractional Integer local read by the shortcut",
     "function F(n: Integer): Integer; var k: Integer; begin k := n / 2; Result := k + 1; end;",
     "F(5)", "3", ""},
    {"three arguments",
     "function F(a, b, c: Integer): Integer; begin Result := a * 100 + b * 10 + c; end;",
     "F(1, 2, 3)", "123", ""},
    {"no arguments",
     "function G: Integer; begin Result := 7; end;\n"
     "function F(n: Integer): Integer; begin Result := G + n; end;",
     "F(1)", "8", ""},
    // The first argument, a text, is made before the second raises.
    {"an error in the second argument",
     "function G(s: String; n: Integer): String; begin Result := s; end;\n"
     "function F(n: Integer): String; begin Result := G('abc' + 'def', 10 div n); end;",
     "F(0)", "", "Division by zero"},
    // Text parameters are no plain slots: saved and put back through their accessors.
    {"recursion with texts",
     "function F(n: Integer; s: String): String;\n"
     "begin if n > 0 then Result := F(n - 1, s + 'a') + s else Result := s; end;",
     "F(3, 'b')", "baaabaabab", ""},
    {"recursion to the depth limit",
     "function F(n: Integer): Integer; begin Result := F(n + 1); end;", "F(0)", "",
     "Stack overflow"},
    // The case statement runs as a tree part inside the lowered if: the recursion passes
    // through both forms.
    {"recursion through a tree part",
     "function F(n: Integer): Integer;\n"
     "begin\n"
     "  if n <= 0 then Result := 0\n"
     "  else case n mod 2 of 0: Result := F(n - 1) + 2; else Result := F(n - 1) + 1; end;\n"
     "end;",
     "F(5)", "7", ""},
    {"recursive Fibonacci",
     "function Fib(n: Integer): Integer;\n"
     "begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;",
     "Fib(20)", "6765", ""},
};

TEST_P(LoweredBody, ACallGivesWhatTheTreeGives) {
  for (const PathCase& c : kPathCases) {
    const std::string head = std::string(c.routines) + "\nvar r: Variant;\nbegin\n";
    const std::string call = "  r := " + std::string(c.call) + ";\n";
    const std::string tried = "  try r := " + std::string(c.call) + "; except end;\n";
    // By the program's choice, the tree runs the routine's first call and the lowered
    // records its third.
    for (const std::string& text : {head + call + "end.", head + tried + tried + call + "end."}) {
      const ScriptOutcome out = runPlain(text);
      ASSERT_TRUE(out.compiled) << c.name << ": " << out.error;
      EXPECT_EQ(out.exception, c.exception) << c.name;
      if (c.exception.empty()) {
        EXPECT_EQ(out.var("r"), c.value) << c.name;
      }
    }
  }
}

// By the program's choice, the first run of a routine takes the tree, every later one the
// lowered records: the same results, also in a second run of the script.
TEST_P(LoweredBody, ARoutineRunsAlikeAtEveryCall) {
  const ScriptOutcome out = runPlain(
      "function Sq(n: Integer): Integer;\n"
      "begin if n < 0 then Result := -n * n else Result := n * n; end;\n"
      "var s, i: Integer;\n"
      "begin s := 0; for i := -3 to 3 do s := s + Sq(i); end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.var("s"), "0");
  out.script->Execute();
  EXPECT_EQ(out.var("s"), "0");
}

INSTANTIATE_TEST_SUITE_P(EveryLowering, LoweredBody,
                         ::testing::Combine(::testing::ValuesIn(kEveryLowering)));

}  // namespace
}  // namespace kv::engine::testing
