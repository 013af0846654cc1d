#include "app/dispatch/registration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/dispatch/function_table.h"
#include "engine/runtime/items.h"
#include "engine/runtime/prototype.h"
#include "engine/runtime/script.h"
#include "platform/cp1251.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"
#include "tests/app/dispatch/script_run_fixture.h"

namespace kv::app {
namespace {

using engine::TfsScript;
using engine::Variant;

void expectValueIs(const Variant& got, const Variant& want) {
  EXPECT_EQ(got.type(), want.type());
  EXPECT_EQ(got.toString(), want.toString());
}

// The descriptions of the routines are read against the engine's types, so the suites run with
// the engine started, as the program does.
class Registration : public test::EngineSuite {};
class Introspection : public test::EngineSuite {};

// A script prepared as the main window does: cleared, then registered.
struct Registered {
  explicit Registered(RegistrationContext ctx = {}, TfsScript* parent = nullptr) {
    script.Clear();
    script.Parent = parent;
    RegisterScriptFunctions(script, dispatcher, ctx);
  }
  ScriptDispatcher dispatcher;
  TfsScript script;
};

TEST_F(Registration, EachPrototypeParsesToItsOwnRoutine) {
  const auto fns = scriptFunctions();
  const auto parsed = parsedScriptFunctions();
  ASSERT_EQ(parsed.size(), fns.size());
  for (std::size_t i = 0; i < fns.size(); ++i) {
    EXPECT_EQ(parsed[i]->Name, fns[i].name) << fns[i].prototype;
    // A function has a result type; a procedure has none.
    EXPECT_EQ(parsed[i]->TypeName.empty(), fns[i].prototype.starts_with("procedure"))
        << fns[i].prototype;
    // A wired routine reads exactly the parameters the engine passes.
    const Binding b = ScriptDispatcher::bindingOf(fns[i].name);
    if (b.call) {
      EXPECT_EQ(b.arity, parsed[i]->Count()) << fns[i].prototype;
    }
  }
}

TEST_F(Registration, PrototypeDetailsSurviveParsing) {
  const auto parsed = parsedScriptFunctions();
  auto at = [&](std::string_view name) -> const engine::TfsCustomVariable& {
    return *parsed[static_cast<std::size_t>(scriptFunctionIndex(name))];
  };
  // Every parameter of the joined prototype; the last six are optional.
  const auto& jet = at("JetOLEDB40_Create_to_Excel");
  ASSERT_EQ(jet.Count(), 8);
  EXPECT_EQ(jet.RequiredParamCount(), 2);
  EXPECT_EQ(jet.Param(6)->Name, "prefixSheetName");
  EXPECT_EQ(jet.Param(6)->DefValue.toString(), "");
  EXPECT_FALSE(jet.Param(7)->DefValue.toBool());
  // By-reference marks, in groups of several names.
  const auto& regress = at("Regress_Square");
  ASSERT_EQ(regress.Count(), 4);
  EXPECT_FALSE(regress.Param(0)->IsVarParam);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(regress.Param(i)->IsVarParam);
  // "const" passes by value; NIL is a default of 0.
  EXPECT_FALSE(at("MessageDlg").Param(0)->IsVarParam);
  const auto& field = at("DB_TField_Create");
  EXPECT_TRUE(field.Param(5)->IsOptional);
  EXPECT_EQ(field.Param(5)->DefValue.toInt(), 0);
  // In a group of two names with a default only the second is optional.
  const auto& stringGridPut = at("StringGrid_Cells_Put");
  EXPECT_EQ(stringGridPut.RequiredParamCount(), 4);
}

TEST_F(Registration, ItemsStandInTheTableOrder) {
  RegistrationContext ctx;
  ctx.programDir = "/opt/kvoran/";
  Registered r(ctx);
  const auto& s = r.script;
  // 327 routines, 62 constants, then the two enumeration sets (a type item and its members).
  ASSERT_EQ(s.Count(), 327 + 62 + 5 + 16);
  EXPECT_EQ(s.Items(0)->Name, "MessageDlg");
  EXPECT_EQ(s.Items(97)->Name, "SelectFile_Open");
  EXPECT_EQ(s.Items(326)->Name, "fs_Create_StringGrid");
  for (int i = 0; i < 327; ++i) {
    auto* helper = dynamic_cast<engine::TfsMethodHelper*>(s.Items(i));
    ASSERT_NE(helper, nullptr) << i;
    EXPECT_EQ(helper->Name, scriptFunctions()[static_cast<std::size_t>(i)].name);
    // An empty description becomes the routine's name; the category stays empty.
    EXPECT_EQ(helper->Description, helper->Name);
    EXPECT_EQ(helper->Category, "");
    EXPECT_EQ(helper->Syntax, scriptFunctions()[static_cast<std::size_t>(i)].prototype);
  }
  EXPECT_EQ(s.Items(327)->Name, "mtWarning");
  EXPECT_EQ(s.Items(388)->Name, "Kvoran_ScriptFileNameShort");
  EXPECT_EQ(s.Items(389)->Name, "TFontStyles");
  EXPECT_EQ(s.Items(394)->Name, "TGridOptions");
  EXPECT_EQ(s.FindLocal("fsUnderline")->GetValue().toInt(), 4);
  EXPECT_EQ(s.FindLocal("goEditing")->GetValue().toInt(), 1024);
  EXPECT_EQ(s.FindLocal("goThumbTracking")->GetValue().toInt(), 16384);
}

// The routines read their parameters at the first use: each registered routine must describe
// itself exactly as the full reading of its prototype does, whether a parameter or the result
// type is asked first, and in every registration.
TEST_F(Registration, DeferredParametersMatchTheFullReading) {
  for (int round = 0; round < 2; ++round) {
    Registered r;
    for (std::size_t i = 0; i < kScriptFunctionCount; ++i) {
      const auto prototype = scriptFunctions()[i].prototype;
      const std::unique_ptr<engine::TfsCustomVariable> want =
          engine::ParseRoutinePrototype(prototype);
      auto* got = dynamic_cast<engine::TfsMethodHelper*>(r.script.Items(static_cast<int>(i)));
      ASSERT_NE(got, nullptr) << prototype;
      EXPECT_EQ(got->Name, want->Name) << prototype;
      EXPECT_EQ(got->TypeCode, want->TypeCode) << prototype;
      EXPECT_EQ(got->TypeName, want->TypeName) << prototype;
      if ((i + static_cast<std::size_t>(round)) % 2 == 0) {
        EXPECT_EQ(got->RequiredParamCount(), want->RequiredParamCount()) << prototype;
      }
      ASSERT_EQ(got->Count(), want->Count()) << prototype;
      for (int k = 0; k < want->Count(); ++k) {
        const engine::TfsParamItem& g = *got->Param(k);
        const engine::TfsParamItem& w = *want->Param(k);
        EXPECT_EQ(g.Name, w.Name) << prototype;
        EXPECT_EQ(g.TypeCode, w.TypeCode) << prototype;
        EXPECT_EQ(g.TypeName, w.TypeName) << prototype;
        EXPECT_EQ(g.IsOptional, w.IsOptional) << prototype;
        EXPECT_EQ(g.IsVarParam, w.IsVarParam) << prototype;
        EXPECT_EQ(g.DefTypeCode, w.DefTypeCode) << prototype;
        EXPECT_EQ(g.DefValue.type(), w.DefValue.type()) << prototype;
        EXPECT_EQ(engine::varToStr(g.DefValue), engine::varToStr(w.DefValue)) << prototype;
      }
    }
  }
}

// A registered routine's NIL default is the nil constant for the argument check, so a
// class-typed parameter with that default may be left out (the copy of each description into
// the registered routine once lost the default's type, and the call was refused).
TEST_F(Registration, ANilDefaultOfARegisteredRoutineMayBeLeftOut) {
  Registered r({}, engine::GlobalScript());
  r.script.Lines.add("var f: Variant;");
  r.script.Lines.add("begin");
  r.script.Lines.add("  f := DB_TField_Create('a', 'TStringField', nil, 10, 0);");
  r.script.Lines.add("end.");
  EXPECT_TRUE(r.script.Compile()) << r.script.ErrorMsg << " at " << r.script.ErrorPos;
}

TEST_F(Registration, ConstantsTakeTheirValuesAtEachRegistration) {
  RegistrationContext ctx;
  ctx.programDir = "/opt/kvoran/";
  {
    Registered r(ctx);
    auto value = [&](std::string_view n) { return r.script.FindLocal(n)->GetValue(); };
    EXPECT_EQ(value("mbOK").toInt(), 2);
    EXPECT_EQ(value("mbAbortRetryIgnore").toInt(), 1500);
    EXPECT_EQ(value("RUSSIAN_CHARSET").toInt(), 204);
    EXPECT_EQ(value("exp_e").type(), engine::varDouble);
    EXPECT_EQ(value("exp_e").toDouble(), std::exp(1.0));
    EXPECT_EQ(value("Kvoran_Version").toString(), "1.58  (19.05.2009)");
    EXPECT_EQ(value("Kvoran_DirName").toString(), "/opt/kvoran/");
    // No script file: all three are empty.
    for (auto n : {"Kvoran_ScriptFileName", "Kvoran_ScriptDirName", "Kvoran_ScriptFileNameShort"})
      EXPECT_EQ(value(n).toString(), "") << n;
    EXPECT_TRUE(r.script.FindLocal("mbOK")->IsReadOnly);
  }
  const std::pair<std::string, std::pair<std::string, std::string>> files[] = {
      {"/home/u/scripts/calc.pas", {"/home/u/scripts/", "calc.pas"}},
      {"c:\\work\\a.pas", {"c:\\work\\", "a.pas"}},
      {"plain.pas", {"", "plain.pas"}},
  };
  for (const auto& [file, parts] : files) {
    ctx.currentScriptFile = file;
    Registered r(ctx);
    auto value = [&](std::string_view n) { return r.script.FindLocal(n)->GetValue().toString(); };
    EXPECT_EQ(value("Kvoran_ScriptFileName"), file);
    EXPECT_EQ(value("Kvoran_ScriptDirName"), parts.first) << file;
    EXPECT_EQ(value("Kvoran_ScriptFileNameShort"), parts.second) << file;
  }
}

TEST_F(Registration, UserConstantsComeAfterTheBuiltInOnesAndCannotReplaceThem) {
  RegistrationContext ctx;
  ctx.programDir = "/opt/kvoran/";
  std::string askedFor;
  ctx.loadUserConstants = [&askedFor](TfsScript& script, const std::string& fileName) {
    askedFor = fileName;
    script.AddConst("mbOK", "Integer", Variant(99));
    script.AddConst("MyConst", "Integer", Variant(7));
  };
  Registered r(ctx);
  EXPECT_EQ(askedFor, "/opt/kvoran/Kvoran_Consts.txt");
  EXPECT_EQ(r.script.FindLocal("mbOK")->GetValue().toInt(), 2);
  EXPECT_EQ(r.script.Items(389)->Name, "MyConst");
  EXPECT_EQ(r.script.Items(390)->Name, "TFontStyles");
}

// The classes of the parent are made at their first use, each with its ancestor's default
// property and its own members, and the parent's listing shows every one in its place.
TEST_F(Registration, ParentClassesAreMadeWhenFirstUsed) {
  // The global script, as members are looked up through the ancestors registered there.
  TfsScript& parent = *engine::GlobalScript();
  Registered r({}, &parent);
  const int count = parent.Count();
  engine::TfsClassVariable* grid = parent.FindClass("tstringgrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->ClassRef, &stringGridClass());
  EXPECT_NE(grid->FindMember("Cells"), nullptr);  // a member of its ancestor TCustomGrid
  engine::TfsClassVariable* nodes = parent.FindClass("TTreeNodes");
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(nodes->DefaultProperty, nullptr);
  EXPECT_EQ(nodes->DefaultProperty->Name, "Item");
  EXPECT_EQ(parent.Count(), count);
  int classes = 0;
  for (int i = 0; i < parent.Count(); ++i) {
    auto* cls = dynamic_cast<engine::TfsClassVariable*>(parent.Items(i));
    if (!cls) continue;
    ++classes;
    EXPECT_EQ(parent.FindClass(cls->Name), cls);
    EXPECT_EQ(parent.ClassAt(i), cls->ClassRef);
  }
  EXPECT_GT(classes, 10);
}

TEST_F(Registration, ClassesGoToTheParentOnce) {
  TfsScript parent;
  {
    Registered r({}, &parent);
    EXPECT_EQ(r.script.FindLocal("TRadioGroup"), nullptr);
  }
  const int afterFirst = parent.Count();
  ASSERT_NE(parent.FindClass("TRadioGroup"), nullptr);
  ASSERT_NE(parent.FindClass("TStringGrid"), nullptr);
  EXPECT_EQ(parent.FindClass("TStringGrid")->AncestorName, "TCustomGrid");
  EXPECT_EQ(parent.FindClass("TRadioGroup")->AncestorName, "TCustomRadioGroup");
  Registered again({}, &parent);
  EXPECT_EQ(parent.Count(), afterFirst);
  // Without a parent no class is registered anywhere.
  Registered orphan;
  EXPECT_EQ(orphan.script.Find("TRadioGroup"), nullptr);
}

// The methods of the classes registered into the parent (databases, controls, the tree view)
// read their parameters from their own prototypes at the first use: each describes itself as
// the full reading does.
TEST_F(Registration, ParentClassMethodsMatchTheFullReading) {
  TfsScript parent;
  Registered r({}, &parent);
  int methods = 0;
  for (int i = 0; i < parent.Count(); ++i) {
    auto* cls = dynamic_cast<engine::TfsClassVariable*>(parent.Items(i));
    if (cls == nullptr) continue;
    for (int k = 0; k < cls->MemberCount(); ++k) {
      auto* got = dynamic_cast<engine::TfsMethodHelper*>(cls->Member(k));
      if (got == nullptr) continue;
      ++methods;
      const std::unique_ptr<engine::TfsCustomVariable> want =
          engine::ParseRoutinePrototype(got->Syntax);
      EXPECT_EQ(got->Name, want->Name) << got->Syntax;
      EXPECT_EQ(got->TypeCode, want->TypeCode) << got->Syntax;
      EXPECT_EQ(got->TypeName, want->TypeName) << got->Syntax;
      ASSERT_EQ(got->Count(), want->Count()) << got->Syntax;
      for (int p = 0; p < want->Count(); ++p) {
        EXPECT_EQ(got->Param(p)->Name, want->Param(p)->Name) << got->Syntax;
        EXPECT_EQ(got->Param(p)->TypeName, want->Param(p)->TypeName) << got->Syntax;
        EXPECT_EQ(got->Param(p)->IsVarParam, want->Param(p)->IsVarParam) << got->Syntax;
        EXPECT_EQ(engine::varToStr(got->Param(p)->DefValue),
                  engine::varToStr(want->Param(p)->DefValue))
            << got->Syntax;
      }
    }
  }
  EXPECT_GT(methods, 10);
}

// The routines, constants and sets are made at their first use: an item found by name before
// anything lists the script is the one the listing shows in its place, every name is found in
// any spelling, and each constant has the type its group registers.
TEST_F(Registration, ItemsFoundBeforeAListingAreTheOnesListedInTheirPlace) {
  Registered r({}, engine::GlobalScript());
  TfsScript& s = r.script;
  engine::TfsCustomVariable* md5 = s.FindLocal("md5");
  engine::TfsCustomVariable* mbOk = s.Find("MBOK");
  engine::TfsCustomVariable* bold = s.FindLocal("FsBold");
  ASSERT_NE(md5, nullptr);
  ASSERT_NE(mbOk, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(s.Items(scriptFunctionIndex("MD5")), md5);
  EXPECT_EQ(s.Items(327 + 7), mbOk);
  EXPECT_EQ(s.Items(390), bold);
  for (int i = 0; i < s.Count(); ++i) {
    engine::TfsCustomVariable* item = s.Items(i);
    EXPECT_EQ(s.FindLocal(cp1251::upperAscii(item->Name)), item) << item->Name;
    EXPECT_EQ(s.Find(item->Name), item) << item->Name;
  }
  struct Typed {
    const char* name;
    const char* typeName;
    engine::TfsTypeCode code;
  };
  const Typed constants[] = {
      {"mtCustom", "Integer", engine::tcInteger},
      {"mbHelp", "Integer", engine::tcInteger},
      {"mrYesToAll", "Integer", engine::tcInteger},
      {"DRIVE_RAMDISK", "integer", engine::tcInteger},
      {"OEM_CHARSET", "integer", engine::tcInteger},
      {"exp_e", "extended", engine::tcFloat},
      {"Kvoran_Version", "string", engine::tcString},
      {"goTabs", "TGridOptions", engine::tcEnum},
      {"TFontStyles", "TFontStyles", engine::tcEnum},
  };
  for (const Typed& c : constants) {
    const engine::TfsCustomVariable* item = s.FindLocal(c.name);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->TypeName, c.typeName) << c.name;
    EXPECT_EQ(item->TypeCode, c.code) << c.name;
    EXPECT_EQ(item->IsReadOnly, std::string_view(c.name) != "TFontStyles") << c.name;
  }
}

// A second registration after the reset gives new items; a routine taken out of the script is
// no longer found, and the reset brings it back.
TEST_F(Registration, EachRegistrationMakesItsOwnItems) {
  ScriptDispatcher dispatcher;
  TfsScript script;
  RegisterScriptFunctions(script, dispatcher, {});
  engine::TfsCustomVariable* first = script.FindLocal("LTrim");
  std::unique_ptr<engine::TfsCustomVariable> taken = script.Remove(first);
  EXPECT_EQ(taken.get(), first);
  EXPECT_EQ(script.FindLocal("LTrim"), nullptr);
  EXPECT_EQ(script.Count(), 327 + 62 + 5 + 16 + 2 - 1);  // with the two helpers
  script.Clear();
  RegisterScriptFunctions(script, dispatcher, {});
  engine::TfsCustomVariable* again = script.FindLocal("ltrim");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(script.Items(15), again);
  again->Param(0)->SetValue(Variant("  x"));
  EXPECT_EQ(again->GetValue().toString(), "x");
}

// A script's own declarations meet the registered names as they met the registered items: a
// routine or variable of the script of a registered name is a redeclaration, a routine's local
// hides the registered routine inside that routine only, and a constant of the global script
// may be declared again in the script.
TEST_F(Registration, ScriptDeclarationsMeetRegisteredNamesAsBefore) {
  struct Case {
    const char* text;
    const char* error;  // "" when it compiles
  };
  const Case cases[] = {
      {"function Log10(x: Extended): Extended; begin Result := 7; end; begin end.",
       "Identifier redeclared: 'Log10'"},
      {"var mbOK: Integer; begin end.", "Identifier redeclared: 'mbOK'"},
      {"var x: Integer; procedure P; var MD5: Integer; begin MD5 := 3; x := MD5 + 1; end;\n"
       "begin P; end.",
       ""},
      {"const fmCreate = 1; var x: Integer; begin x := fmCreate; end.", ""},
  };
  for (const Case& c : cases) {
    Registered r({}, engine::GlobalScript());
    r.script.Lines.setText(c.text);
    const bool compiled = r.script.Compile();
    EXPECT_EQ(r.script.ErrorMsg, c.error) << c.text;
    if (!compiled) continue;
    r.script.Execute();
  }
  Registered r({}, engine::GlobalScript());
  r.script.Lines.setText(
      "var a, b: Variant; procedure P; var MD5: Integer; begin MD5 := 3; a := MD5; end;\n"
      "begin P; b := MD5('abc'); end.");
  ASSERT_TRUE(r.script.Compile()) << r.script.ErrorMsg;
  r.script.Execute();
  EXPECT_EQ(r.script.FindLocal("a")->GetValue().toInt(), 3);
  EXPECT_EQ(r.script.FindLocal("b")->GetValue().toString(), "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(Registration, RegisteredRoutinesReachTheDispatcher) {
  Registered r;
  auto* allTrim = r.script.FindLocal("alltrim");
  ASSERT_NE(allTrim, nullptr);
  allTrim->Param(0)->SetValue(Variant("  x "));
  EXPECT_EQ(allTrim->GetValue().toString(), "x");
  // A by-reference parameter is copied back from the call's array.
  auto* del = r.script.FindLocal("DeleteStr");
  del->Param(0)->SetValue(Variant("abcdef"));
  del->Param(1)->SetValue(Variant(2));
  del->Param(2)->SetValue(Variant(3));
  del->GetValue();
  EXPECT_EQ(del->Param(0)->GetValue().toString(), "aef");
}

}  // namespace
}  // namespace kv::app

namespace kv::app {
namespace {

TEST_F(Introspection, ListsAndReadsTheServedScriptsItems) {
  Registered r;
  auto call = [&r](std::string_view name, std::vector<Variant> args) {
    return r.dispatcher.call(cp1251::upperAscii(name), args);
  };
  EXPECT_EQ(call("fs_GetIndex", {"MessageDlg"}).toInt(), 0);
  EXPECT_EQ(call("fs_GetName", {0}).toString(), "MessageDlg");
  EXPECT_EQ(call("fs_GetName", {-1}).toString(), "");
  EXPECT_EQ(call("fs_GetName", {r.script.Count()}).toString(), "");
  EXPECT_EQ(call("fs_GetIndex", {"   "}).toInt(), -1);
  EXPECT_EQ(call("fs_GetCount", {}).toInt(), r.script.Count());
  // The enumeration set types are writable variables; their members are constants.
  EXPECT_EQ(call("fs_GetVarNamesString", {}).toString(), "TFontStyles;TGridOptions;");
  EXPECT_EQ(call("fs_GetConstCount", {}).toInt(), 62 + 4 + 15);

  auto* var =
      r.script.Add(std::make_unique<engine::TfsVariable>("MY_VAR", engine::tcInteger, "Integer"));
  var->Value = Variant(5);
  const int index = r.script.Count() - 1;
  EXPECT_EQ(call("fs_GetIndex", {"  my_var "}).toInt(), index);
  expectValueIs(call("fs_GetVal", {"\tmy_var "}), Variant(5));
  expectValueIs(call("fs_GetVal", {"mbOK"}), Variant(2));
  EXPECT_EQ(call("fs_GetVarCount", {}).toInt(), 3);
  // Reading a routine's name runs nothing and gives an unassigned value.
  EXPECT_TRUE(call("fs_GetVal", {"GetWindowsDirectory"}).isEmpty());
  EXPECT_TRUE(call("fs_GetVal", {"nothing_here"}).isEmpty());

  auto& handles = HandleTable::instance();
  const auto id = handles.add(std::make_unique<LineList>());
  auto* list = handles.get<LineList>(id);
  EXPECT_EQ(call("fs_GetList", {id}).toInt(), r.script.Count());
  EXPECT_TRUE((*list)[0].starts_with("MessageDlg=")) << (*list)[0];
  EXPECT_EQ(call("fs_GetListConsts", {id}).toInt(), 81);
  EXPECT_EQ((*list)[0], "mtWarning=Integer");
  EXPECT_EQ(call("fs_GetListVars", {0}).toInt(), 0);
  handles.release(id);

  // A dispatcher that serves no script lists nothing.
  ScriptDispatcher idle;
  std::vector<Variant> none;
  EXPECT_EQ(idle.call("FS_GETCOUNT", none).toInt(), 0);
  EXPECT_EQ(idle.call("FS_GETNAMESSTRING", none).toString(), "");
}

}  // namespace
}  // namespace kv::app
