// Scripts that recurse without end, nest deeply or build huge strings end with an error, and
// a script run many times in one process leaves nothing behind (the sanitizer build checks
// for leaks at exit).
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_init.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/errors.h"
#include "platform/handle_table.h"

namespace kv::engine {
namespace {

class ScriptLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    // Until the compiler is part of the engine there is nothing to run.
    try {
      TfsScript probe;
      probe.Lines.setText("begin end.");
      probe.Compile();
    } catch (const ScriptError& e) {
      if (std::string_view(e.what()) == msg::kNotBuiltYet) GTEST_SKIP() << e.what();
      throw;
    }
  }

  // Compiles text in language into script; fails the test with the compile error.
  static void compile(TfsScript& script, std::string_view text,
                      std::string_view language = "PascalScript") {
    script.Parent = GlobalScript();
    script.SyntaxType = std::string(language);
    script.Lines.setText(text);
    ASSERT_TRUE(script.Compile()) << script.ErrorMsg << " at " << script.ErrorPos;
  }

  // The message of the error that Execute raises; '' when it ends normally.
  static std::string runError(TfsScript& script) {
    try {
      script.Execute();
    } catch (const ScriptError& e) {
      return e.what();
    }
    return {};
  }
};

struct RecursionCase {
  const char* what;
  const char* language;
  const char* text;
};

TEST_F(ScriptLimits, RunawayRecursionEndsInStackOverflowAndTheScriptRunsAgain) {
  const RecursionCase cases[] = {
      {"procedure", "PascalScript", "procedure P; begin P; end;\nbegin P; end."},
      {"function inside an expression", "PascalScript",
       "function F(n: Integer): Integer; begin Result := F(n + 1) + 1; end;\n"
       "var x: Integer;\nbegin x := F(0); end."},
      {"C++Script function", "C++Script", "void f(int a) { f(a + 1); }\n{ f(0); }"},
      {"JScript function", "JScript", "function f(a) { return f(a + 1); }\nf(0);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TfsScript script;
    compile(script, c.text, c.language);
    if (HasFatalFailure()) continue;
    EXPECT_EQ(runError(script), msg::kStackOverflow);
    // The depth count is back to zero: a second run fails the same way, not earlier.
    EXPECT_EQ(runError(script), msg::kStackOverflow);
  }
  TfsScript fine;
  compile(fine,
          "function Depth(n: Integer): Integer;\n"
          "begin if n = 0 then Result := 0 else Result := Depth(n - 1) + 1; end;\n"
          "var r: Integer;\nbegin r := Depth(500); end.");
  if (HasFatalFailure()) return;
  EXPECT_EQ(runError(fine), "");
  EXPECT_EQ(fine.Find("r")->GetValue().toInt(), 500);
}

std::string repeated(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

TEST_F(ScriptLimits, DeepNestingIsACompileErrorNotACrash) {
  constexpr int kDeep = 100000;
  const std::string cases[] = {
      "var x: Integer;\nbegin x := " + repeated("(", kDeep) + "1" + repeated(")", kDeep) + "; end.",
      "begin " + repeated("begin ", kDeep) + repeated("end; ", kDeep) + "end.",
      "var x: Integer;\nbegin " + repeated("if x = 0 then ", kDeep) + "x := 1; end.",
      "var x: Integer;\nbegin x := " + repeated("-", kDeep) + "1; end.",
      "var x: Integer;\nbegin x := 1" + repeated(" + 1", kDeep) + "; end.",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    TfsScript script;
    script.Lines.setText(text);
    bool compiled = false;
    try {
      compiled = script.Compile();
    } catch (const ScriptError&) {
      continue;  // an error raised is as good as one recorded
    }
    // A long flat chain may compile; if it does, it must also run.
    if (compiled)
      EXPECT_EQ(runError(script), "");
    else
      EXPECT_FALSE(script.ErrorMsg.empty());
  }
  // Nesting of an ordinary depth and a long flat chain still work.
  TfsScript fine;
  compile(fine, "var x, y: Integer;\nbegin x := " + repeated("(", 100) + "7" + repeated(")", 100) +
                    "; y := 1" + repeated(" + 1", 2000) + "; end.");
  if (HasFatalFailure()) return;
  EXPECT_EQ(runError(fine), "");
  EXPECT_EQ(fine.Find("x")->GetValue().toInt(), 7);
  EXPECT_EQ(fine.Find("y")->GetValue().toInt(), 2001);
}

TEST_F(ScriptLimits, AnOverlongExpressionIsNamedAsSuch) {
  TfsScript script;
  script.Lines.setText("var x: Integer;\nbegin x := 1" + repeated(" + 1", 100000) + "; end.");
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorMsg, msg::kExpressionTooComplex);
}

// A million terms are refused where the part over the limit stands, as they are read, so the
// output of the whole expression is never made; in every language, inside brackets too (the
// bracketed expression counts its own parts first).
TEST_F(ScriptLimits, AHugeExpressionFailsAtThePartOverTheLimit) {
  const std::string terms = "1" + repeated(" + 1", 999999);
  // The part past the limit is the 2049th "1", four columns after the one before.
  const int column = 2048 * 4 + 1;
  struct Case {
    const char* language;
    std::string declaration, head, tail;
  };
  const Case cases[] = {
      {"PascalScript", "var x: Integer;", "begin x := ", "; end."},
      {"PascalScript", "var x: Integer;", "begin x := (", "); end."},
      {"C++Script", "int x;", "{ x = ", "; }"},
      {"JScript", "var x;", "x = ", ";"},
      {"BasicScript", "Dim x", "x = ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + (" " + c.head));
    TfsScript script;
    script.Parent = GlobalScript();
    script.SyntaxType = c.language;
    script.Lines.setText(c.declaration + "\n" + c.head + terms + c.tail);
    EXPECT_FALSE(script.Compile());
    EXPECT_EQ(script.ErrorMsg, msg::kExpressionTooComplex);
    const int at = static_cast<int>(c.head.size()) + column;
    EXPECT_EQ(script.ErrorPos, "2:" + std::to_string(at));
  }
}

// The limit counts the parts of an expression: brackets, numbers and operators once each.
TEST_F(ScriptLimits, AnExpressionJustUnderThePartLimitCompiles) {
  std::string groups = "(1)";
  for (int i = 1; i < 1000; ++i) groups += "+(1)";  // 3,999 parts
  TfsScript script;
  compile(script, "var x: Integer;\nbegin x := " + groups + "; end.");
  if (HasFatalFailure()) return;
  EXPECT_EQ(runError(script), "");
  EXPECT_EQ(script.Find("x")->GetValue().toInt(), 1000);
}

TEST_F(ScriptLimits, DeepExpressionThroughEvaluateGivesAnErrorText) {
  TfsScript script;
  const Variant result = script.Evaluate(repeated("(", 100000) + "1" + repeated(")", 100000));
  EXPECT_TRUE(result.isString());
}

TEST_F(ScriptLimits, AStringThatDoublesWithoutEndEndsInAnError) {
  TfsScript script;
  compile(script,
          "var s: String; n: Integer;\n"
          "begin s := 'x'; n := 0; while True do begin s := s + s; n := n + 1; end; end.");
  if (HasFatalFailure()) return;
  EXPECT_EQ(runError(script), msg::kOutOfMemory);
  // The text reached the limit's size, so the error is the limit and not an early refusal.
  EXPECT_GE(script.Find("n")->GetValue().toInt(), 26);
}

TEST_F(ScriptLimits, AScriptRunAThousandTimesLeavesNothingBehind) {
  const char* text =
      "var arr: array[0..99] of String; i, z: Integer; s: String;\n"
      "function Join(x, y: String): String; begin Result := x + y; end;\n"
      "begin\n"
      "  s := '';\n"
      "  for i := 0 to 99 do begin arr[i] := Join(s, 'a'); s := arr[i]; end;\n"
      "  z := 0;\n"
      "  try i := 1 div z; except s := s + 'caught'; end;\n"
      "  try s := s + arr[10]; finally s := ''; end;\n"
      "end.";
  const std::size_t globalItems = GlobalScript()->Count();
  const std::size_t handles = kv::HandleTable::instance().size();
  for (int run = 0; run < 1000; ++run) {
    TfsScript script;
    script.Parent = GlobalScript();
    compile(script, text);
    if (HasFatalFailure()) return;
    ASSERT_EQ(runError(script), "") << "run " << run;
  }
  EXPECT_EQ(GlobalScript()->Count(), globalItems);
  EXPECT_EQ(kv::HandleTable::instance().size(), handles);
}

}  // namespace
}  // namespace kv::engine

namespace kv::engine {
namespace {

TEST(StringJoinLimit, AJoinPastTheBoundRaisesOutOfMemoryAndLeavesTheOperands) {
  const Variant big(std::string(kMaxScriptValueBytes, 'x'));
  try {
    (void)(big + Variant(std::string("y")));
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string_view(e.what()), msg::kOutOfMemory);
  }
  EXPECT_EQ(big.str().size(), kMaxScriptValueBytes);
  // Up to the bound a join works as ever.
  EXPECT_EQ((Variant(std::string("ab")) + Variant(std::string("c"))).toString(), "abc");
}

}  // namespace
}  // namespace kv::engine
