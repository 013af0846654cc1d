// Scripts calling the numeric methods, the variant helpers and the control makers: what the
// script's variables receive, where that differs from the library's own results.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/runtime/values/errors.h"
#include "platform/handle_table.h"
#include "platform/random.h"
#include "tests/app/dispatch/script_run_fixture.h"

namespace kv::app {
namespace {

using engine::Variant;

// Fixture for running a script and then reading its variables through var(); each test gets its
// own host_ as the suite's host.
class NumericVariantCalls : public test::ScriptRunSuite {
 protected:
  // Runs a script that must compile and run through; a run-time error leaves the test.
  void run(std::string_view text) { ASSERT_EQ(ScriptRunSuite::run(text), ""); }
  // The run-time error of the script, "(no error)" when it runs through.
  std::string runError(std::string_view text) {
    // The base run gives an empty string when the script runs through and the error text
    // otherwise, so an empty result is mapped to a visible marker.
    const std::string error = ScriptRunSuite::run(text);
    return error.empty() ? "(no error)" : error;
  }
  double num(std::string_view name) { return var(name).toDouble(); }

  ScriptHost& host() override { return host_; }
  ScriptHost host_;
};

TEST_F(NumericVariantCalls, FitsWriteTheirCoefficientsBack) {
  // The first list has a header line and uses ';', '|' and '=' between x and y; its points (1,3),
  // (2,5), (3,7) lie on y = 2x + 1. The second list, (0,0) to (3,9), lies exactly on y = x².
  run(R"(var l: TStringList; ok1, ok2, ok3, ok4: Boolean; a, b, c, a2, b2, c2: Variant;
begin
  l := TStringList.Create;
  l.Add('* x; y'); l.Add('1;3'); l.Add('2|5'); l.Add('3=7');
  a := 9; b := 9;
  ok1 := Regress_Line(l, a, b);
  a2 := 9; b2 := 9; c2 := 9;
  ok2 := Regress_Square(l, a2, b2, c2);
  l.Clear; l.Add('0 0'); l.Add('1 1'); l.Add('2 4'); l.Add('3 9');
  ok3 := Regress_Square(l, a2, b2, c2);
  c := 9;
  ok4 := Regress_Line(nil, c, c);
  l.Free;
end.)");
  EXPECT_TRUE(var("ok1").toBool());
  // The slope 2 lands in a and the intercept 1 in b.
  EXPECT_DOUBLE_EQ(num("a"), 2);
  EXPECT_DOUBLE_EQ(num("b"), 1);
  EXPECT_TRUE(var("ok3").toBool());
  // The fit is exact, so the tolerance only absorbs rounding.
  EXPECT_NEAR(num("a2"), 1, 1e-12);
  EXPECT_NEAR(num("b2"), 0, 1e-12);
  EXPECT_NEAR(num("c2"), 0, 1e-12);
  EXPECT_FALSE(var("ok4").toBool());
  // c was 9 before the call, so 0 shows the variable is overwritten on failure.
  EXPECT_EQ(num("c"), 0) << "written 0 on false";
}

TEST_F(NumericVariantCalls, ConvolutionResultIsZeroUnlessComputed) {
  // s holds 10, 20, 30 and k holds 1, 2, 3. The 7 is the default value, and the last call leaves
  // it out.
  run(R"(var s, k, o: TStringList; ok1, ok2, ok3: Boolean; r1, r2, r3, p1, p3: Variant; n: Integer;
begin
  p1 := 1.9; p3 := -0.5;
  s := TStringList.Create; k := TStringList.Create; o := TStringList.Create;
  s.Add('10'); s.Add('20'); s.Add('30');
  k.Add('1'); k.Add('2'); k.Add('3');
  r1 := 5; r2 := 5; r3 := 5;
  ok1 := Get_Value_with_Convolution(p1, r1, s, k, 7);
  ok2 := Get_Value_with_Convolution(0, r2, s, k, 7);
  ok3 := Get_Value_with_Convolution(p3, r3, s, k);
  k.Clear; k.Add('2');
  n := Treat_Signal_with_Convolution(s, k, o, 0);
  s.Text := o.Text;
  s.Free; k.Free; o.Free;
end.)");
  EXPECT_TRUE(var("ok1").toBool()) << "NumPoint truncated to 1";
  // At point 1 the kernel is taken in reverse: 10·3 + 20·2 + 30·1 = 100.
  EXPECT_EQ(num("r1"), 100);
  EXPECT_FALSE(var("ok2").toBool());
  EXPECT_EQ(num("r2"), 0) << "0, not DefY";
  EXPECT_FALSE(var("ok3").toBool());
  EXPECT_EQ(num("r3"), 0);
  // With a one-element kernel, all three input values give an output value.
  EXPECT_EQ(var("n").toInt(), 3);
}

TEST_F(NumericVariantCalls, NumericFaultsReachTheScript) {
  struct Case {
    const char* text;
    std::string_view error;
  };
  // Each script must stop with exactly the engine's message for that fault.
  const Case cases[] = {
      {"begin RandomGamma(3, 0); end.", engine::msg::kZeroDivide},
      {"begin RandomPascal(2, 1); end.", engine::msg::kZeroDivide},
      {"begin RandomPascal(0, 1); end.", engine::msg::kInvalidOp},
      {"begin RandomGipgeo(1, 3, 0.5); end.", engine::msg::kZeroDivide},
      {"begin Interpol_Line(0, 0, 0.001, 1e300, 1e300); end.", engine::msg::kOverflow},
  };
  for (const Case& c : cases) EXPECT_EQ(runError(c.text), std::string(c.error)) << c.text;
}

TEST_F(NumericVariantCalls, RoundingComparisonAndDraws) {
  // Resetting the seed to the value used for the reference draw lets the script's first draw
  // reproduce first.
  RandSeed() = 777;
  const double first = NextRandom();
  RandSeed() = 777;
  run(R"(var r, c1, c2, e, b: Variant;
begin
  e := RandomExponent(1);
  r := kvRoundExtended(2.345, -2);
  c1 := kvCompareTwoExtended(1.234, 1.2341, 3);
  c2 := kvCompareTwoExtended_Ext(1, 1.05, -0.01);
  b := RandomBinom(2.5, 1);
end.)");
  // Rounding to -2 keeps two decimals: 2.345 becomes 2.35.
  EXPECT_DOUBLE_EQ(num("r"), 2.35);
  // At three digits, 1.234 and 1.2341 compare equal.
  EXPECT_EQ(var("c1").toInt(), 0);
  EXPECT_EQ(var("c2").toInt(), -1);
  // RandomExponent is the script's first draw, so it must consume first; an exponential draw of
  // rate 1 is -ln(u).
  EXPECT_DOUBLE_EQ(num("e"), -std::log(first)) << "the one generator of Random";
  // With probability 1 every trial succeeds, and the 2.5 counts as 2.
  EXPECT_EQ(num("b"), 2);
}

TEST_F(NumericVariantCalls, VariantHelpers) {
  // a spans rows 1..5 and columns 1..3. b has a single row, 0..0, and columns 0..4.
  run(R"(var v, a, b, one: Variant; r1, c1, r2, c2, r3, c3: Integer; ok1, ok2, ok3: Boolean;
begin
  v := 'x';
  UnAssignedVariant(v);
  a := VarArrayCreate([1, 5, 1, 3], varVariant);
  b := VarArrayCreate([0, 0, 0, 4], varVariant);
  r1 := 9; c1 := 9; r2 := 9; c2 := 9; r3 := 9; c3 := 9;
  ok1 := Get_Size_ArrayVariant(a, r1, c1);
  ok2 := Get_Size_ArrayVariant(b, r2, c2);
  ok3 := Get_Size_ArrayVariant(12, r3, c3);
end.)");
  EXPECT_TRUE(var("v").isEmpty());
  EXPECT_TRUE(var("ok1").toBool());
  EXPECT_EQ(var("r1").toInt(), 5);
  EXPECT_EQ(var("c1").toInt(), 3);
  EXPECT_FALSE(var("ok2").toBool());
  // These were 9 before the call, so 0 shows the by-reference results are zeroed on false.
  EXPECT_EQ(var("r2").toInt(), 0);
  EXPECT_EQ(var("c2").toInt(), 0) << "the library's 4 is not written back on false";
  EXPECT_FALSE(var("ok3").toBool());
  EXPECT_EQ(var("r3").toInt(), 0);
  EXPECT_EQ(var("c3").toInt(), 0);
  // A one-dimensional array has no second bound to read, and the engine reports the bounds error.
  EXPECT_EQ(runError(R"(var r, c: Integer;
begin Get_Size_ArrayVariant(VarArrayCreate([0, 3], varVariant), r, c); end.)"),
            std::string(engine::msg::kVarArrayBounds));
}

// Without a screen the controls are models: scripts build them, fill them and free them.
TEST_F(NumericVariantCalls, ControlsWithoutAScreen) {
  // g2 has no owner and is used on its own. g and r belong to f and go away with it.
  run(R"(var f: TForm; g: TStringGrid; r: TRadioGroup; g2: TStringGrid;
  x, cells, idx, cols, left, n, after: Variant;
begin
  g2 := fs_Create_StringGrid(nil, nil);
  g2.ColCount := 3; g2.RowCount := 2;
  g2.Cells[2, 1] := 'loose';
  x := StringGrid_Cells_Get(g2, 2, 1, False);
  StringGrid_Clear(g2);

  f := TForm.Create(nil);
  f.Caption := 'Form';
  g := fs_Create_StringGrid(f, f);
  g.ColCount := 4;
  g.Cells[3, 2] := 'c';
  cells := g.Cells[3, 2] + IntToStr(g.ColCount);
  g.Left := 12;
  left := g.Left;
  r := fs_Create_RadioGroup(f, f);
  r.Items.Add('one'); r.Items.Add('two');
  r.ItemIndex := 1;
  r.Columns := 2;
  idx := r.ItemIndex;
  cols := r.Columns;
  n := f.ShowModal;
  f.Free;
  after := StringGrid_Cells_Get(g, 3, 2, False);
end.)");
  EXPECT_EQ(var("x").toString(), "loose");
  // The text "c" followed by the column count 4.
  EXPECT_EQ(var("cells").toString(), "c4");
  EXPECT_EQ(var("left").toInt(), 12);
  EXPECT_EQ(var("idx").toInt(), 1);
  EXPECT_EQ(var("cols").toInt(), 2);
  EXPECT_EQ(var("n").toInt(), 2) << "mrCancel at once without a screen";
  EXPECT_EQ(var("after").toString(), "") << "the form freed its grid; the id is nil";
  // After the owner frees the grid, any use of g through the script fails with an invalid
  // reference.
  EXPECT_TRUE(runError(R"(var f: TForm; g: TStringGrid;
begin f := TForm.Create(nil); g := fs_Create_StringGrid(f, f); f.Free; g.ColCount := 2; end.)")
                  .starts_with("Invalid object reference ("))
      << "a control freed by its owner is gone for the script";
}

}  // namespace
}  // namespace kv::app
