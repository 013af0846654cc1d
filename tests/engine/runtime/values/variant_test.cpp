/*
 * Checks Variant, the script's dynamic value: its size, copy-on-write texts, the result kind of
 * each operator for each pair of kinds, the errors raised, rounding, conversions to and from text,
 * comparisons, and multidimensional arrays. Operators come as member operators and as free
 * functions (binaryOp, compareOp, negate, logicalNot); null propagates through arithmetic, while
 * an Empty operand raises InvalidVarOp. Errors surface as ScriptError and are matched by message
 * through errorOf. The inline comparisons, "/", div and mod are also compared against the general
 * rules on edge pairs.
 */
#include "engine/runtime/values/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/integer_division.h"

namespace kv::engine {
namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// The message of the error that f raises, or "" when it raises none.
std::string errorOf(const std::function<void()>& f) {
  // Only ScriptError is caught; any other exception passes through and fails the test.
  try {
    f();
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "";
}

Variant cur(double v) {
  return Variant::fromCurrency(v);
}
Variant date(double v) {
  return Variant::fromDate(v);
}

TEST(Variant, StaysTwoWordsAndSharesTexts) {
  // The static_assert fixes the value at 16 bytes, so a change of layout breaks the build of this
  // test.
  static_assert(sizeof(Variant) == 16);
  Variant a("abc");
  Variant b = a;
  // mutableStr gives b its own copy before writing, so a keeps abc.
  b.mutableStr() += "d";  // copy on write: a keeps its text
  EXPECT_EQ(a.str(), "abc");
  EXPECT_EQ(b.str(), "abcd");
  Variant moved = std::move(b);
  // A moved-from Variant is left Empty.
  EXPECT_TRUE(b.isEmpty());  // NOLINT: a moved-from value is empty
  EXPECT_EQ(moved.str(), "abcd");
  // An empty text is still of kind varString, not Empty.
  EXPECT_EQ(Variant("").str(), "");
  EXPECT_EQ(Variant("").type(), varString);
}

// The result kind and value of "+" for every pair of categories (rows: left operand).
TEST(Variant, CategoryTableOfAddition) {
  // One value per category, in the order of the table's rows and columns.
  const Variant kinds[] = {Variant::null(), Variant(2),    Variant(2.5), cur(1.5),
                           Variant("10"),   Variant(true), date(3.0)};
  struct Row {
    VarType type[7];
  };
  // null, integer, float, currency, string, boolean, date
  const Row table[7] = {
      {{varNull, varNull, varNull, varNull, varNull, varNull, varNull}},
      {{varNull, varInteger, varDouble, varCurrency, varDouble, varInteger, varDate}},
      {{varNull, varDouble, varDouble, varCurrency, varDouble, varDouble, varDate}},
      {{varNull, varCurrency, varCurrency, varCurrency, varCurrency, varCurrency, varDate}},
      {{varNull, varDouble, varDouble, varCurrency, varString, varDouble, varDate}},
      {{varNull, varInteger, varDouble, varCurrency, varDouble, varDouble, varDate}},
      {{varNull, varDate, varDate, varDate, varDate, varDate, varDate}},
  };
  // Reading the table: null wins over everything, then date, then currency; two texts stay a text,
  // while a text with a number becomes Double; Integer with Boolean gives Integer, but two
  // Booleans give Double.
  for (int l = 0; l < 7; ++l) {
    for (int r = 0; r < 7; ++r) {
      const Variant sum = kinds[l] + kinds[r];
      EXPECT_EQ(sum.type(), table[l].type[r]) << "row " << l << " column " << r;
      if (sum.isNull() || sum.isString()) continue;
      EXPECT_DOUBLE_EQ(sum.toDouble(), kinds[l].toDouble() + kinds[r].toDouble())
          << "row " << l << " column " << r;
    }
  }
  // Two texts join rather than add: 10 and 5 give 105.
  EXPECT_EQ((Variant("10") + Variant("5")).str(), "105");
}

TEST(Variant, RunTimeMessages) {
  const Variant arr = Variant::arrayOf({Variant(1)});
  struct Case {
    const char* what;
    std::function<void()> f;
    std::string_view message;
  };
  // Empty with any operand, and arrays in arithmetic, raise InvalidVarOp; a text that is not a
  // number, even an empty one, raises InvalidVarCast; 2.5 div 0.2 rounds both operands to integers
  // first, so the divisor becomes 0.
  const Case cases[] = {
      {"empty + 1", [] { (void)(Variant() + Variant(1)); }, msg::kInvalidVarOp},
      {"1 + empty", [] { (void)(Variant(1) + Variant()); }, msg::kInvalidVarOp},
      {"null + empty", [] { (void)(Variant::null() + Variant()); }, msg::kInvalidVarOp},
      {"array + 1", [&] { (void)(arr + Variant(1)); }, msg::kInvalidVarOp},
      {"empty < 1", [] { (void)compare(Variant(), Variant(1)); }, msg::kInvalidVarOp},
      {"-empty", [] { (void)negate(Variant()); }, msg::kInvalidVarOp},
      {"not empty", [] { (void)logicalNot(Variant()); }, msg::kInvalidVarOp},
      {"'abc' + 1", [] { (void)(Variant("abc") + Variant(1)); }, msg::kInvalidVarCast},
      {"'' * 1", [] { (void)(Variant("") * Variant(1)); }, msg::kInvalidVarCast},
      {"null to integer", [] { (void)Variant::null().toInt(); }, msg::kInvalidVarCast},
      {"null to text", [] { (void)Variant::null().toString(); }, msg::kInvalidVarCast},
      {"array to integer", [&] { (void)arr.toInt(); }, msg::kInvalidVarCast},
      {"1e10 to integer", [] { (void)Variant(1e10).toInt(); }, msg::kInvalidVarCast},
      {"1 div 0", [] { (void)binaryOp(BinOp::IntDiv, 1, 0); }, msg::kDivByZero},
      {"1 mod 0", [] { (void)binaryOp(BinOp::Mod, 1, 0); }, msg::kDivByZero},
      {"2.5 div 0.2", [] { (void)binaryOp(BinOp::IntDiv, 2.5, 0.2); }, msg::kDivByZero},
      {"MinInt div -1", [] { (void)binaryOp(BinOp::IntDiv, kMinInt, -1); }, msg::kIntOverflow},
      {"1 / 0", [] { (void)(Variant(1) / Variant(0)); }, msg::kZeroDivide},
      {"0 / 0", [] { (void)(Variant(0) / Variant(0)); }, msg::kInvalidOp},
      {"1e308 * 10", [] { (void)(Variant(1e308) * Variant(10)); }, msg::kOverflow},
      {"currency / 0", [] { (void)(cur(1) / Variant(0)); }, msg::kZeroDivide},
  };
  // After the loop: MinInt mod -1 is defined as 0 rather than raising IntOverflow like MinInt div
  // -1.
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.f), c.message) << c.what;
  // MinInt mod -1 is defined: 0.
  EXPECT_EQ(binaryOp(BinOp::Mod, kMinInt, -1).toInt(), 0);
}

TEST(Variant, FloatToIntegerRoundsHalfToEven) {
  // Ties go to the even integer, so 2.5 gives 2 and 3.5 gives 4; 1e9 + 0.5 is exact in a double
  // and rounds down to the even 1000000000.
  const std::pair<double, int> cases[] = {{0.5, 0},
                                          {1.5, 2},
                                          {2.5, 2},
                                          {3.5, 4},
                                          {-0.5, 0},
                                          {-1.5, -2},
                                          {-2.5, -2},
                                          {2.4999, 2},
                                          {2.50001, 3},
                                          {-2.7, -3},
                                          {1e9 + 0.5, 1000000000}};
  for (auto [x, want] : cases) {
    EXPECT_EQ(Variant(x).toInt(), want) << x;
    EXPECT_EQ(roundHalfEven(x), want) << x;
  }
  // Currency rounds half to even too, and a text is read as a number first; true converts to -1.
  EXPECT_EQ(cur(2.5).toInt(), 2);
  EXPECT_EQ(cur(-3.5).toInt(), -4);
  EXPECT_EQ(Variant("2.5").toInt(), 2);
  EXPECT_EQ(Variant(true).toInt(), -1);
}

TEST(Variant, IntegerArithmeticOverflowsIntoFloat) {
  // Integer results beyond Int32 become Double instead of wrapping.
  const Variant sum = Variant(kMaxInt) + Variant(1);
  EXPECT_EQ(sum.type(), varDouble);
  EXPECT_EQ(sum.toDouble(), 2147483648.0);
  EXPECT_EQ((Variant(kMinInt) - Variant(1)).toDouble(), -2147483649.0);
  EXPECT_EQ((Variant(65536) * Variant(65536)).toDouble(), 4294967296.0);
  EXPECT_EQ((Variant(kMaxInt) + Variant(0)).type(), varInteger);
  // Small kinds compute as integers, not in their own width.
  EXPECT_EQ((Variant::fromByte(200) + Variant::fromByte(100)).toInt(), 300);
  EXPECT_EQ((Variant::fromSmallint(-2) * Variant::fromWord(3)).toInt(), -6);
  // 64-bit kinds keep 64 bits.
  const Variant big = Variant::fromInt64(std::int64_t{1} << 40) + Variant(1);
  // An Int64 operand keeps the sum in 64 bits.
  EXPECT_EQ(big.type(), varInt64);
  EXPECT_EQ(big.toInt64(), (std::int64_t{1} << 40) + 1);
}

TEST(Variant, IntegerDivisionShiftsAndBits) {
  struct Case {
    BinOp op;
    Variant a, b;
    std::int32_t want;
  };
  // div truncates toward zero and mod takes the dividend's sign; shift counts use only their low
  // five bits (33 acts as 1); shr fills with zeros, so -1 shr 28 is 15; Doubles and texts convert
  // to Integer before the operation, 7.6 becoming 8.
  const Case cases[] = {
      {BinOp::IntDiv, 7, 2, 3},         {BinOp::IntDiv, -7, 2, -3}, {BinOp::Mod, -7, 2, -1},
      {BinOp::Mod, 7, -2, 1},           {BinOp::Shl, 1, 33, 2},     {BinOp::Shr, -1, 28, 15},
      {BinOp::Shl, 1, 31, kMinInt},     {BinOp::And, 12, 10, 8},    {BinOp::Or, 12, 10, 14},
      {BinOp::Xor, 12, 10, 6},          {BinOp::IntDiv, 7.6, 2, 4},  // float rounds first
      {BinOp::Mod, Variant("9"), 4, 1}, {BinOp::And, true, 6, 6},
  };
  for (const Case& c : cases) {
    const Variant r = binaryOp(c.op, c.a, c.b);
    EXPECT_EQ(r.type(), varInteger) << static_cast<int>(c.op);
    EXPECT_EQ(r.toInt(), c.want) << static_cast<int>(c.op) << " " << c.a.toString();
  }
  // "/" always divides as floating point, even for two Integers.
  EXPECT_DOUBLE_EQ((Variant(7) / Variant(2)).toDouble(), 3.5);
  // Two Booleans combine logically.
  EXPECT_EQ(binaryOp(BinOp::And, true, false).type(), varBoolean);
  EXPECT_TRUE(binaryOp(BinOp::Xor, true, false).toBool());
  EXPECT_TRUE(binaryOp(BinOp::Or, Variant("True"), false).toBool());
}

TEST(Variant, NullAndEmpty) {
  const Variant null = Variant::null();
  for (BinOp op : {BinOp::Add, BinOp::Sub, BinOp::Mul, BinOp::Div, BinOp::IntDiv, BinOp::Mod,
                   BinOp::Shl, BinOp::And, BinOp::Xor}) {
    // Null yields null for each operator listed here, whether it stands on the left or the right.
    EXPECT_TRUE(binaryOp(op, null, 5).isNull());
    EXPECT_TRUE(binaryOp(op, Variant("x"), null).isNull());
  }
  // A null divisor yields null before any zero check happens.
  EXPECT_TRUE(binaryOp(BinOp::IntDiv, 5, null).isNull());  // no division by zero
  EXPECT_TRUE(negate(null).isNull());
  EXPECT_TRUE(logicalNot(null).isNull());
  // Null equals only null and sorts below every other value, the empty text included.
  EXPECT_FALSE(compareOp(CmpOp::Eq, null, 0));
  EXPECT_TRUE(compareOp(CmpOp::Lt, null, 0));
  EXPECT_TRUE(compareOp(CmpOp::Gt, Variant(""), null));
  EXPECT_TRUE(compareOp(CmpOp::Eq, null, null));
  // Empty converts quietly to 0, the empty text and false.
  EXPECT_EQ(Variant().toInt(), 0);
  EXPECT_EQ(Variant().toString(), "");
  EXPECT_FALSE(Variant().toBool());
  EXPECT_EQ(Variant().toDouble(), 0.0);
  // varToStr turns null into the empty text, where toString on null raises.
  EXPECT_EQ(varToStr(null), "");
}

TEST(Variant, Comparisons) {
  struct Case {
    Variant a, b;
    int want;
  };
  // compare returns -1, 0 or 1; texts compare by unsigned byte codes, case included; a text
  // against a number compares numerically; false sorts before true.
  const Case cases[] = {
      {"a", "b", -1},    {"abc", "ab", 1},  // a prefix is the lesser
      {"B", "a", -1},                       // case-sensitive, by code
      {"\xC0", "z", 1},                     // codes compare unsigned
      {"abc", "abc", 0}, {"10", 9, 1},      // a text against a number compares as numbers
      {"10", 10.0, 0},   {false, true, -1},
      {3, 2.5, 1},       {cur(1.5), 1.5, 0},
      {date(2.0), 1, 1}, {Variant::fromInt64(std::int64_t{1} << 40), kMaxInt, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare(c.a, c.b), c.want) << c.a.toString() << " ? " << c.b.toString();
  EXPECT_TRUE(compareOp(CmpOp::Le, 2, 2));
  EXPECT_TRUE(compareOp(CmpOp::Ge, 3, 2));
  // Ne is true here because the text comparison keeps case.
  EXPECT_TRUE(compareOp(CmpOp::Ne, "a", "A"));
}

// The inline forms of comparisons, "/", div and mod on plain Integers and Doubles give what the
// rules give, the errors included; kinds they do not take fall through to the rules.
TEST(Variant, InlineNumberFormsGiveWhatTheRulesGive) {
  const double nan = std::nan("");
  // Edge pairs: values around Int32 limits, minus zero, MinInt with -1, zero divisors, NaN, and
  // kinds such as text, Boolean, Currency and Int64 that the inline forms hand on to the general
  // rules.
  const std::pair<Variant, Variant> pairs[] = {
      {3, 2.5},
      {2.5, 3},
      {2, 2.0},
      {-0.0, 0},
      {kMaxInt, 2147483647.5},
      {1e300, kMinInt},
      {kMinInt, -1},
      {7, 0},
      {0, 0},
      {0.0, 0.0},
      {1e308, 1e-10},
      {-7, 2},
      {nan, 1},
      {1, nan},
      {"4", 2},
      {true, 2.0},
      {cur(1.5), 2},
      {Variant::fromInt64(10), 3},
  };
  // Turns a result into its kind number and text, or into the error message, so results and errors
  // are compared as one string.
  const auto outcome = [](const std::function<Variant()>& f) {
    try {
      const Variant v = f();
      return std::to_string(v.type()) + ":" + v.toString();
    } catch (const ScriptError& e) {
      return std::string("error:") + e.what();
    }
  };
  for (const auto& [a, b] : pairs) {
    const std::string what = std::to_string(a.type()) + " " + std::to_string(b.type());
    // Each comparison operator is run through compareOp and compareOpSlow on the same pair.
    for (CmpOp op : {CmpOp::Gt, CmpOp::Lt, CmpOp::Le, CmpOp::Ge, CmpOp::Ne, CmpOp::Eq})
      EXPECT_EQ(outcome([&] { return Variant(compareOp(op, a, b)); }),
                outcome([&] { return Variant(compareOpSlow(op, a, b)); }))
          << what << " op " << static_cast<int>(op);
    EXPECT_EQ(outcome([&] { return divideOp(a, b); }),
              outcome([&] { return binaryOp(BinOp::Div, a, b); }))
        << what;
    // The div and mod template forms must agree with binaryOp, division by zero and overflow
    // errors included.
    EXPECT_EQ(outcome([&] { return IntegerDivisionOp<BinOp::IntDiv>(a, b); }),
              outcome([&] { return binaryOp(BinOp::IntDiv, a, b); }))
        << what;
    EXPECT_EQ(outcome([&] { return IntegerDivisionOp<BinOp::Mod>(a, b); }),
              outcome([&] { return binaryOp(BinOp::Mod, a, b); }))
        << what;
  }
  // An ordered comparison with NaN raises InvalidOp instead of returning false.
  EXPECT_EQ(errorOf([&] { (void)compareOp(CmpOp::Lt, Variant(nan), Variant(1)); }),
            msg::kInvalidOp);
}

TEST(Variant, Conversions) {
  // Text converts with surrounding spaces trimmed, thousand separators skipped, exponents read,
  // and $ taken as a hex prefix, so $10 is 16.
  EXPECT_EQ(Variant("  12 ").toInt(), 12);
  EXPECT_EQ(Variant("1,234").toInt(), 1234);
  EXPECT_EQ(Variant("1e3").toInt(), 1000);
  EXPECT_EQ(Variant("$10").toInt(), 16);
  EXPECT_EQ(Variant("-2.5").toDouble(), -2.5);
  EXPECT_TRUE(Variant("true").toBool());
  EXPECT_FALSE(Variant("False").toBool());
  // A numeric text is true when not zero; a text that is neither a Boolean name nor a number
  // raises InvalidVarCast.
  EXPECT_TRUE(Variant("2").toBool());
  EXPECT_EQ(errorOf([] { (void)Variant("yes").toBool(); }), msg::kInvalidVarCast);
  EXPECT_EQ(errorOf([] { (void)Variant("1.5.").toDouble(); }), msg::kInvalidVarCast);
  struct Text {
    Variant v;
    const char* want;
  };
  // Doubles print in the 15-digit general form; a Single prints 0.1 at its own precision; Currency
  // drops trailing zeros; a date with a time fraction adds the time.
  const Text texts[] = {
      {true, "True"},
      {false, "False"},
      {0.1, "0.1"},
      {1e20, "1E20"},
      {-1.5e-7, "-1.5E-7"},
      {1.0 / 3, "0.333333333333333"},
      {Variant::fromSingle(0.1f), "0.1"},
      {cur(12.3400), "12.34"},
      {date(0), "30.12.1899"},
      {date(1.5), "31.12.1899 12:00:00"},
      {Variant::fromInt64(-(std::int64_t{1} << 40)), "-1099511627776"},
      {Variant::fromLongWord(4294967295u), "4294967295"},
      {Variant::fromOleStr("w"), "w"},
  };
  for (const Text& t : texts) EXPECT_EQ(t.v.toString(), t.want);
  // Reading a date text, noon on day one gives serial 1.5.
  EXPECT_EQ(Variant("31.12.1899 12:00").toDate(), 1.5);
  EXPECT_EQ(Variant(2).convertTo(varSmallint).type(), varSmallint);
  // convertTo checks the target range, so 300 cannot become a Byte.
  EXPECT_EQ(errorOf([] { (void)Variant(300).convertTo(varByte); }), msg::kInvalidVarCast);
  EXPECT_EQ(Variant("7").convertTo(varInteger).toInt(), 7);
  // Currency keeps four decimals, rounding 1.23456 to 1.2346.
  EXPECT_EQ(Variant(1.23456).convertTo(varCurrency).toString(), "1.2346");
}

TEST(Variant, CompoundAssignmentJoinsTextsInPlace) {
  Variant s("ab");
  const Variant shared = s;
  // Appending writes into s's own copy, so shared keeps ab.
  binaryOpAssign(BinOp::Add, s, Variant("c"));
  // Adding s to itself gives abcabc, both halves being the text before the append.
  binaryOpAssign(BinOp::Add, s, s);  // the text joined with itself
  EXPECT_EQ(s.str(), "abcabc");
  EXPECT_EQ(shared.str(), "ab");
  Variant ole = Variant::fromOleStr("x");
  binaryOpAssign(BinOp::Add, ole, Variant("y"));
  // An OleStr stays an OleStr after appending a native text.
  EXPECT_EQ(ole.type(), varOleStr);
  Variant n(2);
  // An in-place multiply follows the same rules as "*", turning the Integer 2 into the Double 5.
  binaryOpAssign(BinOp::Mul, n, Variant(2.5));
  EXPECT_EQ(n.toDouble(), 5.0);
  Variant t("10");
  // When the right side is a number the "+" rule applies and the text is read as a number.
  binaryOpAssign(BinOp::Add, t, Variant(5));  // a number: the "+" rule
  EXPECT_EQ(t.toDouble(), 15.0);
}

TEST(Variant, DateAndStringRules) {
  EXPECT_EQ((date(10) + Variant(1)).type(), varDate);
  // Two dates subtract to a plain Double count of days.
  EXPECT_EQ((date(10) - date(4)).type(), varDouble);
  EXPECT_EQ((date(10) - date(4)).toDouble(), 6.0);
  EXPECT_EQ((date(10) - Variant(1)).type(), varDate);
  // Multiplying a date gives a Double, not a date.
  EXPECT_EQ((date(10) * Variant(2)).type(), varDouble);
  // A text meets a date as a date text or a number.
  EXPECT_EQ((date(0) + Variant("10")).toDouble(), 10.0);
  EXPECT_EQ((Variant("01.01.1900") - date(0)).toDouble(), 2.0);
  // The text reads as serial 1.5, above 1.25.
  EXPECT_EQ(compare(Variant("31.12.1899 12:00"), date(1.25)), 1);
  EXPECT_EQ(errorOf([] { (void)(date(0) + Variant("x")); }), msg::kInvalidVarCast);
  // Between two texts the left operand's string kind sets the result kind.
  EXPECT_EQ((Variant("a") + Variant::fromOleStr("b")).type(), varString);
  EXPECT_EQ((Variant::fromOleStr("a") + Variant("b")).type(), varOleStr);
  EXPECT_EQ((Variant("10") - Variant("4")).toDouble(), 6.0);
  EXPECT_EQ((Variant("10") + Variant(5)).toDouble(), 15.0);
  // Currency arithmetic keeps four exact decimals: 1.15 times 3 is 3.45, and 1 / 3 is 0.3333.
  EXPECT_EQ((cur(1.15) * Variant(3)).toString(), "3.45");
  EXPECT_EQ((cur(1) / Variant(3)).toString(), "0.3333");
  EXPECT_EQ((cur(0.5) + Variant(0.25)).type(), varCurrency);
}

TEST(Variant, NegationAndNot) {
  struct Case {
    Variant in;
    VarType type;
    double value;
  };
  // Negating MinInt wraps to itself; Booleans become Integers first (true is -1, so it negates to
  // 1); a text becomes Double; a date stays a date.
  const Case neg[] = {
      {5, varInteger, -5},    {kMinInt, varInteger, kMinInt},  // wraps
      {true, varInteger, 1},  {false, varInteger, 0},         {Variant("2.5"), varDouble, -2.5},
      {2.5, varDouble, -2.5}, {cur(1.5), varCurrency, -1.5},  {date(3), varDate, -3},
  };
  for (const Case& c : neg) {
    const Variant r = negate(c.in);
    EXPECT_EQ(r.type(), c.type) << c.in.toString();
    EXPECT_EQ(r.toDouble(), c.value) << c.in.toString();
  }
  // not on a number works bitwise, so not 5 is -6; a Double or a text converts to Integer first,
  // 2.5 rounding half to even to 2 and giving -3.
  const Case nots[] = {{5, varInteger, -6},
                       {2.5, varInteger, -3},
                       {Variant("3"), varInteger, -4},
                       {0, varInteger, -1}};
  for (const Case& c : nots) {
    const Variant r = logicalNot(c.in);
    EXPECT_EQ(r.type(), c.type);
    EXPECT_EQ(r.toDouble(), c.value) << c.in.toString();
  }
  // not on a Boolean stays a Boolean.
  EXPECT_EQ(logicalNot(true).type(), varBoolean);
  EXPECT_FALSE(logicalNot(true).toBool());
}

TEST(Variant, ArraysCreateGetPutAndCopyOnWrite) {
  // Each pair gives one dimension's low and high bound; dimensions are counted from 1 in the bound
  // queries, so this array has 3 by 2, 6 elements, all starting Empty.
  Variant a = Variant::createArray({{1, 3}, {0, 1}}, varVariant);
  EXPECT_EQ(a.type(), varArray | varVariant);
  EXPECT_EQ(a.arrayDimCount(), 2);
  EXPECT_EQ(a.arrayLowBound(1), 1);
  EXPECT_EQ(a.arrayHighBound(1), 3);
  EXPECT_EQ(a.arrayHighBound(2), 1);
  EXPECT_EQ(a.arrayElementCount(), 6u);
  const int at[] = {3, 1};
  EXPECT_TRUE(a.getElement(at).isEmpty());
  // Elements are written through the array; after the copy below, each write goes to the writer's
  // own elements only.
  a.putElement(at, "x");
  Variant copy = a;
  copy.putElement(at, 7);
  EXPECT_EQ(a.getElement(at).str(), "x");
  EXPECT_EQ(copy.getElement(at).toInt(), 7);

  // An index outside a bound or of the wrong count, or a dimension number beyond the count, raises
  // VarArrayBounds; bound queries on a non-array raise VarNotArray.
  const int outside[] = {4, 0};
  const int tooFew[] = {1};
  EXPECT_EQ(errorOf([&] { (void)a.getElement(outside); }), msg::kVarArrayBounds);
  EXPECT_EQ(errorOf([&] { a.putElement(outside, 1); }), msg::kVarArrayBounds);
  EXPECT_EQ(errorOf([&] { (void)a.getElement(tooFew); }), msg::kVarArrayBounds);
  EXPECT_EQ(errorOf([&] { (void)a.arrayLowBound(3); }), msg::kVarArrayBounds);
  EXPECT_EQ(errorOf([] { (void)Variant(1).arrayHighBound(); }), msg::kVarNotArray);

  // Typed elements start at zero and take values converted to their type.
  Variant ints = Variant::createArray({{0, 2}}, varInteger);
  // Typed elements start as zero of their type, and putElement converts the value to it; a text
  // that does not convert raises InvalidVarCast.
  EXPECT_EQ(ints.getElement(2).type(), varInteger);
  ints.putElement(1, "7");
  EXPECT_EQ(ints.getElement(1).type(), varInteger);
  EXPECT_EQ(ints.getElement(1).toInt(), 7);
  EXPECT_EQ(errorOf([&] { ints.putElement(0, "x"); }), msg::kInvalidVarCast);

  const int corner[] = {1, 1, 1};
  Variant cube = Variant::createArray({{0, 1}, {0, 1}, {0, 1}}, varDouble);
  cube.putElement(corner, 2.5);
  EXPECT_EQ(cube.getElement(corner).toDouble(), 2.5);
  // The corner (1, 1, 1) is the last of the 8 elements in the flat storage.
  EXPECT_EQ(cube.arrayElements()[7].toDouble(), 2.5);

  // A high bound one below the low bound gives an empty dimension.
  EXPECT_EQ(Variant::createArray({{0, -1}}, varVariant).arrayElementCount(), 0u);
  Variant of = Variant::arrayOf({Variant(1), Variant("b")});
  EXPECT_EQ(of.arrayHighBound(), 1);
  EXPECT_EQ(of.getElement(1).str(), "b");
}

TEST(Variant, ArrayCreationRefusesBadShapes) {
  // 65 dimensions, each of one element, for the too-many-dimensions case.
  std::vector<ArrayBound> many(65, ArrayBound{0, 0});
  struct Case {
    const char* what;
    std::function<void()> f;
  };
  const Case cases[] = {
      {"no dimension", [] { Variant::createArray(std::span<const ArrayBound>(), varVariant); }},
      {"high below low - 1",
       [] {
         // A high bound more than one below the low bound cannot be created.
         Variant::createArray({{0, -2}}, varVariant);
       }},
      {"65 dimensions", [&] { Variant::createArray(many, varVariant); }},
      {"native string elements",
       [] {
         // Native string elements are refused as an element type.
         Variant::createArray({{0, 1}}, varString);
       }},
      {"unknown element type",
       [] {
         Variant::createArray({{0, 1}}, 99);
       }},
      {"too many elements",
       [] {
         // Two dimensions of 2^20 + 1 each would hold more than 10^12 elements, and creation is
         // refused.
         Variant::createArray({{0, 1 << 20}, {0, 1 << 20}}, varByte);
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.f), msg::kVarArrayCreate) << c.what;
}

}  // namespace
}  // namespace kv::engine
