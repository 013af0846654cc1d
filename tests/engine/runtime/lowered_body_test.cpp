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
#include "tree_and_lowered.h"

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

// Calls of script routines as statements and as values, with by-reference parameters, run by
// the tree and under every lowering choice, with and without a line handler: the same value,
// the same error and the same last reported place. Each call runs more than twice (in a loop
// or a routine called again), so that every lowering choice runs it lowered.
const ProgramCase kCallCases[] = {
    {"ByRef of a Variant, a global, an element and an expression", "BasicScript",
     "Dim r, g, a[3], i\n"
     "Sub Bump(ByRef x, ByVal n)\n  x = x + n\n  n = 0\nEnd Sub\n"
     "Sub Outer(ByRef y)\n  Bump(g, 1)\n  Bump(y, 10)\nEnd Sub\n"
     "r = 0\ng = 0\na[1] = 5\n"
     "For i = 1 To 3\n  Bump(r, i)\n  Bump(a[1], 100)\n  Outer(r)\n  Bump(i + 1, 1000)\n"
     "  Bump(7, 1)\nNext\n"
     "r = r & \" \" & g & \" \" & a[1] & \" \" & i",
     "36 3 305 3", ""},
    {"ByRef results that mix Integers, Doubles and texts", "BasicScript",
     "Dim r, total, tag, i\n"
     "Function Weight(ByVal k)\n  Select Case k Mod 4\n  Case 0: Return k * 2\n"
     "  Case 1: Return k + 0.5\n  Case 2: Return k - 3\n  Case Else: Return k / 4\n"
     "  End Select\nEnd Function\n"
     "Sub Accumulate(ByRef total, ByVal amount, ByRef tag)\n  total = total + amount\n"
     "  If amount > 5 Then\n    tag = tag & \"b\"\n  Else\n    tag = tag & \"s\"\n  End If\n"
     "End Sub\n"
     "total = 0\ntag = \"\"\n"
     "For i = 1 To 9\n  Accumulate(total, Weight(i), tag)\nNext\nr = total & \" \" & tag",
     "45 sssbbssbb", ""},
    // A write-back that the argument refuses raises there, after the routine ran.
    {"a write-back that raises", "PascalScript",
     "procedure P(var x: Variant); begin x := Null; end;\n"
     "var r: Variant; s: String; i: Integer;\n"
     "begin r := 0; for i := 1 to 3 do begin s := 'a'; r := r + 1; P(s); end; end.",
     "", "Invalid variant type conversion"},
    {"the same variable twice by reference", "PascalScript",
     "procedure Two(var x, y: Variant); begin x := 'x'; y := y + 'y'; end;\n"
     "var r, a: Variant; i: Integer;\n"
     "begin r := ''; for i := 1 to 3 do begin a := 'a'; Two(a, a); r := r + a; end; end.",
     "ayayay", ""},
    // The written-back value is there for the rest of the expression.
    {"a function with a by-reference parameter in an expression", "PascalScript",
     "function Inc2(var x: Integer): Integer; begin x := x + 2; Result := x * 10; end;\n"
     "var r: Variant; v, i: Integer;\n"
     "begin v := 1; r := 0; for i := 1 to 3 do r := r + Inc2(v) + v; end.",
     "165", ""},
    // A recursive call writes back into the caller's own local after its frame is back.
    {"recursion writing back into the caller's local", "PascalScript",
     "procedure Walk(n: Integer; var acc: String);\n"
     "var k: String;\n"
     "begin\n"
     "  k := IntToStr(n);\n"
     "  if n > 0 then begin Walk(n - 1, k); acc := acc + '(' + k + ')'; end\n"
     "  else acc := 'end';\n"
     "end;\n"
     "var r: Variant; s: String; i: Integer;\n"
     "begin for i := 1 to 3 do begin s := ''; Walk(3, s); r := s; end; end.",
     "(3(2(end)))", ""},
    // An error deep in a recursion: no write-back, the caller's locals back, and the error's
    // place is the statement that raised.
    {"recursion with an error inside", "PascalScript",
     "function D(n: Integer; var acc: Integer): Integer;\n"
     "var k: Integer;\n"
     "begin\n"
     "  k := n * 10;\n"
     "  acc := acc + 1;\n"
     "  if n = 0 then Result := 10 div n\n"
     "  else Result := D(n - 1, acc) + k;\n"
     "end;\n"
     "var r: Variant; acc, i: Integer;\n"
     "begin\n"
     "  for i := 1 to 3 do begin\n"
     "    acc := 0;\n"
     "    try r := D(3, acc); except r := acc * 100 + i; end;\n"
     "  end;\n"
     "  r := D(2, acc);\n"
     "end.",
     "", "Division by zero"},
    {"a recursion that goes too deep by reference", "BasicScript",
     "Dim r\nSub Down(ByRef n)\n  n = n + 1\n  Down(n)\nEnd Sub\nr = 0\nDown(r)", "",
     "Stack overflow"},
    // Call statements of functions, the result unused.
    {"a JScript call statement of a function", "JScript",
     "var r = 0, i;\nfunction f(a) { r = r * 10 + a; return r; }\n"
     "for (i = 1; i <= 4; i++) f(i);",
     "1234", ""},
    {"a C++Script call statement that exits early", "C++Script",
     "int r, i;\nint f(int a) { if (a > 2) return 0; r = r * 10 + a; return r; }\n"
     "{ r = 0; for (i = 1; i <= 4; i++) f(i); }",
     "12", ""},
    // Select Case over values of every kind: Integer and Double ranges, texts, Null.
    {"Select Case of mixed kinds and ranges", "BasicScript",
     "Dim r, i, n\n"
     "Function Kind(x)\n  Select Case x\n  Case 1..3: Return \"l\"\n  Case 4, 5.5: Return \"m\"\n"
     "  Case Else: Return \"o\"\n  End Select\nEnd Function\n"
     "For i = 1 To 3\n  r = Kind(2) & Kind(3.5) & Kind(2.5) & Kind(5.5) & Kind(\"2\") & Kind(4)"
     " & Kind(7) & Kind(-1) & Kind(n)\nNext",
     "lolmlmooo", ""},
    {"Select Case of a text that is no number", "BasicScript",
     "Dim r, i\n"
     "Function Kind(x)\n  Select Case x\n  Case 1..3: Return \"l\"\n  Case Else: Return \"o\"\n"
     "  End Select\nEnd Function\n"
     "r = \"\"\nFor i = 1 To 3\n  r = r & Kind(i)\nNext\nr = r & Kind(\"x\")",
     "", "Invalid variant type conversion"},
    // & joins texts of every kind: a Double, an Integer, Null, a Boolean.
    {"& of Doubles, Integers, Null and Booleans", "BasicScript",
     "Dim r, i, n\n"
     "Function J(a, b)\n  Return a & \"|\" & b\nEnd Function\n"
     "For i = 1 To 3\n  r = J(1.5, i) & J(n, 2147483647 + i) & J(i > 1, 0.1 + 0.2)\nNext",
     "1.5|3|2147483650True|0.3", ""},
};

TEST(LoweredCalls, GiveWhatTheTreeGives) {
  checkPrograms(kCallCases);
}

INSTANTIATE_TEST_SUITE_P(EveryLowering, LoweredBody,
                         ::testing::Combine(::testing::ValuesIn(kEveryLowering)));

}  // namespace
}  // namespace kv::engine::testing
