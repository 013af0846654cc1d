// An assignment whose operand is its own target, x := e op x and x := x op e, in each syntax,
// by the tree and under every lowering choice (the statement in a loop of one pass, so that
// the lowered form runs it): a text put in front stays in front, numbers add and multiply as
// the value rules say.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tree_and_lowered.h"

namespace kv::engine::testing {
namespace {

enum Kind { kString, kVariantText, kInteger, kDouble, kVariantNumber };

struct Syntax {
  std::string_view language;
  // The type names of the kinds (none for an untyped language: its variables are Variants).
  std::string_view types[5];
  char quote;
};

constexpr Syntax kSyntaxes[] = {
    {"PascalScript", {"String", "Variant", "Integer", "Double", "Variant"}, '\''},
    {"C++Script", {"string", "variant", "int", "double", "variant"}, '"'},
    {"JScript", {"", "", "", "", ""}, '"'},
    {"BasicScript", {"String", "", "Integer", "Double", ""}, '"'},
};

// r of the kind starts at x; the statement is r := e op r (target on the right) or
// r := r op e (on the left). Texts are written with {} for the syntax's quote.
struct Case {
  Kind kind;
  std::string_view x;
  std::string_view e;
  char op;
  std::string_view right;  // r after r := e op r
  std::string_view left;   // r after r := r op e
};

constexpr Case kCases[] = {
    {kString, "{b}", "{a}", '+', "ab", "ba"},
    {kVariantText, "{b}", "{a}", '+', "ab", "ba"},
    {kVariantText, "{3}", "2", '*', "6", "6"},
    {kInteger, "3", "2", '+', "5", "5"},
    {kInteger, "3", "2", '*', "6", "6"},
    {kDouble, "1.5", "2", '+', "3.5", "3.5"},
    {kDouble, "1.5", "2", '*', "3", "3"},
    {kVariantNumber, "3", "2.5", '+', "5.5", "5.5"},
    {kVariantNumber, "3", "2.5", '*', "7.5", "7.5"},
};

std::string quoted(std::string_view text, char quote) {
  std::string out;
  for (char c : text) out += (c == '{' || c == '}') ? quote : c;
  return out;
}

// The script in the syntax: r declared of the kind, set to x, then the statement in a loop of
// one pass.
std::string scriptOf(const Syntax& syntax, std::string_view type, const std::string& x,
                     const std::string& statement) {
  const std::string_view language = syntax.language;
  const std::string t(type);
  if (language == "PascalScript")
    return "var r: " + t + "; i: Integer;\nbegin\n  r := " + x +
           ";\n  for i := 1 to 1 do\n    r := " + statement + ";\nend.";
  if (language == "C++Script")
    return t + " r; int i;\n{\n  r = " + x + ";\n  for (i = 0; i < 1; i++)\n    r = " + statement +
           ";\n}";
  if (language == "JScript")
    return "var r = " + x + ";\nfor (var i = 0; i < 1; i++)\n  r = " + statement + ";";
  return std::string(type.empty() ? "Dim r" : "Dim r As " + t) + "\nDim i\nr = " + x +
         "\nFor i = 1 To 1\n  r = " + statement + "\nNext";
}

TEST(SelfAssignment, ATextPutInFrontStaysInFrontAndNumbersCombineAsBefore) {
  for (const Syntax& syntax : kSyntaxes) {
    for (const Case& c : kCases) {
      const std::string_view type = syntax.types[c.kind];
      const bool typed = c.kind != kVariantText && c.kind != kVariantNumber;
      if (typed && type.empty()) continue;  // an untyped syntax has Variants only
      const std::string x = quoted(c.x, syntax.quote);
      const std::string e = quoted(c.e, syntax.quote);
      const std::string op(1, c.op);
      for (const bool onRight : {true, false}) {
        const std::string statement = onRight ? e + " " + op + " r" : "r " + op + " " + e;
        const std::string text = scriptOf(syntax, type, x, statement);
        const Outcome o = runUnderEveryLowering(text, syntax.language);
        EXPECT_EQ(o.exception, "") << syntax.language << "\n" << text;
        EXPECT_EQ(o.value, onRight ? c.right : c.left) << syntax.language << "\n" << text;
      }
    }
  }
}

// Operands that are not plain values: a text variable in front, and a call in front that
// changes the target, whose new value is the one added (left to right).
TEST(SelfAssignment, TheOperandInFrontIsEvaluatedFirst) {
  const BlockCase cases[] = {
      {"a text variable in front", "s, t: String; k: Integer;",
       "s := 'b'; t := 'a'; for k := 1 to 2 do s := t + s; r := s;", "aab", ""},
      {"a Variant text variable in front", "s, t: Variant; k: Integer;",
       "s := 'b'; t := 'a'; for k := 1 to 2 do s := t + s; r := s;", "aab", ""},
      {"padding on the left", "s: String;",
       "s := '7'; while Length(s) < 4 do s := '0' + s; r := s;", "0007", ""},
      {"a call in front that changes the target", "", "n := 3; n := Bump + n; r := n;", "21", ""},
      {"a call in front, multiplied", "", "n := 3; n := Bump * n; r := n;", "110", ""},
  };
  checkCases(cases,
             "var n: Integer;\nfunction Bump: Integer;\nbegin\n  n := 10; Result := 11;\nend;\n");
}

}  // namespace
}  // namespace kv::engine::testing
