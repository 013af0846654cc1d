/*
 * Checks the runtime's type rules one helper at a time: looking up a type code by name in the
 * global script, the compatibility of type codes and of class and enumeration names, assignment
 * checks, reading literal texts into Variants, and turning a Variant array into argument records
 * and back. Most tests feed one free function a table of cases and compare what it returns. The
 * class tests register two host classes in the global script in SetUp and remove them in TearDown,
 * so every class lookup in them depends on that order. The decimal-separator test changes the
 * process-wide format settings and puts them back right after its one read.
 */
#include "engine/runtime/types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"

namespace kv::engine {
namespace {

// The lookup ignores case (integer, TDATETIME). Int64, the empty name and TStringList all give
// tcClass, Pointer gives tcVariant, and the constant True counts as Boolean.
TEST(TypeCodeOfName, ReadsTheTypesOfGlobalScript) {
  struct Case {
    const char* name;
    TfsTypeCode code;
  };
  const Case cases[] = {
      {"Extended", tcFloat}, {"integer", tcInteger}, {"TDATETIME", tcFloat},
      {"Char", tcChar},      {"string", tcString},   {"Pointer", tcVariant},
      {"Array", tcArray},    {"Boolean", tcBoolean}, {"Constructor", tcConstructor},
      {"Int64", tcClass},    {"", tcClass},          {"TStringList", tcClass},
      {"True", tcBoolean},  // any item of that name counts, a constant too
  };
  for (const Case& c : cases) EXPECT_EQ(TypeCodeOfName(c.name), c.code) << c.name;
}

// Every target against every source code, the class and enumeration rows with unrelated names.
TEST(TypesCompatible, FollowsTheTableForEveryPair) {
  // Row: target code; column: source code 0..9 ('1' = accepted).
  const char* table[] = {
      /* tcInteger     */ "1010000110",
      /* tcBoolean     */ "0100000100",
      /* tcFloat       */ "1010000100",
      /* tcChar        */ "0001100100",
      /* tcString      */ "0001100100",
      /* tcClass       */ "0000000100",
      /* tcArray       */ "0000001100",
      /* tcVariant     */ "1111111111",
      /* tcEnum        */ "1000000100",
      /* tcConstructor */ "0000000000",
  };
  // The codes are cast from 0..9, so the table's rows and columns must follow the enum's order,
  // tcInteger through tcConstructor. The names TA and TB differ, so the tcClass row accepts only
  // column 7 (tcVariant), and the tcEnum row accepts only Integer and Variant. For example,
  // table[0] is "1010000110": an Integer target accepts Integer, Float, Variant and Enum sources.
  for (int t = 0; t < 10; ++t)
    for (int s = 0; s < 10; ++s)
      EXPECT_EQ(
          TypesCompatible({static_cast<TfsTypeCode>(t), "TA"}, {static_cast<TfsTypeCode>(s), "TB"}),
          table[t][s] == '1')
          << "target " << t << " source " << s;
}

// Names compare without regard to case and only on their first 32 characters. base + "x" and base
// + "y" first differ at index 32, past the compared part, so they match.
TEST(TypesCompatible, EnumerationsMatchByNameOnTheirFirst32Characters) {
  const std::string base(32, 'E');
  EXPECT_TRUE(TypesCompatible({tcEnum, "TColorKind"}, {tcEnum, "tcolorkind"}));
  EXPECT_FALSE(TypesCompatible({tcEnum, "TColorKind"}, {tcEnum, "TShape"}));
  EXPECT_TRUE(TypesCompatible({tcEnum, base + "x"}, {tcEnum, base + "y"}));
}

// Empty host object types that give the two registered classes a parent and a child.
struct Base : HandleObject {};
struct Derived : Base {};

class ClassTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    TfsScript* g = GlobalScript();
    // Items added while AddedBy is this are the ones TearDown's RemoveItems(this) takes away
    // again. The tag is cleared afterwards so later additions are not tied to this fixture.
    g->AddedBy = this;
    g->AddClass(base_, "");
    // The second argument names the parent class, here the class registered on the line above.
    g->AddClass(derived_, "TTestBase");
    g->AddedBy = nullptr;
  }
  void TearDown() override { GlobalScript()->RemoveItems(this); }

  // derived_ takes the address of base_, so base_ must be declared first: members are initialised
  // in declaration order.
  const HostClass base_ = HostClass::of<Base>("TTestBase", nullptr);
  const HostClass derived_ = HostClass::of<Derived>("TTestDerived", &base_);
};

// The first argument is the ancestor and the second the class tested. A class inherits from
// itself, even when the names differ in case. A name that is not a class item, or not known at
// all, gives false.
TEST_F(ClassTypes, ClassesAcceptTheirDescendantsOnly) {
  EXPECT_TRUE(ClassInheritsFrom("TTestBase", "TTestDerived"));
  EXPECT_TRUE(ClassInheritsFrom("ttestbase", "TTestBase"));
  EXPECT_FALSE(ClassInheritsFrom("TTestDerived", "TTestBase"));
  EXPECT_FALSE(ClassInheritsFrom("TTestBase", "Integer"));  // not a class item
  EXPECT_FALSE(ClassInheritsFrom("TTestBase", "TUnknown"));
  EXPECT_TRUE(TypesCompatible({tcClass, "TTestBase"}, {tcClass, "TTestDerived"}));
  EXPECT_FALSE(TypesCompatible({tcClass, "TTestDerived"}, {tcClass, "TTestBase"}));
}

// TypesCompatible lets an Integer target take a Float source, but CanAssign refuses a float
// expression for an Integer variable. The widening direction, an integer into a float variable,
// passes.
TEST(CanAssign, AnIntegerVariableRefusesAFloatExpression) {
  TfsVariable intVar("i", tcInteger, "Integer");
  TfsVariable floatExpr("", tcFloat, "");
  TfsVariable floatVar("f", tcFloat, "Extended");
  TfsVariable intExpr("", tcInteger, "");
  EXPECT_TRUE(TypesCompatible({tcInteger, ""}, {tcFloat, ""}));
  EXPECT_FALSE(CanAssign(intVar, floatExpr));
  EXPECT_TRUE(CanAssign(floatVar, intExpr));
  EXPECT_TRUE(CanAssign(intVar, intExpr));
}

// Hexadecimal literals, with $ or 0x, keep their low 32 bits: $FFFFFFFF becomes -1 and $100000000
// becomes 0. A decimal outside the 32-bit range becomes a Double. A lone quote gives the empty
// text.
TEST(LiteralToVariant, ConvertsNumbersStringsAndTheEmptyText) {
  struct Case {
    const char* text;
    Variant expected;
  };
  const Case cases[] = {
      {"$FF", Variant(255)},
      {"0xff", Variant(255)},
      {"$FFFFFFFF", Variant(-1)},             // low 32 bits of a hexadecimal literal
      {"$100000000", Variant(0)},             //
      {"2147483647", Variant(2147483647)},    //
      {"-2147483648", Variant(INT32_MIN)},    //
      {"2147483648", Variant(2147483648.0)},  // a decimal outside 32 bits is a float
      {"4294967296", Variant(4294967296.0)},
      {"99999999999999999999", Variant(1e20)},
      {"1e3", Variant(1000.0)},
      {"2.5", Variant(2.5)},
      {"'abc'", Variant("abc")},
      {"''", Variant("")},
      {"'", Variant("")},
  };
  // Both the Variant type and the value must match the expected one.
  for (const Case& c : cases) {
    const Variant v = LiteralToVariant(c.text);
    EXPECT_EQ(v.type(), c.expected.type()) << c.text;
    EXPECT_TRUE(compareOp(CmpOp::Eq, v, c.expected)) << c.text;
  }
  // The empty literal gives null, unlike '' which gives an empty text.
  EXPECT_TRUE(LiteralToVariant("").isNull());
}

// Decimal literals are the correctly rounded double of their text, to the last bit (the C
// library's reader rounds correctly), however many digits they have; integers up to 32 bits
// stay Integers.
TEST(LiteralToVariant, ReadsDecimalsToTheNearestDouble) {
  // Comparing the bytes with memcmp demands exactly strtod's bits. This is stricter than ==, which
  // would count -0.0 equal to 0.0.
  for (const char* text :
       {"0.01", "12.2", "0.1", "0.3", "2.675", "5.50", "0.0", "007.5", "3.14159265358979",
        "314159265358979.3", "1234567.89012345", "9.99999999999999", "0.000000000000001",
        "0.0000000000000001", "123456789012345.6", "8.589973e9", "1.7976931348623157"}) {
    const Variant v = LiteralToVariant(text);
    ASSERT_EQ(v.type(), varDouble) << text;
    const double expected = std::strtod(text, nullptr);
    const double got = v.rawDouble();
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << text;
  }
  // Texts without a point or exponent, up to ten digits here, stay Integer; strtol gives the
  // reference value.
  for (const char* text : {"0", "7", "007", "123456789", "999999999", "1000000000"}) {
    const Variant v = LiteralToVariant(text);
    EXPECT_EQ(v.type(), varInteger) << text;
    EXPECT_EQ(v.toInt(), std::strtol(text, nullptr, 10)) << text;
  }
}

TEST(LiteralToVariant, ReadsAPointWhateverTheDecimalSeparatorIs) {
  // The settings are restored right after the read, before any check, so later tests see the saved
  // settings again.
  const FormatSettings saved = formatSettings();
  FormatSettings comma = FormatSettings::fixed();
  comma.decimalSeparator = ',';
  setFormatSettings(comma);
  const Variant v = LiteralToVariant("2.5");
  setFormatSettings(saved);
  EXPECT_EQ(v.type(), varDouble);
  EXPECT_DOUBLE_EQ(v.rawDouble(), 2.5);
}

// Every text here must raise a ScriptError whose message is the invalid-float message formatted
// with that text. This includes hexadecimal prefixes with no digits or bad digits. ADD_FAILURE
// flags a text that was accepted. Any other exception type escapes the catch and fails the test.
TEST(LiteralToVariant, RaisesTheConversionErrorForOtherTexts) {
  for (const char* text : {"abc", "1.2.3", "$", "0x", "$GG", "1e", "--1", "1,5"}) {
    try {
      LiteralToVariant(text);
      ADD_FAILURE() << text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), formatMessage(msg::kInvalidFloat, text));
    }
  }
}

TEST(ArgRecs, ConvertEachElementKindInArgumentOrder) {
  const std::string longText(300, 'x');
  const Variant args = Variant::arrayOf({
      Variant(7),
      Variant(2.5),
      Variant(longText),
      Variant(true),
      Variant::null(),
      Variant::fromCurrency(1.25),
      Variant::fromDate(2.0),
      Variant::fromByte(200),
      Variant::fromInt64(std::int64_t{1} << 40),
      Variant(),
  });
  ArgRecTable table;
  // Entry 12 lies past the ten arguments. Setting it to String beforehand lets the check at the
  // end show that such entries are reset to Integer.
  table[12].kind = ArgKind::String;  // stale entries are reset
  VariantsToArgRecs(args, table);
  EXPECT_EQ(table[0].kind, ArgKind::Integer);
  EXPECT_EQ(table[0].vInteger, 7);
  EXPECT_EQ(table[1].kind, ArgKind::Extended);
  EXPECT_EQ(table[1].vExtended, 2.5L);
  EXPECT_EQ(table[2].kind, ArgKind::String);
  EXPECT_EQ(table[2].vString, longText);  // not cut at 255
  EXPECT_EQ(table[3].kind, ArgKind::Boolean);
  EXPECT_TRUE(table[3].vBoolean);
  // A null argument becomes an Integer entry holding 0. The empty Variant at index 9 becomes an
  // Integer entry too.
  EXPECT_EQ(table[4].kind, ArgKind::Integer);  // null stays integer 0
  EXPECT_EQ(table[4].vInteger, 0);
  // Currency and date values become Extended entries, and the byte 200 stays an integer.
  EXPECT_EQ(table[5].kind, ArgKind::Extended);
  EXPECT_EQ(table[5].vExtended, 1.25L);
  EXPECT_EQ(table[6].kind, ArgKind::Extended);
  EXPECT_EQ(table[7].vInteger, 200);
  // 1 << 40 does not fit an integer entry, so it goes as Extended with its exact value.
  EXPECT_EQ(table[8].kind, ArgKind::Extended);  // too wide for an integer entry
  EXPECT_EQ(table[8].vExtended, static_cast<long double>(std::int64_t{1} << 40));
  EXPECT_EQ(table[9].kind, ArgKind::Integer);
  EXPECT_EQ(table[12].kind, ArgKind::Integer);

  EXPECT_TRUE(compareOp(CmpOp::Eq, ArgRecToVariant(table[0]), Variant(7)));
  EXPECT_EQ(ArgRecToVariant(table[2]).str(), longText);
  EXPECT_TRUE(ArgRecToVariant(table[3]).rawBool());
  EXPECT_DOUBLE_EQ(ArgRecToVariant(table[1]).rawDouble(), 2.5);
  // Freeing the records empties their string payloads.
  FreeArgRecs(table);
  EXPECT_TRUE(table[2].vString.empty());
}

// Forty elements are given but only 32 entries are filled: entry 31 holds 32, because element i
// holds i + 1.
TEST(ArgRecs, TakeAtMost32ElementsAndNothingFromANonArray) {
  std::vector<Variant> many;
  for (int i = 0; i < 40; ++i) many.emplace_back(i + 1);
  ArgRecTable table;
  VariantsToArgRecs(Variant::arrayOf(many), table);
  EXPECT_EQ(table[31].vInteger, 32);

  // A non-array leaves the table cleared: entry 0, which held 1 from the call above, reads 0.
  VariantsToArgRecs(Variant(5), table);
  EXPECT_EQ(table[0].vInteger, 0);
}

// The kinds that VariantsToArgRecs never produces also convert back: Char to a one-character text,
// Object from its vInteger field, and Variant to its held value.
TEST(ArgRecs, OtherRecordKindsBecomeVariants) {
  ArgRec c;
  c.kind = ArgKind::Char;
  c.vChar = 'Q';
  EXPECT_EQ(ArgRecToVariant(c).str(), "Q");
  ArgRec obj;
  obj.kind = ArgKind::Object;
  obj.vInteger = 42;
  EXPECT_EQ(ArgRecToVariant(obj).toInt(), 42);
  ArgRec var;
  var.kind = ArgKind::Variant;
  var.vVariant = Variant("v");
  EXPECT_EQ(ArgRecToVariant(var).str(), "v");
}

}  // namespace
}  // namespace kv::engine
