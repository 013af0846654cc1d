// The library seen from scripts: calls with by-reference write-backs, errors caught by
// try/except, and calculator expressions through Evaluate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/script.h"
#include "engine/runtime/values/numtext.h"
#include "engine/stdlib/functions.h"

namespace kv::engine {
namespace {

// Runs a script whose ShowMessage calls are recorded; gives the messages, or the compile
// error or the run-time error as the last line.
std::vector<std::string> run(std::string_view text, std::string_view language = "PascalScript") {
  std::vector<std::string> shown;
  SetShowMessageHook([&](std::string_view t) { shown.emplace_back(t); });
  TfsScript script;
  script.Parent = GlobalScript();
  script.SyntaxType = std::string(language);
  script.Lines.setText(text);
  try {
    if (!script.Compile())
      shown.push_back("compile error: " + script.ErrorMsg + " at " + script.ErrorPos);
    else
      script.Execute();
  } catch (const std::exception& e) {
    shown.push_back(std::string("error: ") + e.what());
  }
  SetShowMessageHook(nullptr);
  return shown;
}

using Lines = std::vector<std::string>;

TEST(LibraryInScripts, ByReferenceParametersComeBack) {
  EXPECT_EQ(run("var s: String; i: Integer; y, m, d: Word;\n"
                "begin\n"
                "  s := 'abcdef'; Delete(s, 2, 2); ShowMessage(s);\n"
                "  Insert('x', s, 0); ShowMessage(s);\n"
                "  SetLength(s, 2); ShowMessage(s);\n"
                "  i := 5; Inc(i); Inc(i, 10); Dec(i, 2); ShowMessage(IntToStr(i));\n"
                "  DecodeDate(EncodeDate(2024, 2, 29), y, m, d);\n"
                "  ShowMessage(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d));\n"
                "end."),
            (Lines{"adef", "xadef", "xa", "14", "2024-2-29"}));
}

TEST(LibraryInScripts, ValuesConversionsAndErrors) {
  EXPECT_EQ(
      run("begin\n"
          "  ShowMessage(Format('%d %d', [5]));\n"
          "  ShowMessage(Copy('abcdef', 0, 3) + IntToStr(Round(2.5)) + IntToStr(DayOfWeek(0)));\n"
          "  ShowMessage(FloatToStr(Int(-2.7)) + ' ' + FloatToStr(Frac(-2.5)));\n"
          "  ShowMessage(StrToDateTime('05.03.2024 14:07:09'));\n"
          "  ShowMessage(Chr(321) + NameCase('ivan petrov'));\n"
          "  try RaiseException('boom') except ShowMessage('caught') end;\n"
          "  try ShowMessage(IntToStr(Round(3e9))) except ShowMessage('overflow') end;\n"
          "  ShowMessage(Ln(0));\n"
          "end."),
      (Lines{"5 0", "abc27", "-2 -0.5", "05.03.2024 14:07:09", "Aivan Petrov", "caught", "overflow",
             "error: Floating point division by zero"}));
  const Lines arrays =
      run("var a: Variant;\n"
          "begin\n"
          "  a := VarArrayCreate([0, 2], varVariant);\n"
          "  a[2] := 'z';\n"
          "  ShowMessage(IntToStr(varArray or varVariant) + ' ' + a[2]);\n"
          "  a := VarArrayCreate([1], varVariant);\n"
          "end.");
  EXPECT_EQ(arrays, (Lines{"8204 z", "error: Error creating variant array"}));
}

TEST(LibraryInScripts, OtherLanguagesSeeTheLibrary) {
  EXPECT_EQ(
      run("{\n  ShowMessage(UpperCase(\"abc\") + IntToStr(Length(\"hello\")));\n}", "C++Script"),
      (Lines{"ABC5"}));
}

// The result of an expression that the application's expression page evaluates, as the
// same formula gives it in long double arithmetic printed by FloatToStr.
TEST(LibraryInScripts, CalculatorExpressions) {
  const long double pi = 3.1415926535897932385L;
  struct Case {
    const char* expression;
    long double want;
  };
  const Case cases[] = {
      {"10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))",
       10 * std::sin(0.01L) * (std::log(12.2L / 3 + 0.5L) - std::sqrt(2.0L))},
      {"sqrt(2) * sqrt(2)", 2.0L},
      {"exp(1)", std::exp(1.0L)},
      {"2 * pi", 2 * pi},
      {"arctan(1) * 4", pi},
      {"1.00/3 + 1/3", 2.0L / 3},
      {"0.1 + 0.2", 0.3L},
      {"cos(pi) + sin(pi/2)", 0.0L},
      {"ln(exp(5)) - 5", 0.0L},
      {"tan(1) * 100", std::tan(1.0L) * 100},
      {"abs(-7.25) * frac(10.75)", 7.25L * 0.75L},
      {"round(2.5) + trunc(-2.7) + int(3.9)", 3.0L},
      // Two Integer operands take the integer shortcut, which wraps.
      {"2147483647 + 1", -2147483648.0L},
  };
  TfsScript script;
  script.Parent = GlobalScript();
  for (const Case& c : cases)
    EXPECT_EQ(varToStr(script.Evaluate(c.expression)), floatToStr(c.want)) << c.expression;
  EXPECT_EQ(varToStr(script.Evaluate("'a' + Copy('xyz', 2, 5)")), "ayz");
  // Two integer divisions are statically integers, so their sum takes the integer shortcut
  // (this is why the expression page gives the first number a decimal point).
  EXPECT_EQ(varToStr(script.Evaluate("1/3 + 1/3")), "0");
}

}  // namespace
}  // namespace kv::engine
