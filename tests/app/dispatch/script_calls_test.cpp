// Scripts calling the calculator's functions, on a script object prepared as the main window
// and `scriptrun --app` prepare theirs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dispatch/function_table.h"
#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "engine/runtime/lowered_body.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"
#include "platform/cp1251.h"
#include "tests/support/run_command.h"

namespace kv::app {
namespace {

using engine::Variant;
using ::testing::HasSubstr;

class ScriptCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine_ = new engine::EngineScope();
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }

  // Resets, registers, compiles and runs; fails the test on a compile error.
  void run(std::string_view text) {
    host_.reset();
    host_.script().Lines.setText(text);
    ASSERT_TRUE(host_.script().Compile())
        << host_.script().ErrorMsg << " at " << host_.script().ErrorPos;
    host_.script().Execute();
  }
  // The message of the run-time error a script ends with.
  std::string runError(std::string_view text) {
    try {
      run(text);
    } catch (const engine::ScriptError& e) {
      return e.what();
    }
    return "(no error)";
  }
  Variant var(std::string_view name) {
    auto* item = host_.script().FindLocal(name);
    return item ? item->GetValue() : Variant::null();
  }

  static engine::EngineScope* engine_;
  ScriptHost host_;
};
engine::EngineScope* ScriptCalls::engine_ = nullptr;

TEST_F(ScriptCalls, ArgumentsArriveConverted) {
  // Untyped values reach the dispatcher as they are: the engine does not coerce them.
  run(R"(var a, b, c, d, e, f, g, n, x, y: Variant;
begin
  n := 123;
  x := 2.5;
  y := 2.7;
  a := alltrim(' a ');
  b := AllTrim(n);
  c := Get_WordFromString(',', 'a,b,c,d', x);
  d := Factorial(y);
  e := IntPower(2, y);
  f := Move_Text_in_String('ab', 7);
  g := kvStrToInt('  17 ', 0) + 1;
end.)");
  EXPECT_EQ(var("a").toString(), "a");
  EXPECT_EQ(var("b").toString(), "123");
  EXPECT_EQ(var("c").toString(), "b");
  EXPECT_EQ(var("d").toInt(), 2);
  EXPECT_EQ(var("e").toDouble(), 8.0);
  // The left-out NrMode takes its declared default 0: centred.
  EXPECT_EQ(var("f").toString(), "  ab   ");
  EXPECT_EQ(var("g").toInt(), 18);
}

TEST_F(ScriptCalls, ByReferenceArgumentsAreWrittenBack) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kv_script_calls_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "ro.txt").string();
  std::ofstream(file) << "x";
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  run(R"(var s, s2: string; A: Integer; ok: Boolean;
begin
  s := 'abcdef';
  DeleteStr(s, 2, 3);
  s2 := 'ab';
  InsertStr('X', s2, 1);
  A := 77;
  ok := GetFileAttr(')" +
      file + R"(', A);
end.)");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(var("s").toString(), "aef");
  EXPECT_EQ(var("s2").toString(), "Xab");
  EXPECT_TRUE(var("ok").toBool());
  EXPECT_EQ(var("A").toInt(), 1);
}

// The routines are called by position, from the tree and from the lowered form alike: in a
// loop (lowered at its first or second run, or never) each gives the same value, the same error
// and the same last reported place; by-reference arguments come back, left-out ones take their
// defaults.
TEST_F(ScriptCalls, LoopsCallTheRoutinesAlikeUnderEveryLowering) {
  struct Case {
    std::string_view name;
    std::string_view start;  // r before the loop
    std::string_view body;   // statements of a loop over i that leave their value in r
    std::string_view value;
    std::string_view error;
  };
  const Case cases[] = {
      {"numbers and number texts", "0",
       "r := r + kvRoundExtended(i / 8, 2) + kvStrToReal(IntToStr(i) + ',5', -1) + "
       "kvStrToReal('x' + IntToStr(i), -1) + kvStrToInt(IntToStr(i), 0)",
       "11.26", ""},
      {"by reference and defaults", "''",
       "t := 'abcdef'; DeleteStr(t, 2, i); InsertStr('-', t, 2); "
       "r := r + Append_Char_to_String(65 + i, t, 1) + Move_Text_in_String('xy', 4)",
       "a-cdef xy a-def xy a-ef xy ", ""},
      {"a library error", "0",
       "r := r + kvRoundExtended(kvStrToExtended('1e' + IntToStr(i * 200), 0), 0)", "",
       "'INF' is not a valid floating point value"},
      {"an argument that does not convert", "0",
       "if i = 2 then v := 'abc'; r := r + kvRoundExtended(v, 2)", "",
       "kvRoundExtended: argument 1: Invalid variant type conversion"},
  };
  for (const Case& c : cases) {
    const std::string text =
        "var i: Integer; r, v: Variant; t: string;\nbegin\n  r := " + std::string(c.start) +
        "; v := 1;\n  for i := 1 to 3 do\n  begin\n    " + std::string(c.body) + ";\n  end;\nend.";
    std::string firstPlace;
    for (const engine::Lowering lowering :
         {engine::Lowering::Never, engine::Lowering::SecondRun, engine::Lowering::FirstRun}) {
      const engine::Lowering saved = engine::CurrentLowering();
      engine::SetLowering(lowering);
      host_.reset();
      std::string place;
      host_.script().OnRunLine = [&place](engine::TfsScript&, std::string_view,
                                          std::string_view pos) { place = pos; };
      host_.script().Lines.setText(text);
      ASSERT_TRUE(host_.script().Compile()) << host_.script().ErrorMsg << "\n" << text;
      std::string error;
      try {
        host_.script().Execute();
      } catch (const engine::ScriptError& e) {
        error = e.what();
      }
      engine::SetLowering(saved);
      const int when = static_cast<int>(lowering);
      EXPECT_EQ(error, c.error) << c.name << " under " << when;
      if (c.error.empty()) {
        EXPECT_EQ(var("r").toString(), c.value) << c.name << " under " << when;
      }
      if (lowering == engine::Lowering::Never) firstPlace = place;
      EXPECT_EQ(place, firstPlace) << c.name << " under " << when;
    }
  }
}

TEST_F(ScriptCalls, ConstantsAndIntrospectionSeeTheRegistration) {
  host_.context().currentScriptFile = "/home/u/calc.pas";
  run(R"(var a, b, c, d, e: Variant;
begin
  a := mbYesNoCancel + goEditing + fsUnderline;
  b := fs_GetIndex('MessageDlg');
  c := fs_GetName(b);
  d := Kvoran_ScriptDirName + '|' + Kvoran_ScriptFileNameShort;
  e := Odd(3);
end.)");
  EXPECT_EQ(var("a").toInt(), 400 + 1024 + 4);
  EXPECT_EQ(var("b").toInt(), 0);
  EXPECT_EQ(var("c").toString(), "MessageDlg");
  EXPECT_EQ(var("d").toString(), "/home/u/|calc.pas");
  EXPECT_TRUE(var("e").toBool());
}

TEST_F(ScriptCalls, ExpressionsMixTheStandardLibraryAndTheCalculatorsFunctions) {
  host_.reset();
  const Variant sample = host_.script().Evaluate("10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))");
  ASSERT_TRUE(sample.isFloat()) << sample.toString();
  EXPECT_NEAR(sample.toDouble(), 10 * std::sin(0.01) * (std::log(12.2 / 3 + 0.5) - std::sqrt(2)),
              1e-15);
  host_.reset();
  EXPECT_DOUBLE_EQ(host_.script().Evaluate("Log10(1000) + sqrt(4) * Sign(-3)").toDouble(), 1.0);
  host_.reset();
  EXPECT_DOUBLE_EQ(host_.script().Evaluate("um_Volume(2, 1) / Power(10, 6)").toDouble(), 2.0);
}

// A result declared Cardinal reaches the script as the Integer with the same 32 bits, so the
// script's own integer routines take it.
TEST_F(ScriptCalls, CardinalResultsAreSignedIntegers) {
  struct Case {
    const char* call;
    const char* text;  // IntToStr of the result
  };
  const Case cases[] = {
      {"IntAnother_to_10('FFFFFFFF', 16)", "-1"},
      {"IntAnother_to_10('80000000', 16)", "-2147483648"},
      {"IntAnother_to_10('7FFFFFFF', 16)", "2147483647"},
      {"kvStrToCardinal('4294967295', 0)", "-1"},
      {"kvStrToCardinal('x', $FFFFFFFF)", "-1"},
      {"kvStrToCardinal('2147483648', 0)", "-2147483648"},
      {"RomanToDec('MCMXCIV')", "1994"},
      {"Factorial(12)", "479001600"},
  };
  for (const Case& c : cases) {
    run(std::string("var s: String; begin s := IntToStr(") + c.call + "); end.");
    EXPECT_EQ(var("s").toString(), c.text) << c.call;
  }
  // Factorial's product leaves the Integer range as a float, as its own rule says.
  run("var v: Variant; begin v := Factorial(13); end.");
  EXPECT_DOUBLE_EQ(var("v").toDouble(), 6227020800.0);
}

// Every routine of the table whose result is Cardinal is one the test above or its own issue
// covers: a new one shows here.
TEST(FunctionTable, CardinalResultsAreKnown) {
  std::vector<std::string> names;
  for (const ScriptFunctionEntry& f : scriptFunctions()) {
    std::string text = cp1251::upperAscii(f.prototype);
    std::erase(text, ' ');
    if (text.ends_with(":CARDINAL;")) names.emplace_back(f.name);
  }
  EXPECT_THAT(names,
              ::testing::ElementsAre("kvStrToCardinal", "IntAnother_to_10", "RomanToDec",
                                     "Factorial", "FindAndShow_1Cv7", "SYS_Get_hWND_Window"));
}

TEST_F(ScriptCalls, FailuresEndTheScriptWithAClearRunTimeError) {
  EXPECT_THAT(runError("var v: Variant; begin v := 'x'; Get_WordFromString(',', 'a', v); end."),
              HasSubstr("Get_WordFromString: argument 3: Invalid variant type conversion"));
  EXPECT_THAT(runError("var v: Variant; begin v := 1; RegExpr_Exec(v, 'a'); end."),
              HasSubstr("RegExpr_Exec: argument 1"));
  EXPECT_EQ(runError("begin Log10(0); end."), "Floating point division by zero");
  EXPECT_EQ(runError("begin RomanToDec('XQ'); end."), "Invalid character: Q");
  // Defaults fill the rest: it compiles with only its two required arguments, and with no
  // column names and no file it builds nothing and connects to nothing.
  EXPECT_EQ(runError("begin JetOLEDB40_Create_to_Excel('/nonexistent/a.xls', ''); end."),
            "(no error)");
}

// A member of a database class called on nil is the nil-object error, as on every other class;
// an object of another class stays the invalid-cast error.
TEST_F(ScriptCalls, DatabaseClassMembersOnNilRaiseTheNilObjectError) {
  struct Case {
    const char* type;
    const char* statement;
  };
  static constexpr Case kCases[] = {
      {"TDataSet", "o.Open"},
      {"TDataSet", "o.Name := 'q'"},
      {"TDataSet", "v := o.Active"},
      {"TDataSet", "v := o.RecordCount"},
      {"TDataSet", "v := o.EOF"},
      {"TDataSet", "v := o.FieldByName('a')"},
      {"TDataSet", "v := o.Fields(0)"},
      {"TQuery", "o.SQL.Add('select 1')"},
      {"TQuery", "o.ParamCheck := False"},
      {"TQuery", "o.ExecSQL"},
      {"TQuery", "o.First"},
      {"TTable", "o.TableName := 't'"},
      {"TTable", "v := o.Filtered"},
      {"TField", "v := o.AsString"},
      {"TField", "o.Size := 3"},
      {"TField", "v := o.DataType"},
      {"TField", "v := o.IsNull"},
      {"TStringField", "v := o.FieldName"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(
        runError(std::string("var o: ") + c.type + "; v: Variant; begin " + c.statement + "; end."),
        "Object reference is nil")
        << c.type << ": " << c.statement;
  EXPECT_EQ(runError("var o: TQuery; begin o := TQuery(TStringList.Create); o.Open; end."),
            "Invalid class typecast");
}

// The command-line runner, as a user runs it.
std::string runScriptrun(const std::string& args, int& exitCode) {
  const kv::test::CommandResult r =
      kv::test::runCommand(std::string(KVORAN_SCRIPTRUN) + " " + args + " 2>&1");
  exitCode = r.exitCode;
  return r.out;
}

TEST(ScriptrunApp, RunsScriptsThatCallTheCalculatorsFunctions) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("kv_scriptrun_app_" + std::to_string(::getpid()) + ".pas");
  std::ofstream(file) << "var s, w: string; n: Integer;\n"
                         "begin\n"
                         "  s := 'abcdef'; DeleteStr(s, 2, 3);\n"
                         "  w := Get_WordFromString(',', 'x, y ,z', 2);\n"
                         "  n := Get_CountWordInString(',', 'x, y ,z');\n"
                         "end.\n";
  int rc = -1;
  const std::string out = runScriptrun("--app --var s --var w --var n " + file.string(), rc);
  std::filesystem::remove(file);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "s=aef\nw=y\nn=3\n");

  EXPECT_EQ(runScriptrun("--app --eval \"Factorial(5)\"", rc), "120\n");
  EXPECT_EQ(runScriptrun("--app --eval \"Kvoran_Version\"", rc), "1.58  (19.05.2009)\n");
  // Without --app the calculator's names are unknown.
  EXPECT_THAT(runScriptrun("--eval \"Factorial(5)\"", rc), HasSubstr("Factorial"));
  // No Rose server runs here: the routine's error ends the evaluation.
  EXPECT_EQ(runScriptrun("--app --eval \"RRose_Open(true, 'x')\"", rc),
            "exception: Invalid class string\n");
  EXPECT_EQ(rc, 2);
}

}  // namespace
}  // namespace kv::app
