// Value rules met through whole scripts: texts in arithmetic read as numbers, the integer
// shortcut that wraps, and names that share one declaration.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/engine/runtime/script_harness.h"

namespace kv::engine {
namespace {

using testing::runScript;

// One script and the variables it must leave, each as a pair of name and expected text.
struct RunCase {
  const char* name;
  const char* language;
  const char* text;
  std::vector<std::pair<const char*, const char*>> vars;
};

// googletest prints a parameter through PrintTo in failure messages, so a failing case shows its
// name rather than its raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class ValueRules : public ::testing::TestWithParam<RunCase> {};

// Each case must compile and run without raising. Then every listed variable is compared as text
// with its expected value.
TEST_P(ValueRules, LeaveTheExpectedValues) {
  const RunCase& c = GetParam();
  auto out = runScript(c.text, c.language);
  ASSERT_TRUE(out.compiled) << out.error;
  ASSERT_EQ(out.exception, "");
  for (const auto& [name, value] : c.vars) EXPECT_EQ(out.var(name), value) << name;
}

// Short names for the language strings passed to runScript in the cases below.
const char* const P = "PascalScript";
const char* const C = "C++Script";
const char* const J = "JScript";
const char* const B = "BasicScript";

// '1.5' also reads as a day and month (dd.mm): in arithmetic it must still be the number 1.5,
// on every path (operators, their inline forms, compound assignments, comparisons, negation).
INSTANTIATE_TEST_SUITE_P(
    TextsReadAsNumbers, ValueRules,
    ::testing::Values(
        RunCase{
            "EveryArithmeticOperator",
            P,
            "var v, a, s, m, d, n, k: Variant; begin v := '1.5'; a := v + 1; s := v - 1; "
            "m := v * 2; d := v / 2; n := -v; k := 1 + v; end.",
            {{"a", "2.5"}, {"s", "0.5"}, {"m", "3"}, {"d", "0.75"}, {"n", "-1.5"}, {"k", "2.5"}}},
        RunCase{"TextWithFloatAndBoolean",
                P,
                "var v, t, f, b: Variant; begin v := '10.12'; t := True; f := v * 0.5; "
                "b := t + v; end.",
                {{"f", "5.06"}, {"b", "9.12"}}},
        RunCase{"CompoundAssignments",
                P,
                "var v, w: Variant; begin v := 1; v := v + '1.5'; w := '2.5'; w := w * 2; end.",
                {{"v", "2.5"}, {"w", "5"}}},
        RunCase{"Comparisons",
                P,
                "var v: Variant; lt, eq, gt: Boolean; begin v := '1.5'; lt := v < 2; "
                "eq := v = 1.5; gt := v > 1.4; end.",
                {{"lt", "True"}, {"eq", "True"}, {"gt", "True"}}},
        RunCase{"TextsStillJoinAndTheDateRuleStays",
                P,
                "var v, j, t, d: Variant; begin v := '1.5'; j := v + '1'; "
                "t := StrToDate('01.01.2000'); d := t - '31.12.1999'; end.",
                {{"j", "1.51"}, {"d", "31.12.1899"}}},  // a date less a date text: day 1
        RunCase{"CppAndJScript", C, "Variant v, a; { v = \"1.5\"; a = v * 2 + 1; }", {{"a", "4"}}},
        RunCase{"JScript", J, "var v = \"1.5\"; var a = v - 1;", {{"a", "0.5"}}},
        RunCase{"BasicScript", B, "Dim v\r\nv = \"1.5\"\r\nDim a\r\na = v * 2\r\n", {{"a", "3"}}}));

// With both operands declared Integer, "+", "-" and "*" wrap in 32 bits, also as compound
// assignments; a Variant operand takes the value rules and gives the float.
INSTANTIATE_TEST_SUITE_P(
    IntegerShortcutWraps, ValueRules,
    ::testing::Values(
        RunCase{"Operators",
                P,
                "var i, j, a, m, s: Integer; begin i := 2147483647; j := 1; a := i + j; "
                "j := 65536; m := j * j; i := -2147483647 - 1; s := i - 1; end.",
                {{"a", "-2147483648"}, {"m", "0"}, {"s", "2147483647"}}},
        RunCase{"CompoundAssignments",
                P,
                "var i, j, k: Integer; begin i := 2147483647; i := i + 1; j := 65536; "
                "j := j * 65536; k := -2147483647; k := k - 2; end.",
                {{"i", "-2147483648"}, {"j", "0"}, {"k", "2147483647"}}},
        RunCase{"AHashOverAText",
                P,
                "var h, i: Integer; s: String; begin s := 'hello, world'; h := 0; "
                "for i := 1 to Length(s) do h := h * 31 + Ord(s[i]); end.",
                {{"h", "-640608884"}}},
        RunCase{"CompoundAssignmentsOfVariantsAndFloatsKeepTheValueRules",
                P,
                "var v, w, x: Variant; d: Double; i: Integer; begin v := 2147483647; "
                "v := v + 1; w := 3; w := w * 1.5; d := 0.5; i := 2; d := d + i; "
                "x := 5; x := x + x; end.",
                {{"v", "2147483648"}, {"w", "4.5"}, {"d", "2.5"}, {"x", "10"}}},
        RunCase{"AVariantOperandGivesTheFloat",
                P,
                "var i: Integer; v, f: Variant; begin i := 2147483647; v := 1; f := i + v; end.",
                {{"f", "2147483648"}}},
        RunCase{"Cpp",
                C,
                "int i, m; { i = 2147483647; i = i + 1; m = 65536; m = m * m; }",
                {{"i", "-2147483648"}, {"m", "0"}}},
        RunCase{
            "CppCompoundOperator", C, "int i; { i = 2147483647; i += 1; }", {{"i", "-2147483648"}}},
        RunCase{"Basic",
                B,
                "Dim i As Integer\r\ni = 2147483647\r\ni = i + 1\r\n",
                {{"i", "-2147483648"}}},
        RunCase{
            "JScriptHasOnlyVariants", J, "var i = 2147483647; i = i + 1;", {{"i", "2147483648"}}}));

// A declaration of several names gives each the array dimensions and the initial value that
// the declaration writes once for all; a C-like declarator keeps its own.
INSTANTIATE_TEST_SUITE_P(
    SharedDeclarations, ValueRules,
    ::testing::Values(
        RunCase{"PascalInitialValue",
                P,
                "var a, b: Integer = 5; s, t: String = 'x'; begin end.",
                {{"a", "5"}, {"b", "5"}, {"s", "x"}, {"t", "x"}}},
        RunCase{"PascalArrays",
                P,
                "var a, b: array[1..3] of Integer; n: Integer; begin a[3] := 1; b[3] := 2; "
                "n := a[3] + b[3]; end.",
                {{"n", "3"}}},
        RunCase{"PascalLocalsGetTheValueAtEveryCall",
                P,
                "var r: Integer; function F: Integer; var x, y: Integer = 2; "
                "begin x := x + 1; Result := x * y; end; begin r := F; r := r + F; end.",
                {{"r", "12"}}},
        RunCase{"PascalParameterDefaults",
                P,
                "var r: Integer; function F(a, b: Integer = 3): Integer; begin Result := a * b; "
                "end; begin r := F; end.",
                {{"r", "9"}}},
        RunCase{"CppDeclaratorsKeepTheirOwn",
                C,
                "int a, b = 5; int x[3], y[4]; int n; { x[2] = 1; y[3] = 2; n = x[2] + y[3]; }",
                {{"a", "0"}, {"b", "5"}, {"n", "3"}}},
        RunCase{"JScriptDeclaratorsKeepTheirOwn", J, "var a = 1, b = 2;", {{"a", "1"}, {"b", "2"}}},
        RunCase{"BasicEachNameItsOwnClause",
                B,
                "Dim a As Integer = 4, b As Integer = 5\r\n",
                {{"a", "4"}, {"b", "5"}}}));

// Unlike +, - and * under the Integer shortcut, div does not wrap. -2147483648 div -1 would be
// 2147483648, which has no 32-bit value, so the script must raise "Integer overflow".
TEST(ValueRules, SmallestIntegerDivMinusOneStillOverflows) {
  auto out =
      runScript("var i, j, k: Integer; begin i := -2147483647 - 1; j := -1; k := i div j; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "Integer overflow");
}

}  // namespace
}  // namespace kv::engine
