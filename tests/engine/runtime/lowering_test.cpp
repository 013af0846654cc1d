// The two executors of routine bodies against each other: every script runs under each
// lowering choice, without and with a line handler, and must show what the tree alone shows
// (Lowering::Never): the same messages, the same error, and the same statements reported in
// the same order, so an error comes at the same place.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "engine/stdlib/functions.h"
#include "tests/engine/runtime/script_harness.h"

namespace kv::engine::testing {
namespace {

// What a run shows: its ShowMessage texts, then the compile or run-time error that ends it;
// with a line handler, the place of every statement reported.
struct Trace {
  std::vector<std::string> shown;
  std::vector<std::string> places;
  bool operator==(const Trace&) const = default;
};

void PrintTo(const Trace& t, std::ostream* os) {
  *os << ::testing::PrintToString(t.shown) << " at " << ::testing::PrintToString(t.places);
}

using Prepare = std::function<void(TfsScript&)>;

Trace traceRun(std::string_view text, std::string_view language, Lowering lowering,
               bool reportLines, const Prepare& prepare) {
  const LoweringScope scope(lowering);
  Trace t;
  SetShowMessageHook([&t](std::string_view shown) { t.shown.emplace_back(shown); });
  auto script = prepareScript(text, language);
  if (prepare) prepare(*script);
  if (reportLines)
    script->OnRunLine = [&t](TfsScript&, std::string_view unit, std::string_view pos) {
      t.places.emplace_back(unit).append(pos);
    };
  try {
    if (!script->Compile())
      t.shown.push_back("compile error: " + script->ErrorMsg + " at " + script->ErrorPos);
    else
      script->Execute();
  } catch (const std::exception& e) {
    t.shown.push_back(std::string("error: ") + e.what());
  }
  SetShowMessageHook(nullptr);
  return t;
}

// Runs the script under the lowering choices that lower, without and with a line handler, and
// expects what the tree gives; returns the tree's messages.
std::vector<std::string> expectSameUnderEveryLowering(std::string_view text,
                                                      std::string_view language = "PascalScript",
                                                      const Prepare& prepare = {}) {
  std::vector<std::string> shown;
  for (const bool reportLines : {false, true}) {
    const Trace tree = traceRun(text, language, Lowering::Never, reportLines, prepare);
    if (!reportLines) shown = tree.shown;
    for (const Lowering lowering : {Lowering::SecondRun, Lowering::FirstRun})
      EXPECT_EQ(traceRun(text, language, lowering, reportLines, prepare), tree)
          << "the run under " << loweringName(lowering)
          << (reportLines ? ", with a line handler," : "") << " differs from the tree's";
  }
  return shown;
}

struct Case {
  const char* name;
  const char* language;
  const char* text;
  std::vector<std::string> shown;  // what the tree shows
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class BothExecutors : public ::testing::TestWithParam<Case> {};

TEST_P(BothExecutors, ShowWhatTheTreeShows) {
  EXPECT_EQ(expectSameUnderEveryLowering(GetParam().text, GetParam().language), GetParam().shown);
}

const char* const P = "PascalScript";

// Each routine runs several times, so that every choice runs it lowered at least once.
INSTANTIATE_TEST_SUITE_P(
    Routines, BothExecutors,
    ::testing::Values(
        Case{"BranchesAndTheIntegerShortcut",
             P,
             "function F(n, m: Integer): Integer;\n"
             "begin\n"
             "  if n > 2 then Result := n * 3 - 1 else Result := n + m;\n"
             "end;\n"
             "var i: Integer;\n"
             "begin for i := 1 to 4 do ShowMessage(F(i, 2147483647)); end.",
             {"-2147483648", "-2147483647", "8", "11"}},
        Case{"DivAndMod",
             P,
             "function D(a, b: Integer): Integer;\n"
             "begin Result := a div b * 100 + a mod b; end;\n"
             "begin\n"
             "  ShowMessage(D(7, 2)); ShowMessage(D(-7, 2)); ShowMessage(D(5, -1));\n"
             "  ShowMessage(D(-2147483647 - 1, 2147483647));\n"
             "  ShowMessage(D(1, 0));\n"
             "end.",
             {"301", "-301", "-500", "-101", "error: Division by zero"}},
        Case{"TheLowestIntegerDivMinusOne",
             P,
             "function D(a, b: Integer): Integer;\n"
             "begin Result := a mod b; Result := Result + a div b; end;\n"
             "begin\n"
             "  ShowMessage(D(6, -1)); ShowMessage(D(6, -1));\n"
             "  ShowMessage(D(-2147483647 - 1, -1));\n"
             "end.",
             {"-6", "-6", "error: Integer overflow"}},
        Case{"ARaisingRecursionGivesBackTheCallersLocals",
             P,
             "function Down(n: Integer): Integer;\n"
             "var k: Integer;\n"
             "begin\n"
             "  k := n * 10;\n"
             "  if n = 0 then Result := 10 div n\n"
             "  else begin\n"
             "    try Result := Down(n - 1); except Result := -1; end;\n"
             "    Result := Result + k;\n"
             "  end;\n"
             "end;\n"
             "begin ShowMessage(Down(3)); ShowMessage(Down(3)); end.",
             {"59", "59"}},
        Case{"ByReferenceThroughARecursion",
             P,
             "procedure Sum(n: Integer; var acc: Integer);\n"
             "var k: Integer;\n"
             "begin\n"
             "  k := n;\n"
             "  if n > 0 then begin acc := acc + n; Sum(n - 1, acc); acc := acc + k; end;\n"
             "end;\n"
             "var a, i: Integer;\n"
             "begin for i := 1 to 3 do begin a := 0; Sum(4, a); ShowMessage(a); end; end.",
             {"20", "20", "20"}},
        Case{"ExitBreakAndContinue",
             P,
             "function FirstSquareOver(limit: Integer): Integer;\n"
             "var i: Integer;\n"
             "begin\n"
             "  Result := 0;\n"
             "  if limit < 0 then exit;\n"
             "  i := 0;\n"
             "  while true do begin\n"
             "    i := i + 1;\n"
             "    if i mod 2 = 0 then continue;\n"
             "    if i * i > limit then break;\n"
             "  end;\n"
             "  Result := i;\n"
             "end;\n"
             "begin\n"
             "  ShowMessage(FirstSquareOver(10)); ShowMessage(FirstSquareOver(-1));\n"
             "  ShowMessage(FirstSquareOver(50));\n"
             "end.",
             {"5", "0", "9"}},
        Case{"CallsOfEveryShape",
             P,
             "function Zero: Integer; begin Result := 7; end;\n"
             "function One(n: Integer): Integer; begin Result := n + Zero; end;\n"
             "function Two(a, b: Integer): Integer; begin Result := a * One(b); end;\n"
             "function Three(a, b, c: Variant): Variant; begin Result := a + b + c; end;\n"
             "var i: Integer;\n"
             "begin\n"
             "  for i := 1 to 3 do ShowMessage(Two(i, One(i)) + Three(i, '1', 0.5));\n"
             "end.",
             {"17.5", "35.5", "55.5"}},
        // The parameter written by the inner call is the caller's again after it.
        Case{"ARecursionChangesItsOwnParameter",
             P,
             "function Grow(n: Integer): Integer;\n"
             "begin\n"
             "  n := n * 2;\n"
             "  if n < 20 then Result := Grow(n) + n else Result := n;\n"
             "end;\n"
             "begin ShowMessage(Grow(3)); ShowMessage(Grow(3)); ShowMessage(Grow(30)); end.",
             {"42", "42", "60"}},
        // Every argument is made before a parameter changes, also when an argument calls the
        // routine itself, running or not.
        Case{"AnArgumentCallsTheSameRoutine",
             P,
             "function Add(a, b: Integer): Integer; begin Result := a + b; end;\n"
             "function Up(n: Integer): Integer;\n"
             "begin if n <= 0 then Result := 1 else Result := Up(Up(n - 1) - n) + n; end;\n"
             "var i: Integer;\n"
             "begin\n"
             "  for i := 1 to 3 do ShowMessage(Add(i, Add(2, 3)));\n"
             "  ShowMessage(Up(3)); ShowMessage(Up(4));\n"
             "end.",
             {"6", "7", "8", "4", "5"}},
        // The limit comes at the same depth in both executors, an overflow that was caught
        // leaves no depth behind, and an uncaught one ends the run at the same statement.
        Case{"StackOverflowAtTheDepthLimit",
             P,
             "var depth: Integer;\n"
             "procedure Deeper(n: Integer);\n"
             "var k: Integer;\n"
             "begin k := n; depth := depth + 1; Deeper(k + 1); end;\n"
             "function Count(n: Integer): Integer;\n"
             "begin if n < 0 then Result := 0 else Result := Count(n + 1) + 1; end;\n"
             "begin\n"
             "  try Deeper(0); except ShowMessage(depth); end;\n"
             "  depth := 0;\n"
             "  try Deeper(0); except ShowMessage(depth); end;\n"
             "  ShowMessage(Count(-1));\n"
             "  ShowMessage(Count(0));\n"
             "end.",
             {"1000", "1000", "0", "error: Stack overflow"}},
        // Frames of more slots than are kept in place, of plain slots and of texts.
        Case{"ARaisingRecursionOfManyLocals",
             P,
             "function Wide(n: Integer): Integer;\n"
             "var a, b, c, d, e, f, g, h: Integer;\n"
             "begin\n"
             "  a := n; b := n + 1; c := n + 2; d := n + 3; e := n + 4; f := n + 5; g := n + 6;\n"
             "  h := n + 7;\n"
             "  if n = 0 then Result := 10 div n\n"
             "  else begin\n"
             "    try Result := Wide(n - 1); except Result := 0; end;\n"
             "    Result := Result * 100 + a + b + c + d + e + f + g + h - 8 * n;\n"
             "  end;\n"
             "end;\n"
             "function Many(n: Integer; s: String): String;\n"
             "var a, b, c, d, e, f, g, h, i: Integer;\n"
             "begin\n"
             "  a := n; b := n + 1; c := n + 2; d := n + 3; e := n + 4; f := n + 5; g := n + 6;\n"
             "  h := n + 7; i := n + 8;\n"
             "  if n = 0 then Result := s + IntToStr(10 div n)\n"
             "  else begin\n"
             "    try Result := Many(n - 1, s + 'x'); except Result := s; end;\n"
             "    Result := Result + IntToStr(a + b + c + d + e + f + g + h + i - 9 * n);\n"
             "  end;\n"
             "end;\n"
             "begin\n"
             "  ShowMessage(Wide(2)); ShowMessage(Wide(3));\n"
             "  ShowMessage(Many(2, '')); ShowMessage(Many(3, 'y'));\n"
             "end.",
             {"2828", "282828", "x3636", "yxx363636"}},
        Case{"TextsInARecursion",
             P,
             "function F(n: Integer; s: String): String;\n"
             "begin if n > 0 then Result := F(n - 1, s + 'a') + s else Result := s; end;\n"
             "begin ShowMessage(F(3, 'b')); ShowMessage(F(2, 'c')); end.",
             {"baaabaabab", "caacac"}},
        Case{"CppScript",
             "C++Script",
             "int Fact(int n) { if (n < 2) { return 1; } return n * Fact(n - 1); }\n"
             "{ ShowMessage(Fact(5)); ShowMessage(Fact(6)); }",
             {"120", "720"}},
        Case{"JScript",
             "JScript",
             "function Fact(n) { if (n < 2) return 1; return n * Fact(n - 1); }\n"
             "ShowMessage(Fact(5)); ShowMessage(Fact(6));",
             {"120", "720"}},
        Case{"BasicScript",
             "BasicScript",
             "Function Fact(n)\n"
             "  If n < 2 Then\n"
             "    Return 1\n"
             "  End If\n"
             "  Return n * Fact(n - 1)\n"
             "End Function\n"
             "ShowMessage(Fact(5))\n"
             "ShowMessage(Fact(6))\n",
             {"120", "720"}}));

// The failures that f reports, intercepted: their messages.
template <class F>
std::vector<std::string> failuresOf(const F& f) {
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    f();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    messages.emplace_back(results.GetTestPartResult(i).message());
  return messages;
}

// The safety net itself: a difference between the runs under two choices fails the comparison,
// once without and once with the line handler. A host function stands in for a diverging
// executor by answering otherwise under one choice: another value, or an error.
TEST(BothExecutors, ADifferenceFailsTheComparison) {
  const auto probe = [](std::optional<Lowering> diverging, bool raising) {
    return [diverging, raising](TfsScript& script) {
      script.AddMethod("function Probe: Integer",
                       [diverging, raising](HandleObject*, const HostClass*, std::string_view,
                                            Variant&) -> Variant {
                         if (CurrentLowering() != diverging) return Variant(1);
                         if (raising) raise(msg::kDivByZero);
                         return Variant(2);
                       });
    };
  };
  const char* const text =
      "function F(n: Integer): Integer; begin Result := n + Probe; end;\n"
      "begin ShowMessage(F(1)); ShowMessage(F(2)); end.";
  for (const auto& [diverging, raising] :
       {std::pair{Lowering::FirstRun, false}, std::pair{Lowering::SecondRun, true}}) {
    SCOPED_TRACE(loweringName(diverging));
    const std::vector<std::string> failures = failuresOf(
        [&] { expectSameUnderEveryLowering(text, "PascalScript", probe(diverging, raising)); });
    ASSERT_EQ(failures.size(), 2u);
    for (const std::string& failure : failures)
      EXPECT_THAT(failure, ::testing::HasSubstr("under " + std::string(loweringName(diverging))));
  }
  // The same answer under every choice passes.
  EXPECT_EQ(expectSameUnderEveryLowering(text, "PascalScript", probe(std::nullopt, false)),
            (std::vector<std::string>{"2", "3"}));
}

}  // namespace
}  // namespace kv::engine::testing
