// Statements at run time: scripts compiled from text, run, and their variables read back.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "tests/engine/runtime/script_harness.h"

namespace kv::engine {
namespace {

using testing::runScript;

// One script run: name labels the test, language selects the syntax handed to runScript, text is
// compiled from source, and vars lists the variables to read back afterwards.
struct RunCase {
  const char* name;
  const char* language;
  const char* text;
  // Each pair is a variable name and the exact text out.var must give for it; an empty list, as in
  // EveryNameGetsTheArray, checks only that the script compiles and runs without an exception.
  std::vector<std::pair<const char*, const char*>> vars;
};

// Found by googletest through the argument's namespace, so a failing parameter prints only its
// name rather than the whole script.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

// Every case runs under each lowering choice of routine bodies, with the same outcome.
class ScriptRuns : public testing::EveryLoweringTest<RunCase> {};

// The assertions come in order: a failed compile stops with the compiler's message, and a run-time
// exception stops before any variable is read, so the value checks only see a run that finished.
TEST_P(ScriptRuns, LeaveTheExpectedValues) {
  const RunCase& c = param();
  // The case's language picks the syntax; out carries whether it compiled, the compiler's error,
  // any run-time exception text and the variables.
  auto out = runScript(c.text, c.language);
  ASSERT_TRUE(out.compiled) << out.error;
  ASSERT_EQ(out.exception, "");
  // Streaming the name tells which of several variables in one case went wrong.
  for (const auto& [name, value] : c.vars) EXPECT_EQ(out.var(name), value) << name;
}

// Short name for the language most cases use.
const char* const P = "PascalScript";

INSTANTIATE_TEST_SUITE_P(
    Loops, ScriptRuns,
    ::testing::Combine(
        ::testing::Values(
            RunCase{"ForWithoutPassesLeavesTheVariable",
                    P,
                    "var i, n: Integer; begin i := 7; for i := 1 to 0 do n := n + 1; end.",
                    {{"i", "7"}, {"n", "0"}}},
            RunCase{"ForDowntoEndsOnTheLastBound",
                    P,
                    "var i, s: Integer; begin for i := 3 downto 1 do s := s * 10 + i; end.",
                    {{"s", "321"}, {"i", "1"}}},
            RunCase{"ForRoundsFloatBoundsHalfToEven",
                    P,
                    "var x: Extended; s: Extended; n: Integer; begin for x := 1.5 to 3.5 do "
                    "begin s := s + x; n := n + 1; end; end.",
                    {{"s", "9"}, {"n", "3"}, {"x", "4"}}},
            RunCase{"BreakInTheThirdPass",
                    P,
                    "var i, n: Integer; begin for i := 1 to 10 do begin if i = 3 then break; "
                    "n := n + 1; end; end.",
                    {{"i", "3"}, {"n", "2"}}},
            RunCase{"ForAtTheEndOfTheIntegerRange",
                    P,
                    "var i, n: Integer; begin for i := 2147483646 to 2147483647 do n := n + 1; "
                    "end.",
                    {{"i", "2147483647"}, {"n", "2"}}},
            RunCase{"ForBoundsAreFixedBeforeTheFirstPass",
                    P,
                    "var i, e, n: Integer; begin e := 3; for i := 1 to e do begin e := 10; "
                    "n := n + 1; end; end.",
                    {{"n", "3"}}},
            RunCase{"ContinueInRepeatGoesToTheCondition",
                    P,
                    "var i, n: Integer; begin repeat i := i + 1; if i < 5 then continue; "
                    "n := n + 1; until i >= 5; end.",
                    {{"i", "5"}, {"n", "1"}}},
            RunCase{"WhileWithBreakAndContinue",
                    P,
                    "var i, n: Integer; begin while true do begin i := i + 1; if i > 6 then "
                    "break; if i mod 2 = 0 then continue; n := n + i; end; end.",
                    {{"i", "7"}, {"n", "9"}}},
            RunCase{"ContinueInAThreePartLoopGoesToTheStep",
                    "C++Script",
                    "int i, n; { for (i = 0; i < 5; i++) { if (i == 2) continue; n = n + 1; } }",
                    {{"i", "5"}, {"n", "4"}}},
            RunCase{"DoWhileRepeatsWhileTrue",
                    "C++Script",
                    "int i; { do { i = i + 1; } while (i < 3); }",
                    {{"i", "3"}}},
            RunCase{"StepLoopPassesHalves",
                    "BasicScript",
                    "Dim s, n, i\ns = 0\nn = 0\nFor i = 1 To 2 Step 0.5\n  s = s + i\n  n = n + "
                    "1\nNext\n",
                    {{"s", "4.5"}, {"n", "3"}, {"i", "2"}}},
            RunCase{"StepLoopDownward",
                    "BasicScript",
                    "Dim s, i\nFor i = 3 To 1 Step -1\n  s = s & i\nNext\n",
                    {{"s", "321"}, {"i", "1"}}},
            RunCase{"ConcatenationConvertsBothSides",
                    "BasicScript",
                    "Dim s, t\ns = 1 & 2\nt = \"n\" & Null & 2.5\n",
                    {{"s", "12"}, {"t", "n2.5"}}}),
        ::testing::ValuesIn(testing::kEveryLowering)));

// Traces: the Pascal case maps i = 1..6 to y for 1 and 3..5, so t reads ynyyyn; in the C++Script
// switch on 2, a ends at 2, so the default after case 2 does not run though no break separates
// them, while 5 matches neither 1 nor 2 and lands on the default; Select Case 4 matches the list
// 3, 4.
INSTANTIATE_TEST_SUITE_P(
    Branches, ScriptRuns,
    ::testing::Combine(
        ::testing::Values(
            RunCase{"CaseSelectsValuesAndRanges",
                    P,
                    "var i: Integer; t: String; begin for i := 1 to 6 do case i of 1, 3..5: "
                    "t := t + 'y'; else t := t + 'n'; end; end.",
                    {{"t", "ynyyyn"}}},
            RunCase{"IfElse",
                    P,
                    "var a, b: Integer; begin if 2 > 1 then a := 1 else a := 2; if 1 > 2 then b := "
                    "1 else b := 2; end.",
                    {{"a", "1"}, {"b", "2"}}},
            RunCase{"SwitchWithDefault",
                    "C++Script",
                    "int a, b; { switch (2) { case 1: a = 1; case 2: a = 2; default: a = 9; } "
                    "switch (5) { case 1, 2: b = 1; default: b = 9; } }",
                    {{"a", "2"}, {"b", "9"}}},
            RunCase{"SelectCase",
                    "BasicScript",
                    "Dim r\nSelect Case 4\nCase 1: r = 1\nCase 3, 4: r = 34\nCase Else: r = 0\nEnd "
                    "Select\n",
                    {{"r", "34"}}}),
        ::testing::ValuesIn(testing::kEveryLowering)));

// Traces: in the exception case F(2) sets loc to 20 and calls F(1), which sets 10 and calls F(0);
// F(0) divides by zero, F(1)'s except catches it and F(1) sees its own loc 10 again, and F(2)
// returns 20 + 2 = 22. In the by-reference case the inner P writes 42 into the outer loc, and that
// write must survive restoring the inner call's locals, so n ends at 42. Fact(6) = 720 needs each
// level's m kept across the deeper call.
INSTANTIATE_TEST_SUITE_P(
    Routines, ScriptRuns,
    ::testing::Combine(
        ::testing::Values(
            RunCase{"AllArgumentsBeforeAnyParameter",
                    P,
                    "var r: Integer; function Add(a, b: Integer): Integer; begin Result := a + b; "
                    "end; begin r := Add(1, Add(2, 3)); end.",
                    {{"r", "6"}}},
            RunCase{
                "RecursionKeepsTheCallersLocals",
                P,
                "var r: Integer; function Fact(k: Integer): Integer; var m: Integer; begin m := "
                "k; if k <= 1 then Result := 1 else Result := Fact(k - 1) * m; end; begin r := "
                "Fact(6); end.",
                {{"r", "720"}}},
            RunCase{"AnExceptionLeavingARecursiveCallRestoresTheLocals",
                    P,
                    "var r: Integer;\n"
                    "function F(k: Integer): Integer;\n"
                    "var loc: Integer;\n"
                    "begin\n"
                    "  loc := k * 10;\n"
                    "  if k > 0 then try F(k - 1); except end;\n"
                    "  if k = 0 then loc := 1 div 0;\n"
                    "  Result := loc + k;\n"
                    "end;\n"
                    "begin r := F(2); end.",
                    {{"r", "22"}}},
            RunCase{"ByReferenceWriteBackComesAfterTheRestore",
                    P,
                    "var n: Integer;\n"
                    "procedure P(var x: Integer; k: Integer);\n"
                    "var loc: Integer;\n"
                    "begin\n"
                    "  if k > 0 then begin loc := 5; P(loc, k - 1); x := loc; end else x := 42;\n"
                    "end;\n"
                    "begin P(n, 1); end.",
                    {{"n", "42"}}},
            RunCase{"ExitEndsOnlyTheRoutine",
                    P,
                    "var i, n: Integer; procedure Q; begin exit; n := 100; end; begin for i := 1 "
                    "to 3 do begin Q; n := n + 1; end; end.",
                    {{"n", "3"}, {"i", "3"}}},
            RunCase{"ReturnAssignsTheResultAndEnds",
                    "C++Script",
                    "int r; int f(int x) { return x * 2; r = 99; } { r = f(4); }",
                    {{"r", "8"}}},
            RunCase{"FunctionsWithoutResultTypeReturnAnyValue",
                    "JScript",
                    "function half(x) { return x / 2; } var r = half(5);",
                    {{"r", "2.5"}}},
            RunCase{"BasicFunctionWithReturn",
                    "BasicScript",
                    "Function g(a)\n  Return a * 2\nEnd Function\nDim r\nr = g(21)\n",
                    {{"r", "42"}}}),
        ::testing::ValuesIn(testing::kEveryLowering)));

// Traces: the division fails before a := 5, leaving a at 0 and b at 1 + 10 = 11; a break in pass 2
// still runs both finally statements of each pass, giving 11 + 11 = 22 with i at 2; continue gives
// 3 passes of 11 and never reaches m; when the finally block itself divides by zero the pending
// break is dropped and the except catches the error, so the loop goes on through i = 3 with one
// catch per pass.
INSTANTIATE_TEST_SUITE_P(
    TryBlocks, ScriptRuns,
    ::testing::Combine(
        ::testing::Values(
            RunCase{"ExceptRunsItsHandlerAndTheRestGoesOn",
                    P,
                    "var a, b: Integer; begin try a := 1 div 0; a := 5; except b := 1; end; b := b "
                    "+ 10; end.",
                    {{"a", "0"}, {"b", "11"}}},
            RunCase{
                "FinallyRunsWholeUnderBreak",
                P,
                "var i, n: Integer; begin for i := 1 to 5 do try if i = 2 then break; finally n "
                ":= n + 1; n := n + 10; end; end.",
                {{"i", "2"}, {"n", "22"}}},
            RunCase{"FinallyRunsWholeUnderContinue",
                    P,
                    "var i, n, m: Integer; begin for i := 1 to 3 do begin try continue; finally n "
                    ":= n + 1; n := n + 10; end; m := m + 1; end; end.",
                    {{"n", "33"}, {"m", "0"}}},
            RunCase{"FinallyRunsWholeUnderExit",
                    P,
                    "var n: Integer; procedure Q; begin try exit; finally n := n + 1; n := n + 10; "
                    "end; n := 100; end; begin Q; end.",
                    {{"n", "11"}}},
            RunCase{"FinallyPassesTheExceptionOn",
                    P,
                    "var n, m: Integer; begin try try n := 1 div 0; finally n := 7; end; m := 1; "
                    "except m := 2; end; end.",
                    {{"n", "7"}, {"m", "2"}}},
            RunCase{"AnErrorInFinallyDropsThePendingBreak",
                    P,
                    "var i, n, m: Integer; begin for i := 1 to 3 do try try if i = 2 then break; "
                    "finally m := 1 div 0; end; except n := n + 1; end; end.",
                    {{"i", "3"}, {"n", "3"}}},
            RunCase{"CatchInBasic",
                    "BasicScript",
                    "Dim r\nTry\n  r = 1 \\ 0\nCatch\n  r = -1\nEnd Try\n",
                    {{"r", "-1"}}}),
        ::testing::ValuesIn(testing::kEveryLowering)));

// Traces: a := 10, +5, -3, *2 gives 24 and the steps ++, --, ++ give 25; d := d - 1 - 1 groups
// from the left to 5 and c := 2 - c keeps operand order for -8; in the index case F runs once per
// element access, so n ends at 2 after writing a[2] := 5 and copying it to a[1], the text '7'
// converts to 7 in a[3], and writing b[1] after b := a leaves a[1] at 5, for s = 12; the Variant
// index 2.5 rounds to 2; only true and T calls T, so n is 1.
INSTANTIATE_TEST_SUITE_P(
    Values, ScriptRuns,
    ::testing::Combine(
        ::testing::Values(
            RunCase{"DivisionOfIntegersStoresAFloat",
                    P,
                    "var i: Integer; begin i := 5 / 2; end.",
                    {{"i", "2.5"}}},
            RunCase{"IntegerShortcutWrapsAndTheVariantResultDoesNot",
                    P,
                    "var a: Integer; v: Variant; r, q: Variant; begin a := 2147483647; v := a; "
                    "r := a + 1; q := v + 1; end.",
                    {{"r", "-2147483648"}, {"q", "2147483648"}}},
            RunCase{"CompoundAssignments",
                    "C++Script",
                    "int a; float f; { a = 10; a += 5; a -= 3; a *= 2; f = 9; f /= 2; a++; a--; "
                    "a++; }",
                    {{"a", "25"}, {"f", "4.5"}}},
            RunCase{"SelfAssignmentsAreRewritten",
                    P,
                    "var a, b, c, d: Integer; begin a := 1; a := a + 2; b := 3; b := 4 * b; c := "
                    "10; c := 2 - c; d := 7; d := d - 1 - 1; end.",
                    {{"a", "3"}, {"b", "12"}, {"c", "-8"}, {"d", "5"}}},
            RunCase{"StringCharacters",
                    P,
                    "var t, c: String; begin t := 'abc'; t[2] := 'X'; c := t[3]; end.",
                    {{"t", "aXc"}, {"c", "c"}}},
            RunCase{"ArrayElements",
                    P,
                    "var a: array[1..3] of Integer; s: Integer; i: Integer; begin for i := 1 to 3 "
                    "do a[i] := i * i; for i := 1 to 3 do s := s + a[i]; end.",
                    {{"s", "14"}}},
            RunCase{"ArrayIndexIsEvaluatedOnceAndElementsConvertAndCopy",
                    P,
                    "var a, b: array[1..3] of Integer; n, s: Integer; v: Variant; "
                    "function F: Integer; begin n := n + 1; Result := 2; end; "
                    "begin a[F] := 5; a[1] := a[F]; v := '7'; a[3] := v; b := a; b[1] := 9; "
                    "s := a[1] + a[3]; end.",
                    {{"n", "2"}, {"s", "12"}}},
            RunCase{"ArrayIndexOfAVariantIsRounded",
                    P,
                    "var a: array[1..3] of Integer; v: Variant; s: Integer; begin v := 2.5; "
                    "a[v] := 4; s := a[2] + a[3]; end.",
                    {{"s", "4"}}},
            RunCase{"TwoDimensionalArrayElements",
                    P,
                    "var m: array[1..2, 1..3] of Integer; s: Integer; begin m[2, 3] := 6; "
                    "m[1, 1] := m[2, 3] + 1; s := m[1, 1]; end.",
                    {{"s", "7"}}},
            RunCase{"EveryNameGetsTheArray",
                    P,
                    "var a, b: array[1..3] of Integer; begin a[1] := 1; b[3] := 3; end.",
                    {}},
            RunCase{"EveryNameGetsTheInitialValue",
                    P,
                    "var a, b: Integer = 5; begin end.",
                    {{"a", "5"}, {"b", "5"}}},
            RunCase{"ShortCircuitSkipsTheRightSide",
                    P,
                    "var n: Integer; function T: Boolean; begin n := n + 1; Result := true; end; "
                    "var b: Boolean; begin b := false and T; b := true or T; b := true and T; end.",
                    {{"n", "1"}}},
            RunCase{"ConstantsAreEvaluatedAtBuildTime",
                    P,
                    "const K = 2 * 21; var r: Integer; begin r := K; end.",
                    {{"r", "42"}}},
            RunCase{"WithOverAVariantResolvesAtRunTime",
                    P,
                    "var v: Variant; s: String; begin v := 'abc'; s := v[2]; end.",
                    {{"s", "b"}}}),
        ::testing::ValuesIn(testing::kEveryLowering)));

// Errors at run time.
struct FailCase {
  // Printed in place of the parameter by PrintTo below.
  const char* name;
  // PascalScript source, passed to runScript without a language argument.
  const char* text;
  // Compared whole against the run's exception text.
  const char* exception;
};

// Same printing rule as for RunCase.
void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.name;
}

// Each failing script runs once per lowering choice, like ScriptRuns.
class ScriptFailures : public testing::EveryLoweringTest<FailCase> {};

// Compilation must succeed, so each message is raised while running, not while building; the
// exception text must then match exactly.
TEST_P(ScriptFailures, RaiseTheMessage) {
  auto out = runScript(param().text);
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, param().exception);
}

// Traces: Null converts to neither a Boolean condition nor a loop bound; the smallest Integer,
// built as -2147483647 - 1, divided by -1 would be 2147483648, one past the largest, hence the
// overflow; unbounded recursion surfaces as the script error Stack overflow; index 3 of a
// two-character text, 4 and 0 against bounds 1..3, and a single index into the two-dimensional
// value that a := m leaves in a each raise their own message.
INSTANTIATE_TEST_SUITE_P(
    Runtime, ScriptFailures,
    ::testing::Combine(
        ::testing::Values(
            FailCase{"NullCondition", "var v: Variant; begin v := Null; if v then v := 1; end.",
                     "Invalid variant type conversion"},
            FailCase{"NullLoopBound", "var i: Integer; begin for i := 1 to Null do ; end.",
                     "Invalid variant type conversion"},
            FailCase{"IntegerDivisionByZero", "var i: Integer; begin i := 0; i := 5 div i; end.",
                     "Division by zero"},
            FailCase{"SmallestIntegerDivMinusOne",
                     "var i, j: Integer; begin i := -2147483647 - 1; j := -1; i := i div j; end.",
                     "Integer overflow"},
            FailCase{"RunawayRecursion", "procedure R; begin R; end; begin R; end.",
                     "Stack overflow"},
            FailCase{"CharacterOutsideTheString",
                     "var t: String; begin t := 'ab'; t[3] := 'c'; end.", "Range check error"},
            FailCase{"ArrayIndexOutOfBounds",
                     "var a: array[1..3] of Integer; begin a[4] := 1; end.",
                     "Variant array index out of bounds"},
            FailCase{"ArrayIndexBelowTheLowBound",
                     "var a: array[1..3] of Integer; i: Integer; begin i := a[0]; end.",
                     "Variant array index out of bounds"},
            FailCase{"ArrayIndexThatIsNoNumber",
                     "var a: array[1..3] of Integer; v: Variant; begin v := 'x'; a[v] := 1; end.",
                     "Invalid variant type conversion"},
            FailCase{"OneIndexIntoATwoDimensionalValue",
                     "var a: array[1..3] of Integer; m: array[0..1, 0..1] of Integer; i: Integer; "
                     "begin a := m; i := a[1]; end.",
                     "Variant array index out of bounds"}),
        ::testing::ValuesIn(testing::kEveryLowering)));

// The runs of whole scripts, each under every lowering choice.
class ScriptRun : public testing::EveryLoweringTest<> {};

// The overflow from R's endless recursion is an ordinary script error here: the except block
// catches it, nothing leaves the run, and caught reads back as True.
TEST_P(ScriptRun, AStackOverflowIsCaughtByTheScript) {
  auto out = runScript(
      "var caught: Boolean; procedure R; begin R; end; begin try R; except caught := true; end; "
      "end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  EXPECT_EQ(out.var("caught"), "True");
}

// What a host routine's failure is to a script's try: the host's own errors and an allocation
// failure are script errors (the except and finally blocks run); a programming error passes
// every block of the script untouched.
TEST_P(ScriptRun, TryHandlesScriptErrorsOnly) {
  // One kind of host failure and what it should leave behind; caught holds the text varToStr gives
  // for the variable, which is False when the except block must not run.
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* caught;   // the except block's verdict, "" when it must not run
    const char* escaped;  // what leaves the run
  };
  // The first three end in the script's except block and leave nothing escaping; the logic_error
  // passes both blocks and escapes with its own message.
  const Case cases[] = {
      {"ScriptError", [] { raise(msg::kRangeError); }, "True", ""},
      {"HostError", [] { throw std::runtime_error("Stream read error"); }, "True", ""},
      {"AllocationFailure", [] { throw std::bad_alloc(); }, "True", ""},
      {"ProgrammingError", [] { throw std::logic_error("broken invariant"); }, "False",
       "broken invariant"},
  };
  // Each case builds a fresh script, so values from an earlier case cannot carry into the next;
  // SCOPED_TRACE adds the case name to any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fail is called inside a try-except nested in a try-finally, so caught and cleaned record
    // separately whether each block ran.
    auto script = testing::prepareScript(
        "var caught, cleaned: Boolean; begin "
        "try try Fail; except caught := true; end; finally cleaned := true; end; end.");
    // The host routine only runs the case's thrower; capturing c by reference holds because c
    // lives in cases for the whole iteration. The Variant(0) return is reached by no case, since
    // every thrower throws.
    script->AddMethod("procedure Fail",
                      [&c](HandleObject*, const HostClass*, std::string_view, Variant&) -> Variant {
                        c.fail();
                        return Variant(0);
                      });
    // The host routine is registered before Compile runs on a text that calls it.
    ASSERT_TRUE(script->Compile()) << script->ErrorMsg;
    // Stays empty when Execute returns normally; otherwise holds what() of the std::exception that
    // left the run.
    std::string escaped;
    try {
      script->Execute();
    } catch (const std::exception& e) {
      escaped = e.what();
    }
    EXPECT_EQ(escaped, c.escaped);
    // FindLocal reads the variable back after the run; an unset Boolean reads as False.
    EXPECT_EQ(varToStr(script->FindLocal("caught")->GetValue()), c.caught);
    // The finally block runs for a script error only: after a programming error the run's
    // state is not to be trusted.
    EXPECT_EQ(varToStr(script->FindLocal("cleaned")->GetValue()), *c.escaped ? "False" : "True");
  }
}

// With no try in the script, the host's failure leaves Execute as a ScriptError: a runtime_error
// keeps its text and a bad_alloc becomes Out of memory. Any other exception type is not caught
// here, so googletest reports it as a failure.
TEST_P(ScriptRun, AHostErrorKeepsItsTextAndAnAllocationFailureIsOutOfMemory) {
  for (const auto& [fail, text] : std::vector<std::pair<std::function<void()>, std::string>>{
           {[] { throw std::runtime_error("Stream read error"); }, "Stream read error"},
           {[] { throw std::bad_alloc(); }, "Out of memory"}}) {
    // A fresh script per thrower, with Fail registered before compiling.
    auto script = testing::prepareScript("begin Fail; end.");
    script->AddMethod(
        "procedure Fail",
        [&fail](HandleObject*, const HostClass*, std::string_view, Variant&) -> Variant {
          fail();
          return Variant(0);
        });
    ASSERT_TRUE(script->Compile()) << script->ErrorMsg;
    try {
      script->Execute();
      // Reached only if Execute returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
}

TEST_P(ScriptRun, ProgressIsReportedBeforeEachStatement) {
  auto script = testing::prepareScript("var a: Integer;\nbegin\n  a := 1;\n  a := 2;\nend.");
  ASSERT_TRUE(script->Compile()) << script->ErrorMsg;
  std::vector<std::string> lines;
  script->OnRunLine = [&](TfsScript&, std::string_view, std::string_view pos) {
    lines.emplace_back(pos);
  };
  script->Execute();
  EXPECT_EQ(lines, (std::vector<std::string>{"3:3", "4:3"}));
}

// Trace: seen starts at 0 and each report adds 1. The case statement reads its selector before its
// report, so the selector is 0 and r := 1 runs; that branch reports too, making 2; the if reports,
// making 3, before reading its condition, so seen = 3 holds and q is 1.
TEST_P(ScriptRun, CaseReadsItsSelectorBeforeTheProgressReportAndIfAfterIt) {
  // The progress handler counts reports in seen: the case statement's, its branch's, the if
  // statement's.
  auto script = testing::prepareScript(
      "var seen, r, q: Integer;\nbegin\n  case seen of 0: r := 1; else r := 2; end;\n"
      "  if seen = 3 then q := 1 else q := 2;\nend.");
  ASSERT_TRUE(script->Compile()) << script->ErrorMsg;
  // The script variable is looked up once after Compile and changed by the handler through
  // SetValue, so the running script sees each new count.
  TfsCustomVariable* seen = script->FindLocal("seen");
  script->OnRunLine = [&](TfsScript&, std::string_view, std::string_view) {
    seen->SetValue(Variant(seen->GetValue().toInt() + 1));
  };
  script->Execute();
  EXPECT_EQ(varToStr(script->FindLocal("r")->GetValue()), "1");
  EXPECT_EQ(varToStr(script->FindLocal("q")->GetValue()), "1");
}

// ScriptRun takes only the lowering choice as its parameter, so each TEST_P above runs once per
// choice.
INSTANTIATE_TEST_SUITE_P(EveryLowering, ScriptRun,
                         ::testing::Combine(::testing::ValuesIn(testing::kEveryLowering)));

}  // namespace
}  // namespace kv::engine
