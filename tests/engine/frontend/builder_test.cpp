// The builder: compile errors with their positions, host classes reached through paths and
// with statements, deferred paths, defaults and by-reference arguments of host routines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/frontend/builder.h"
#include "engine/frontend/translator.h"
#include "engine/frontend/xml.h"
#include "engine/runtime/designator.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/errors.h"
#include "platform/handle_table.h"
#include "tests/engine/runtime/runtime_fixtures.h"
#include "tests/engine/runtime/script_harness.h"

namespace kv::engine {
namespace {

using testing::runScript;

// One program with the exact error text runScript must report, message then " at line:column".
struct ErrorCase {
  const char* text;
  const char* error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.text;
}

// Cases run through runScript's default language, which the instantiation below names Pascal.
class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompileErrors, CarryMessageAndPosition) {
  auto out = runScript(GetParam().text);
  EXPECT_FALSE(out.compiled);
  EXPECT_EQ(out.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Pascal, CompileErrors,
    ::testing::Values(
        ErrorCase{"begin x := 1; end.", "Undeclared identifier: 'x' at 1:8"},
        ErrorCase{"var a: Integer; a: String; begin end.", "Identifier redeclared: 'a' at 1:18"},
        ErrorCase{"var i: Integer; begin i := 'a'; end.",
                  "Incompatible types: 'Integer', 'String' at 1:31"},
        ErrorCase{"var i: Integer; begin i := 1.5; end.",
                  "Incompatible types: 'Integer', 'Extended' at 1:31"},
        ErrorCase{"var b: Boolean; begin b := 'a' * 2; end.", "Incompatible types at 1:33"},
        ErrorCase{"var b: Boolean; begin b := True + 1; end.", "Incompatible types at 1:34"},
        ErrorCase{"begin True := False; end.", "Left side cannot be assigned to at 1:20"},
        ErrorCase{"var s: String; begin for s := 1 to 2 do ; end.",
                  "For loop variable must be numeric variable at 1:27"},
        ErrorCase{"function F(a, b: Integer): Integer; begin end; begin F(1); end.",
                  "Not enough actual parameters at 1:55"},
        ErrorCase{"function F(a: Integer): Integer; begin end; begin F(1, 2); end.",
                  "Too many actual parameters at 1:52"},
        ErrorCase{"var x: Foo; begin end.", "Unknown type: 'Foo' at 1:11"},
        ErrorCase{"var s: String; begin s.x := 1; end.",
                  "Strings doesn't have properties or methods at 1:25"},
        ErrorCase{"var i: Integer; begin i.x := 1; end.", "Array type required at 1:26"},
        ErrorCase{"var i: Integer; begin with i do ; end.", "Class type required at 1:28"},
        ErrorCase{"function F(Result: Integer): Integer; begin end; begin end.",
                  "Identifier redeclared: 'Result' at 1:18"},
        ErrorCase{"var b: Boolean; begin b := 1 in 2; end.", "Incompatible types at 1:32"},
        ErrorCase{"const C = 1 div 0; begin end.", "Division by zero at 1:18"}));

// Errors of assignments, arguments, bounds and initial values are reported where building the
// expression left the position: after its last element, not at the statement's start.
struct PositionCase {
  const char* language;
  // Texts use CRLF line breaks, so the line number counts CRLF-terminated lines.
  const char* text;
  const char* error;
};

void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << c.language << ": " << c.text;
}

class ErrorPositions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(ErrorPositions, FollowTheLastElementBuilt) {
  auto out = runScript(GetParam().text, GetParam().language);
  EXPECT_FALSE(out.compiled);
  EXPECT_EQ(out.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    FourLanguages, ErrorPositions,
    ::testing::Values(
        PositionCase{"PascalScript", "var i: Integer;\r\nbegin\r\n  i := 'a';\r\nend.",
                     "Incompatible types: 'Integer', 'String' at 3:11"},
        PositionCase{"PascalScript",
                     "var i: Integer;\r\nbegin\r\n  i := 1 + Length('ab') * 1.5;\r\nend.",
                     "Incompatible types: 'Integer', 'Extended' at 3:30"},
        PositionCase{"PascalScript", "const C = 1;\r\nbegin\r\n  C := 2;\r\nend.",
                     "Left side cannot be assigned to at 3:9"},
        PositionCase{"PascalScript",
                     "var s: String; i: Integer;\r\nbegin\r\n  for i := 1 to s do ;\r\nend.",
                     "Incompatible types: 'Integer', 'String' at 3:18"},
        PositionCase{"PascalScript", "var i: Integer = 'x';\r\nbegin\r\nend.",
                     "Incompatible types: 'Integer', 'String' at 1:21"},
        PositionCase{"PascalScript",
                     "procedure P(a: Integer);\r\nbegin\r\nend;\r\nbegin\r\n  P( 'x');\r\nend.",
                     "Incompatible types: 'Integer', 'String' at 5:9"},
        PositionCase{"C++Script", "int i;\r\n{\r\n  i = \"a\";\r\n}",
                     "Incompatible types: 'Integer', 'String' at 3:10"},
        PositionCase{"C++Script", "{\r\n  True = 2;\r\n}",
                     "Left side cannot be assigned to at 2:11"},
        PositionCase{"C++Script", "{\r\n  True++;\r\n}", "Left side cannot be assigned to at 2:7"},
        PositionCase{"JScript", "True = 2;\r\n", "Left side cannot be assigned to at 1:9"},
        PositionCase{"JScript", "True++;\r\n", "Left side cannot be assigned to at 1:5"},
        PositionCase{"BasicScript", "Dim i As Integer\r\ni = \"a\" \r\n",
                     "Incompatible types: 'Integer', 'String' at 2:8"},
        PositionCase{"BasicScript", "True = 2 \r\n", "Left side cannot be assigned to at 1:9"}));

// The translator's elements keep their places as numbers; the same program saved and read
// back (attribute texts) builds to the same error at the same place.
TEST_P(ErrorPositions, AreTheSameFromTheSavedProgram) {
  // Translates once, saves the program as text and loads it into a second document, then builds
  // both trees separately.
  testing::startTestEngine();
  TfsILParser t;
  t.SelectLanguage(GetParam().language);
  ASSERT_TRUE(t.TranslateSource(GetParam().text));
  TfsXMLDocument saved;
  saved.LoadFromText(t.ProgramDoc.SaveToText());
  const auto build = [&](const TfsXMLItem& program) {
    TfsScript script;
    script.Parent = GlobalScript();
    // Each build gets its own script under the global script, with the declarations the one
    // translator reported as needed.
    EXPECT_FALSE(BuildProgram(script, program, t.NeedDeclarations()));
    return script.ErrorMsg + " at " + script.ErrorPos;
  };
  EXPECT_EQ(build(t.ProgramDoc.Root()), GetParam().error);
  EXPECT_EQ(build(saved.Root()), GetParam().error);
}

// A used file with an error gets its own path appended to the message after " in ".
TEST(CompileErrors, AnErrorInAUsedFileNamesTheFile) {
  const std::string unit = ::testing::TempDir() + "kv_builder_unit.pas";
  {
    // Binary mode writes the CRLF breaks unchanged, so the unit's third line and column 11 match
    // the single-file case above.
    FILE* f = std::fopen(unit.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("var u: Integer;\r\nbegin\r\n  u := 'a';\r\nend.\r\n", f);
    std::fclose(f);
  }
  auto out = runScript("uses '" + unit + "';\r\nbegin end.");
  EXPECT_FALSE(out.compiled);
  EXPECT_EQ(out.error, "Incompatible types: 'Integer', 'String' at 3:11 in " + unit);
  std::remove(unit.c_str());
}

// ---- host classes and routines

struct Box : HandleObject {
  // Backing value of the Size property; 3 is what a read returns before any script writes it.
  std::int32_t size = 3;
};

// Builds the host class TBox with one published integer property, Size. Its getter and setter
// reach the Box through a reference dynamic_cast, which throws std::bad_cast if the handle object
// is not a Box.
HostClass makeBoxClass() {
  HostClass c = HostClass::of<Box>("TBox", nullptr);
  // The accessors start null and are assigned on the next two lines, before publish.
  PublishedProperty size{"Size", PropKind::Integer, "", nullptr, nullptr};
  size.get = [](HandleObject& o) { return Variant(dynamic_cast<Box&>(o).size); };
  size.set = [](HandleObject& o, const Variant& v) { dynamic_cast<Box&>(o).size = v.toInt(); };
  c.publish(size);
  return c;
}

// Registers TBox, a default Items property and three host routines on the global script, and puts
// one Box into the handle table for the length of each test.
class HostPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::startTestEngine();
    // AddClass returns the class item that the default property is attached to next, so it must
    // not be null.
    boxItem_ = reg_([&](TfsScript& g) { return g.AddClass(boxClass_, ""); });
    ASSERT_NE(boxItem_, nullptr);
    // b[i] goes through items_, logged as "ITEMS.GET" with the index as the first parameter, as
    // DefaultPropertyAndIs checks.
    boxItem_->AddDefaultProperty("Items", "Integer", "String", items_.event());
    items_.answer = Variant("item");
    reg_([&](TfsScript& g) {
      // Parameter b defaults to 1, which MissingArgumentsGetTheirDefaults expects to see as the
      // second parameter.
      return g.AddMethod("function Pair(a: Integer; b: Integer = 1): Integer", pair_.event());
    });
    reg_([&](TfsScript& g) {
      return g.AddMethod("procedure SetTo(var x: Integer)", setTo_.event());
    });
    reg_([&](TfsScript& g) { return g.AddMethod("function Unknown: Variant", unknown_.event()); });
    // The handler writes 77 into the first parameter, which the by-reference argument carries back
    // into the script's variable.
    setTo_.edit = [](Variant& params) { params.putElement(0, Variant(std::int32_t{77})); };
    box_ = std::make_unique<Box>();
    boxRaw_ = box_.get();
    // boxRaw_ was taken before the move, so the tests can still read the box's size after the
    // table holds it.
    id_ = HandleTable::instance().add(std::move(box_));
  }
  // Releases the handle added in SetUp, so no box outlives its test.
  void TearDown() override { HandleTable::instance().release(id_); }

  // Compiles with b: TBox (and v: Variant) declared; b holds the box when the run starts.
  testing::ScriptOutcome run(const std::string& body) {
    testing::ScriptOutcome out;
    out.script =
        testing::prepareScript("var b: TBox; v: Variant; n, m: Integer; s: String;\n" + body);
    // A compile failure returns early with "message at position" and never runs the script.
    out.compiled = out.script->Compile();
    if (!out.compiled) {
      out.error = out.script->ErrorMsg + " at " + out.script->ErrorPos;
      return out;
    }
    // Set after Compile and before Execute: the script's b holds the box's handle id as a 32-bit
    // integer, which is how b refers to the box.
    out.script->FindLocal("b")->Value = Variant(static_cast<std::int32_t>(id_));
    // An exception from Execute is recorded as text in the outcome, so tests can check its message
    // instead of failing outright.
    try {
      out.script->Execute();
    } catch (const std::exception& e) {
      out.exception = e.what();
    }
    return out;
  }

  const HostClass boxClass_ = makeBoxClass();
  testing::GlobalRegistration reg_;
  // Each log records calls by name and parameters; answer sets the returned value and edit may
  // change the parameters.
  testing::CallLog items_, pair_, setTo_, unknown_;
  TfsClassVariable* boxItem_ = nullptr;
  std::unique_ptr<Box> box_;
  Box* boxRaw_ = nullptr;
  HandleTable::Id id_ = 0;
};

TEST_F(HostPaths, PropertiesReadAndWriteThroughThePath) {
  // The write reaches the setter, so the box holds 8; the read returns 8, so n is 9.
  auto out = run("begin b.Size := 8; n := b.Size + 1; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  EXPECT_EQ(boxRaw_->size, 8);
  EXPECT_EQ(out.var("n"), "9");
}

TEST_F(HostPaths, WithResolvesMembersAndFallsBackToTheNormalLookup) {
  // Size resolves to b's property inside the with, while n is no member of TBox and is found by
  // the normal lookup.
  auto out = run("begin with b do begin Size := 5; n := Size; end; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  EXPECT_EQ(boxRaw_->size, 5);
  EXPECT_EQ(out.var("n"), "5");
}

// Each with level keeps its object in a hidden local named by its depth: two nested withs create
// "0" and "1" and nothing named "2".
TEST_F(HostPaths, NestedWithStatementsUseTheHiddenNamesZeroAndOne) {
  auto out = run("begin with b do with b do Size := 4; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_NE(out.script->FindLocal("0"), nullptr);
  EXPECT_NE(out.script->FindLocal("1"), nullptr);
  EXPECT_EQ(out.script->FindLocal("2"), nullptr);
  EXPECT_EQ(boxRaw_->size, 4);
}

// v is a Variant, so Size cannot be resolved when compiling; it is resolved when the statement
// first runs, from the box v holds, and reads the initial 3.
TEST_F(HostPaths, WithOverAVariantResolvesAtFirstUse) {
  auto out = run("begin v := b; with v do n := Size; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  EXPECT_EQ(out.var("n"), "3");
}

TEST_F(HostPaths, AVariantPathIsResolvedFromItsRunTimeValue) {
  auto out = run("begin v := b; n := v.Size; v.Size := 6; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  EXPECT_EQ(out.var("n"), "3");
  EXPECT_EQ(boxRaw_->size, 6);
}

// Both loop passes raise and are caught, taking m from 0 to 10 to 20, and the last statement makes
// it 21; a deferred build that failed once fails again on the second pass.
TEST_F(HostPaths, AFailedDeferredBuildRaisesOnEveryUse) {
  auto out =
      run("begin v := b; for n := 1 to 2 do try m := v.Nope; except m := m + 10; end; m := m + 1; "
          "end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.var("m"), "21");
  auto direct = run("begin v := b; m := v.Nope; end.");
  EXPECT_EQ(direct.exception, "Undeclared identifier: 'Nope'");
}

// Compiling leaves the call log empty; the single logged call shows Execute called Unknown once
// before the path raised.
TEST_F(HostPaths, CompilingCallsNoRoutine) {
  auto script = testing::prepareScript("var m: Integer; begin m := Unknown.Size; end.");
  ASSERT_TRUE(script->Compile()) << script->ErrorMsg;
  EXPECT_TRUE(unknown_.calls.empty());
  // At the first use the value decides: the host's 0 is no object.
  EXPECT_THROW(script->Execute(), ScriptError);
  EXPECT_EQ(unknown_.calls.size(), 1u);
}

// b[2] uses the default property Items with index 2, and is checks the object against TBox.
TEST_F(HostPaths, DefaultPropertyAndIs) {
  auto out = run("var r: Boolean; begin s := b[2]; r := b is TBox; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  EXPECT_EQ(out.var("s"), "item");
  EXPECT_EQ(out.var("r"), "True");
  ASSERT_EQ(items_.calls.size(), 1u);
  EXPECT_EQ(items_.calls[0].name, "ITEMS.GET");
  EXPECT_EQ(items_.calls[0].params[0].toInt(), 2);
}

// Pair(5) arrives with two parameters, the missing second one taken from its prototype default of
// 1.
TEST_F(HostPaths, MissingArgumentsGetTheirDefaults) {
  auto out = run("begin n := Pair(5); end.");
  ASSERT_TRUE(out.compiled) << out.error;
  ASSERT_EQ(pair_.calls.size(), 1u);
  ASSERT_EQ(pair_.calls[0].params.size(), 2u);
  EXPECT_EQ(pair_.calls[0].params[0].toInt(), 5);
  EXPECT_EQ(pair_.calls[0].params[1].toInt(), 1);
}

// A default of nil is the nil constant for the argument check: a class-typed parameter that
// defaults to it can be left out, in a host prototype and in a script routine alike.
TEST_F(HostPaths, AClassParameterDefaultingToNilCanBeLeftOut) {
  // Keep is registered only for this test, in addition to the fixture's routines.
  testing::CallLog keep;
  reg_([&](TfsScript& g) {
    return g.AddMethod("function Keep(a: Integer; Box: TBox = nil): Integer", keep.event());
  });
  auto out =
      run("procedure P(x: TBox = nil); begin if x = nil then m := 3; end;\r\n"
          "begin n := Keep(5); P; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  ASSERT_EQ(keep.calls.size(), 1u);
  // The left-out nil argument reaches the host as the integer 0.
  EXPECT_EQ(keep.calls[0].params[1].toInt(), 0);
  EXPECT_EQ(out.var("m"), "3");
  // A default of another type still meets the check where an argument is given.
  EXPECT_EQ(run("begin n := Keep(5, 'x'); end.").error,
            "Incompatible types: 'Class TBox', 'String' at 2:23");
}

// n starts at 1 and holds the host's 77 after the call returns.
TEST_F(HostPaths, AByReferenceArgumentReceivesTheHostsValue) {
  auto out = run("begin n := 1; SetTo(n); end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.var("n"), "77");
}

// C++Script int maps to tcInteger both for a global and for a local of f, whose locals live in the
// routine's own local script.
TEST(Languages, CppLocalsHaveTheMappedTypeCode) {
  auto out =
      runScript("int g; int f() { int loc; loc = 2; return loc; } { g = f(); }", "C++Script");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.script->FindLocal("g")->TypeCode, tcInteger);
  auto* f = dynamic_cast<TfsProcVariable*>(out.script->FindLocal("f"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->LocalScript->FindLocal("loc")->TypeCode, tcInteger);
  EXPECT_EQ(out.var("g"), "2");
}

// The Then branch has no statements; since 1 > 2 is false the Else branch runs and sets r to 5.
TEST(Languages, BasicElseWithoutThenStatements) {
  auto out = runScript("Dim r\nIf 1 > 2 Then\nElse\n  r = 5\nEnd If\n", "BasicScript");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.var("r"), "5");
}

// The while body and the case branch for 0 are empty; i starts at 0, so the loop never runs, case
// 0 matches and i stays 0.
TEST(Languages, EmptyBodiesBuildEmptyBranches) {
  auto out =
      runScript("var i: Integer; begin while i > 0 do ; case i of 0: ; 1: i := 1; end; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  EXPECT_EQ(out.var("i"), "0");
}

// Operator texts reach the builder as the intermediate program writes them: each maps to its
// operator whatever its letter case, and a text that is no operator is a build error there.
TEST(Operators, TextsMapCaseBlindAndAnUnknownTextIsAnError) {
  // Translates a fixed program once per operator text, rewrites its operator element and builds
  // it. A build error returns "message at position", otherwise the script runs and the value of r
  // is returned.
  testing::startTestEngine();
  const auto build = [](const char* op) {
    TfsILParser t;
    t.SelectLanguage("PascalScript");
    EXPECT_TRUE(t.TranslateSource("var r: Variant; begin r := 7 div 2; end."));
    // The one operator element of the program gets the text under test.
    std::vector<TfsXMLItem*> open{&t.ProgramDoc.Root()};
    while (!open.empty()) {
      TfsXMLItem* e = open.back();
      open.pop_back();
      // The text is escaped for the attribute, and the fixed pos 1:30 is the position that an
      // unknown operator's error must report.
      if (e->Name == "op") e->SetText("text=\"" + EscapeXMLText(op) + "\" " + "pos=\"1:30\"");
      for (const auto& child : e->Children()) open.push_back(child.get());
    }
    TfsScript script;
    script.Parent = GlobalScript();
    if (!BuildProgram(script, t.ProgramDoc.Root(), t.NeedDeclarations()))
      return script.ErrorMsg + " at " + script.ErrorPos;
    script.Execute();
    return varToStr(script.FindLocal("r")->GetValue());
  };
  EXPECT_EQ(build("div"), "3");
  EXPECT_EQ(build("DIV"), "3");
  EXPECT_EQ(build("Mod"), "1");
  // StrCat joins the texts of 7 and 2 into "72".
  EXPECT_EQ(build("StrCat"), "72");
  // 7 <> 2 is True.
  EXPECT_EQ(build("<>"), "True");
  // An unknown text fails the build at the position given in the rewritten element.
  EXPECT_EQ(build("**"), "Unknown operator: '**' at 1:30");
}

// Each assignment target gets the path class of its kind, told by the items' kind marks: a
// variable or a routine's own parameter, a character of a string, an element of an array
// variable, anything else the general path.
TEST(Paths, EachTargetGetsThePathOfItsKind) {
  // The main block's statements by index are i := 1, s := 'ab', s[2] := 'x', a[2] := 3, v := a,
  // v[1] := 4 and P(1), seven in all; v[1] indexes a Variant and so gets the general path.
  auto out = runScript(
      "var i: Integer; s: String; a: array[1..3] of Integer; v: Variant;\n"
      "procedure P(p: Integer); begin p := 2; end;\n"
      "begin i := 1; s := 'ab'; s[2] := 'x'; a[2] := 3; v := a; v[1] := 4; P(1); end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.exception, "");
  struct Case {
    int statement;
    std::uint8_t kind;
  };
  const Case cases[] = {{0, dkVariable},     {1, dkVariable}, {2, dkStringChar},
                        {3, dkArrayElement}, {4, dkVariable}, {5, dkGeneral}};
  TfsStatement& main = out.script->MainBlock();
  ASSERT_EQ(main.Count(), 7);
  for (const Case& c : cases) {
    auto* stmt = dynamic_cast<TfsAssignmentStmt*>(main.Item(c.statement));
    ASSERT_NE(stmt, nullptr) << c.statement;
    TfsDesignator& d = *stmt->Target;
    EXPECT_EQ(d.Kind, c.kind) << c.statement;
    // Only the three specialized path classes count as fast; any target whose kind is not
    // dkGeneral must use one of them, and a dkGeneral target must not.
    const bool fastClass = dynamic_cast<TfsVariableDesignator*>(&d) != nullptr ||
                           dynamic_cast<TfsStringDesignator*>(&d) != nullptr ||
                           dynamic_cast<TfsArrayDesignator*>(&d) != nullptr;
    EXPECT_EQ(fastClass, c.kind != dkGeneral) << c.statement;
  }
  EXPECT_NE(dynamic_cast<TfsStringDesignator*>(
                dynamic_cast<TfsAssignmentStmt*>(main.Item(2))->Target.get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TfsArrayDesignator*>(
                dynamic_cast<TfsAssignmentStmt*>(main.Item(3))->Target.get()),
            nullptr);
  // The parameter's own assignment inside P.
  auto* p = dynamic_cast<TfsProcVariable*>(out.script->FindLocal("P"));
  ASSERT_NE(p, nullptr);
  // Item 0 of P's own block is the assignment p := 2.
  auto* inner = dynamic_cast<TfsAssignmentStmt*>(p->LocalScript->MainBlock().Item(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(dynamic_cast<TfsVariableDesignator*>(inner->Target.get()), nullptr);
  // The path of a routine's own parameter refers directly to the routine's first parameter item.
  EXPECT_EQ(inner->Target->RefItem, p->Param(0));
  // 'ab' with character 2 replaced by 'x' gives 'ax'.
  EXPECT_EQ(out.var("s"), "ax");
  EXPECT_EQ(out.var("i"), "1");
}

}  // namespace
}  // namespace kv::engine
