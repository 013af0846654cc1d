// Expression trees grown by hand from operand and operator sequences: shapes by priority,
// static types, the integer and Boolean shortcuts against the value rules, sets and the
// self-assignment rewrite.
#include "engine/runtime/expression.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/runtime/designator.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

// One element of the flat sequence: a constant, an operator text or a variable.
using Token = std::variant<Variant, const char*, TfsCustomVariable*>;

// Builds a designator with one step naming the given variable in scope, finished so it can go
// straight to AddDesignator or SplitSelfAssignment.
std::unique_ptr<TfsDesignator> variablePath(TfsScript& scope, TfsCustomVariable* variable) {
  auto d = std::make_unique<TfsVariableDesignator>(&scope);
  auto step = std::make_unique<TfsDesignatorItem>();
  step->StepItem = variable;
  d->AddStep(std::move(step));
  d->FinishDesignator();
  return d;
}

// The designators made here keep a pointer to scope_, and every variable the tests declare is
// owned by scope_, so both live for the whole test.
class Expressions : public ::testing::Test {
 protected:
  // Builds the sequence; positions are "1:k" for the k-th element.
  std::unique_ptr<TfsExpression> build(const std::vector<Token>& tokens,
                                       std::string* failed = nullptr) {
    // Each element is added in order, so the tree grows left to right and the operator priorities
    // decide where each new node hangs.
    auto x = std::make_unique<TfsExpression>();
    int k = 0;
    for (const Token& t : tokens) {
      // Set before each add, so the node made for the k-th element records the place "1:k" and a
      // failing check can name it.
      x->SourcePos = "1:" + std::to_string(++k);
      if (auto* v = std::get_if<Variant>(&t))
        x->AddConstant(*v);
      else if (auto* op = std::get_if<const char*>(&t))
        x->AddOperator(OperatorOfText(*op));
      else
        x->AddDesignator(variablePath(scope_, std::get<TfsCustomVariable*>(t)));
    }
    // FinishExpression gives the place of the node whose type check failed, or an empty text when
    // all pass; the expression is returned either way so a test can still look at it.
    std::string pos = x->FinishExpression();
    if (failed) *failed = pos;
    return x;
  }
  // The scope takes ownership and hands back the raw pointer; the value is written to the field
  // directly.
  TfsVariable* variable(const char* name, TfsTypeCode code, const Variant& value) {
    auto* v = scope_.Add(std::make_unique<TfsVariable>(name, code, ""));
    v->Value = value;
    return v;
  }

  TfsScript scope_;
};

// Forces the 32-bit integer constructor, so a literal never lands in another Variant kind.
Variant I(std::int32_t i) {
  return Variant(i);
}

// Operator texts match without regard to case ("Xor", "MOD", "STRCAT"), and "strcat" shares the
// opPlus code while getting its own node class.
TEST_F(Expressions, EveryOperatorTextMakesItsNode) {
  struct Case {
    const char* text;
    std::uint8_t code;
  };
  const Case cases[] = {
      {">", opGreat}, {"<", opLess},  {"<=", opLessEq},   {">=", opGreatEq}, {"<>", opNonEq},
      {"=", opEq},    {"+", opPlus},  {"strcat", opPlus}, {"-", opMinus},    {"or", opOr},
      {"Xor", opXor}, {"*", opMul},   {"/", opDivFloat},  {"div", opDivInt}, {"MOD", opMod},
      {"and", opAnd}, {"shl", opShl}, {"shr", opShr},     {"in", opIn},      {"is", opIs},
  };
  for (const Case& c : cases) {
    TfsExpression x;
    x.AddConstant(I(1));
    x.AddOperator(OperatorOfText(c.text));
    // After an operator is added, Current is the operator node waiting for its right operand.
    auto* op = dynamic_cast<TfsOperatorNode*>(x.Current);
    ASSERT_NE(op, nullptr) << c.text;
    EXPECT_EQ(op->OpCode, c.code) << c.text;
  }
  TfsExpression cat;
  cat.AddConstant(I(1));
  cat.AddOperator(OperatorOfText("STRCAT"));
  EXPECT_NE(dynamic_cast<TStrCatNode*>(cat.Current), nullptr);
  // Only whole operator words match: a longer word ("ors", "unminusx"), a near spelling or blank
  // text raises ScriptError.
  for (const char* bad : {"<<", "=>", "><", "==", "a", "", "  ", "-=", "ors", "unminusx"}) {
    TfsExpression x;
    x.AddConstant(I(1));
    EXPECT_THROW(x.AddOperator(OperatorOfText(bad)), ScriptError) << "'" << bad << "'";
  }
}

// Traces: 2 + 3 * 4 is 2 + 12 = 14; 10 - 4 - 3 groups left, (10 - 4) - 3 = 3; -7 mod 2 keeps the
// dividend's sign, giving -1; 1 shl 4 or 1 is (1 shl 4) or 1 = 16 or 1 = 17.
TEST_F(Expressions, PrioritiesAndBracketsShapeTheTree) {
  struct Case {
    std::vector<Token> tokens;
    std::int32_t value;
  };
  const std::vector<Case> cases = {
      {{I(2), "+", I(3), "*", I(4)}, 14},
      {{I(2), "*", I(3), "+", I(4)}, 10},
      {{I(10), "-", I(4), "-", I(3)}, 3},
      {{"(", I(10), "-", I(4), ")", "-", I(3)}, 3},
      {{I(10), "-", "(", I(4), "-", I(3), ")"}, 9},
      {{"(", "(", I(1), "+", I(2), ")", ")", "*", I(3)}, 9},
      {{"unminus", I(2), "*", I(3)}, -6},
      {{I(7), "div", I(2)}, 3},
      {{"unminus", I(7), "mod", I(2)}, -1},
      {{I(1), "shl", I(4), "or", I(1)}, 17},
  };
  for (const Case& c : cases) {
    auto x = build(c.tokens);
    EXPECT_EQ(x->GetValue().toInt(), c.value);
  }
}

TEST_F(Expressions, UnaryOperatorsBindTighterThanWhatFollows) {
  // not 1 = 2 is (not 1) = 2: the root compares, its left side is the complement.
  auto x = build({"not", I(1), "=", I(2)});
  ASSERT_NE(dynamic_cast<TEqNode*>(x->Root.get()), nullptr);
  EXPECT_NE(dynamic_cast<TNotNode*>(x->Root->Left.get()), nullptr);
  EXPECT_FALSE(x->GetValue().toBool());
  // The minus applies to 2 alone, (-2) * 3, so the multiplication is the root.
  auto y = build({"unminus", I(2), "*", I(3)});
  ASSERT_NE(dynamic_cast<TMulNode*>(y->Root.get()), nullptr);
  EXPECT_NE(dynamic_cast<TUnMinusNode*>(y->Root->Left.get()), nullptr);
}

// The node's TypeCode is worked out from the operands' declared types, so 7 / 2 is typed Integer
// yet still evaluates to 3.5.
TEST_F(Expressions, StaticTypesDecideChecksNotValues) {
  auto div = build({I(7), "/", I(2)});
  EXPECT_EQ(div->TypeCode, tcInteger);
  EXPECT_EQ(div->GetValue().toDouble(), 3.5);
  EXPECT_EQ(build({I(1), "+", Variant(2.5)})->TypeCode, tcFloat);
  EXPECT_EQ(build({I(1), "<", I(2)})->TypeCode, tcBoolean);
  struct Bad {
    std::vector<Token> tokens;
    const char* pos;
  };
  const std::vector<Bad> bad = {
      {{Variant("a"), "*", I(2)}, "1:2"},
      {{Variant(true), "+", I(1)}, "1:2"},
      {{I(1), "+", Variant("a"), "*", I(2)}, "1:4"},  // the first failing node counts
      {{I(1), "in", I(2)}, "1:2"},                    // IN needs a set constructor
  };
  for (const Bad& b : bad) {
    std::string failed;
    // A failing case still returns a tree; only the reported place is checked.
    build(b.tokens, &failed);
    EXPECT_EQ(failed, b.pos);
  }
}

// With both operands declared Integer the shortcut wraps in 32 bits; the same sum with a
// Variant operand takes the value rules and gives the float.
TEST_F(Expressions, IntegerShortcutWrapsWhereTheValueRulesGiveTheFloat) {
  // Traces: kMax + 1 wraps to kMin where the exact sum is 2147483648; kMax * 2 wraps to -2
  // (4294967294); kMin - 1 wraps to kMax; the value side steps below the 32-bit range by
  // successive subtraction, kMax - kMax - kMax - 2 = -2147483649; 65536 * 65536 = 2^32 wraps to 0.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  TfsVariable* a = variable("a", tcInteger, I(kMax));
  TfsVariable* m = variable("m", tcInteger, I(kMin));
  TfsVariable* h = variable("h", tcInteger, I(65536));
  TfsVariable* v = variable("v", tcVariant, I(kMax));
  TfsVariable* w = variable("w", tcVariant, I(65536));
  struct Case {
    std::vector<Token> shortcut;
    std::int32_t wrapped;
    std::vector<Token> rules;
    double exact;
  };
  const std::vector<Case> cases = {
      {{a, "+", I(1)}, kMin, {v, "+", I(1)}, 2147483648.0},
      {{a, "*", I(2)}, -2, {v, "*", I(2)}, 4294967294.0},
      {{m, "-", I(1)}, kMax, {v, "-", I(kMax), "-", I(kMax), "-", I(2)}, -2147483649.0},
      {{h, "*", h}, 0, {w, "*", h}, 4294967296.0},
      {{a, "-", I(1)}, kMax - 1, {v, "-", I(1)}, kMax - 1.0},
  };
  for (const Case& c : cases) {
    auto fast = build(c.shortcut);
    auto slow = build(c.rules);
    // The constant I(1) counts as an Integer operand too, so the root takes the shortcut in every
    // shortcut case.
    ASSERT_TRUE(static_cast<TfsOperatorNode*>(fast->Root.get())->IntegerOperands);
    const Variant f = fast->GetValue();
    // The wrapped result stays a 32-bit integer Variant; rawInt reads its bits without conversion.
    EXPECT_EQ(f.type(), varInteger);
    EXPECT_EQ(f.rawInt(), c.wrapped);
    EXPECT_EQ(slow->GetValue().toDouble(), c.exact);
  }
}

// kMin div -1 would be 2^31, which does not fit, so it raises; kMin mod -1 is 0 without an error.
TEST_F(Expressions, IntegerShortcutDivisionErrors) {
  TfsVariable* m = variable("m", tcInteger, I(std::numeric_limits<std::int32_t>::min()));
  TfsVariable* zero = variable("z", tcInteger, I(0));
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the ScriptError.
  EXPECT_THROW(
      try {
        build({I(1), "div", zero})->GetValue();
      } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
        throw;
      },
      ScriptError);
  EXPECT_THROW(
      try {
        build({m, "div", I(-1)})->GetValue();
      } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Integer overflow");
        throw;
      },
      ScriptError);
  EXPECT_EQ(build({m, "mod", I(-1)})->GetValue().toInt(), 0);
}

// A Boolean variable whose read raises: shows whether a side was evaluated.
class RaisingFlag : public TfsVariable {
 public:
  // Declared Boolean, so an and/or with it takes the Boolean path by its static type.
  RaisingFlag() : TfsVariable("r", tcBoolean, "") {}
  // Any read raises, so a passing test proves this operand was never evaluated.
  Variant GetValue() override { raise("evaluated"); }
};

// false and r and true or r are decided by the left side alone, so r is never read; true and r and
// false or r need r and raise.
TEST_F(Expressions, BooleanShortcutSkipsTheRightSideAndIntegersCombineBitwise) {
  TfsVariable* f = variable("f", tcBoolean, Variant(false));
  TfsVariable* t = variable("t", tcBoolean, Variant(true));
  TfsCustomVariable* r = scope_.Add(std::make_unique<RaisingFlag>());
  EXPECT_FALSE(build({f, "and", r})->GetValue().toBool());
  EXPECT_TRUE(build({t, "or", r})->GetValue().toBool());
  EXPECT_THROW(build({t, "and", r})->GetValue(), ScriptError);
  EXPECT_THROW(build({f, "or", r})->GetValue(), ScriptError);
  // Integer operands combine bit by bit: 110 and 011 = 010 (2), 110 or 011 = 111 (7).
  EXPECT_EQ(build({I(6), "and", I(3)})->GetValue().toInt(), 2);
  EXPECT_EQ(build({I(6), "or", I(3)})->GetValue().toInt(), 7);
}

TEST_F(Expressions, SetMembershipWithRanges) {
  TfsVariable* x = variable("x", tcInteger, I(0));
  // Items 1, 3, a null item, then 5: the null between 3 and 5 makes them the range 3..5.
  auto set = [&] {
    auto s = std::make_unique<TfsSetExpression>();
    for (std::int32_t n : {1, 3, -1, 5}) {
      if (n < 0) {
        s->AddItem(nullptr);
        continue;
      }
      auto e = std::make_unique<TfsExpression>();
      e->AddConstant(I(n));
      e->FinishExpression();
      s->AddItem(std::move(e));
    }
    return s;
  };
  // Built by hand because the set operand goes in through AddSet, which the token list of build
  // cannot hold.
  auto in = std::make_unique<TfsExpression>();
  in->AddDesignator(variablePath(scope_, x));
  in->AddOperator(OperatorOfText("in"));
  in->AddSet(set());
  ASSERT_EQ(in->FinishExpression(), "");
  std::string hits;
  // Trace for 0..6: 1 matches alone, 3, 4 and 5 through the range, 0, 2 and 6 miss, giving
  // "0101110".
  for (std::int32_t n = 0; n <= 6; ++n) {
    x->Value = I(n);
    hits += in->GetValue().toBool() ? '1' : '0';
  }
  EXPECT_EQ(hits, "0101110");
}

// A numeric text takes part as a number: "10" + 5 is 15, and "10" > 9 holds, which it would not as
// text; a text that is no number raises.
TEST_F(Expressions, StringsAndNulls) {
  EXPECT_EQ(build({Variant("10"), "+", I(5)})->GetValue().toDouble(), 15.0);
  EXPECT_EQ(build({Variant("ab"), "+", Variant("cd")})->GetValue().str(), "abcd");
  EXPECT_EQ(build({Variant("n"), "strcat", I(5)})->GetValue().str(), "n5");
  EXPECT_EQ(build({Variant("n"), "strcat", Variant::null()})->GetValue().str(), "n");
  // Null ranks below numbers: null = 0 is false, null < 0 is true, null = null is true.
  EXPECT_FALSE(build({Variant::null(), "=", I(0)})->GetValue().toBool());
  EXPECT_TRUE(build({Variant::null(), "<", I(0)})->GetValue().toBool());
  EXPECT_TRUE(build({Variant::null(), "=", Variant::null()})->GetValue().toBool());
  TfsVariable* n = variable("n", tcVariant, Variant::null());
  // Arithmetic with a null Variant operand gives null rather than raising.
  EXPECT_TRUE(build({n, "+", I(1)})->GetValue().isNull());
  EXPECT_TRUE(build({n, "*", Variant(2.5)})->GetValue().isNull());
  EXPECT_TRUE(build({Variant("10"), ">", I(9)})->GetValue().toBool());
  EXPECT_THROW(build({Variant("x"), "+", I(5)})->GetValue(), ScriptError);
}

TEST_F(Expressions, SelfAssignmentRewrite) {
  TfsVariable* x = variable("x", tcInteger, I(10));
  TfsVariable* y = variable("y", tcInteger, I(3));
  TfsVariable* d = variable("d", tcFloat, I(4));
  TfsVariable* v = variable("v", tcVariant, I(5));
  struct Case {
    std::vector<Token> tokens;
    AssignOp op;
    std::int32_t rest;  // value of what remains
  };
  using enum AssignOp;
  // The target on the right only where the order cannot show: both declared Integer.
  const std::vector<Case> cases = {
      {{x, "+", I(2)}, Add, 2},    {{I(2), "+", x}, Add, 2},   {{x, "-", I(2)}, Sub, 2},
      {{I(2), "-", x}, Plain, -8}, {{x, "*", y}, Mul, 3},      {{y, "*", x}, Mul, 3},
      {{x, "/", I(2)}, Div, 2},    {{y, "+", I(1)}, Plain, 4}, {{x, "strcat", I(1)}, Plain, 101},
      {{d, "+", x}, Plain, 14},    {{v, "*", x}, Plain, 50},   {{y, "+", y, "+", x}, Add, 6},
  };
  for (const Case& c : cases) {
    // SplitSelfAssignment changes e in place: on a match the target operand goes, and e keeps only
    // the rest.
    auto e = build(c.tokens);
    auto target = variablePath(scope_, x);
    // Traces with x = 10: 2 - x stays whole, 2 - 10 = -8; y + 1 has no target, 4; x strcat 1 stays
    // whole, "101"; d + x and v * x keep x on the right because d and v are not Integer, giving 14
    // and 50; y + y + x groups as (y + y) + x, leaving y + y = 6.
    EXPECT_EQ(SplitSelfAssignment(*e, *target), c.op);
    EXPECT_EQ(e->GetValue().toInt(), c.rest);
  }
}

// SingleOperand gives the variable of a lone designator, the root node of a lone constant, and
// nullptr once an operator is present.
TEST_F(Expressions, SingleOperandReadsVariablesAndConstantsDirectly) {
  TfsVariable* x = variable("x", tcInteger, I(1));
  EXPECT_EQ(SingleOperand(*build({x})), x);
  auto constant = build({I(4)});
  EXPECT_EQ(SingleOperand(*constant), constant->Root.get());
  EXPECT_EQ(SingleOperand(*build({x, "+", I(1)})), nullptr);
  EXPECT_FALSE(build({x})->IsReadOnly);
  EXPECT_TRUE(build({I(4)})->IsReadOnly);
}

// The finished expression of one constant, made at once, is the one grown from the sequence:
// the same root, types, place, read-only flag and value.
TEST_F(Expressions, ALoneConstantMadeAtOnceIsTheOneGrown) {
  // Each kind of constant, null included, is made both ways and compared field by field.
  for (const Variant& v : {I(4), Variant(2.5), Variant("a"), Variant(true), Variant::null()}) {
    auto grown = build({v});
    TfsExpression made(v, TfsSourcePlace("1:1"));
    const std::string what = v.isNull() ? "null" : v.toString();
    ASSERT_NE(made.Root, nullptr) << what;
    EXPECT_EQ(made.Root->NodeKind, grown->Root->NodeKind) << what;
    EXPECT_EQ(made.Root->TypeCode, grown->Root->TypeCode) << what;
    EXPECT_EQ(made.Root->SourcePos, grown->Root->SourcePos) << what;
    EXPECT_EQ(made.Root->ParentNode, nullptr) << what;
    EXPECT_EQ(made.Current, made.Root.get()) << what;
    EXPECT_EQ(made.TypeCode, grown->TypeCode) << what;
    EXPECT_EQ(made.TypeName, grown->TypeName) << what;
    EXPECT_EQ(made.SourcePos, grown->SourcePos) << what;
    EXPECT_EQ(made.IsReadOnly, grown->IsReadOnly) << what;
    EXPECT_EQ(SingleOperand(made), made.Root.get()) << what;
    const Variant a = made.GetValue();
    const Variant b = grown->GetValue();
    EXPECT_EQ(a.type(), b.type()) << what;
    // A null constant is compared by type only.
    if (!v.isNull()) {
      EXPECT_TRUE(compareOp(CmpOp::Eq, a, b)) << what;
    }
  }
}

}  // namespace
}  // namespace kv::engine
