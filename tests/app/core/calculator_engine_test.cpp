/*
 * Tests the calculator engine behind expression evaluation. `ResetScriptEngine` empties a script
 * and makes `GlobalScript` its parent. `ResetAndRegister` rebuilds the program functions from
 * scratch on every call. `EvaluateExpression` returns a compile error as its result text, throws
 * on a run-time error, and refuses a nested evaluation while one is running. The busy flag is
 * cleared on every exit.
 */
#include "app/core/calculator_engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/expression_page.h"
#include "engine/runtime/values/errors.h"
#include "tests/app/test_environment.h"

namespace kv::app {
namespace {

[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

TEST(ResetScriptEngine, ClearsTheScriptAndMakesItAChildOfGlobalScript) {
  engine::TfsScript script;
  // Fill every part the reset must clear: a constant, the text, the syntax and the parent.
  script.AddConst("OldConst", "Integer", engine::Variant(1));
  script.Lines.setText("begin end.");
  script.SyntaxType = "JScript";
  script.Parent = nullptr;
  ResetScriptEngine(script);
  EXPECT_EQ(script.Count(), 0);
  EXPECT_TRUE(script.Lines.empty());
  EXPECT_EQ(script.Parent, engine::GlobalScript());
  EXPECT_EQ(script.SyntaxType, "PascalScript");
}

TEST(CalculatorEngine, EveryResetRegistersTheProgramFunctionsAnew) {
  CalculatorEngine calc("/nonexistent/");
  calc.ResetAndRegister();
  const int count = calc.script().Count();
  // Registration adds over 300 program routines.
  EXPECT_GT(count, 300);
  EXPECT_NE(calc.script().FindLocal("Get_WordFromString"), nullptr);
  calc.script().AddConst("Extra", "Integer", engine::Variant(1));
  calc.ResetAndRegister();
  // The same count after a second reset shows nothing is registered twice and the added constant
  // is gone.
  EXPECT_EQ(calc.script().Count(), count);
  EXPECT_EQ(calc.script().FindLocal("Extra"), nullptr);
}

TEST(CalculatorEngine, EvaluatesThePreparedExpression) {
  CalculatorEngine calc("/nonexistent/");
  // The two lines are joined into one expression before evaluation.
  const std::string text =
      PrepareExpressionText(kv::LineList({"10 * sin(0.01) * (ln(12.2/3+0.5) - ", "sqrt(2))"}));
  const engine::Variant result = calc.EvaluateExpression(text);
  EXPECT_NEAR(result.toDouble(), 10 * std::sin(0.01) * (std::log(12.2 / 3 + 0.5) - std::sqrt(2)),
              1e-12);
  // The caption carries two trailing spaces.
  EXPECT_EQ(ResultCaption(calc.EvaluateExpression(PrepareExpressionText(kv::LineList({"2+3"})))),
            "5  ");
  // A compile error is the result, not an exception.
  const engine::Variant error = calc.EvaluateExpression("2 +* 3");
  EXPECT_TRUE(error.isString());
  EXPECT_FALSE(error.str().empty());
}

TEST(CalculatorEngine, NoResetWhileAnEvaluationRuns) {
  CalculatorEngine calc("/nonexistent/");
  std::string refusal;
  // A routine of the script that, like a message pump, lets another command in.
  calc.context().loadUserConstants = [&](engine::TfsScript& script, const std::string&) {
    script.AddMethod("function ReEnter: Integer", [&](HandleObject*, const engine::HostClass*,
                                                      std::string_view, engine::Variant&) {
      EXPECT_TRUE(calc.busy());
      try {
        calc.EvaluateExpression("1");
      } catch (const engine::ScriptError& e) {
        refusal = e.what();
      }
      return engine::Variant(7);
    });
  };
  // The routine returns 7, so the outer expression gives 8, while the nested evaluation was
  // refused with `kEngineBusy`.
  EXPECT_EQ(calc.EvaluateExpression("ReEnter + 1").toInt(), 8);
  EXPECT_EQ(refusal, kEngineBusy);
  EXPECT_FALSE(calc.busy());
  // After a run-time error the engine is free again.
  EXPECT_THROW(calc.EvaluateExpression("StrToInt('x')"), engine::ScriptError);
  EXPECT_FALSE(calc.busy());
}

}  // namespace
}  // namespace kv::app
