// Scripts driving Rational Rose through the calculator's functions, against the fixture-backed
// stand-in; and the same script on a machine where nothing serves Rose.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/runtime/values/errors.h"
#include "tests/app/dispatch/script_run_fixture.h"
#include "tests/library/bridges/rose_standin.h"
#include "tests/support/onec_standin.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using engine::Variant;
using kv::testing::CallLog;
using kv::testing::logOf;
using kv::testing::RoseStandIn;
using kv::testing::W;

class RoseCalls : public test::ScriptRunSuite {
 protected:
  void SetUp() override {
    // The model has c2 nested under c1, so c1's GetAllClasses below yields k1 and k2 but not k3.
    model_ = dir_.file(
        "shop.mdl",
        RoseStandIn::fixture({"category c1 - 1 Торговля", "category c2 c1 0 Склады",
                              "class k1 c1 Заказ", "class k2 c2 Склад", "class k3 - Прочее"}));
  }

  lib::test::TempDir dir_;
  std::string model_;
  std::optional<RoseStandIn> rose_{std::in_place};
  ScriptHost& host() override { return host_; }
  ScriptHost host_;
};

// The path comes wrapped in a tab, blanks and CR LF, and the category id in a space and a tab. The
// calls still find the model and c1, which shows the dispatcher trims both texts before Rose sees
// them.
TEST_F(RoseCalls, AScriptOpensAModelAndWalksTheClassesOfACategory) {
  EXPECT_EQ(run("var r, cls, c: Variant; i, n: Integer; names: String; ro: Boolean;\n"
                "begin\n"
                "  r := RRose_Open(False, #9'  " +
                model_ +
                "  '#13#10, True);\n"
                "  cls := RRose_Classes_List_Get(r, ' c1'#9);\n"
                "  n := cls.Count;\n"
                "  for i := 1 to n do begin\n"
                "    c := cls.GetAt(i);\n"
                "    names := names + c.Name + ';';\n"
                "  end;\n"
                "  ro := RRose_Model_Set_ReadOnly(r);\n"
                "  RRose_Close(r);\n"
                "end."),
            "");
  // Two classes, because k2 of the nested c2 counts among c1's classes.
  EXPECT_EQ(var("n").toInt(), 2);
  EXPECT_EQ(var("names").str(), W("Заказ;Склад;"));
  EXPECT_TRUE(var("ro").toBool());
  EXPECT_TRUE(var("r").isDispatch());  // the variable keeps its value after the close
  // RRose_Close ends the application: the log ends with UnLoad, Visible and Exit.
  EXPECT_TRUE(rose_->app().gone);
  // The script's own member calls read with flags 3 (a method or a property read).
  EXPECT_EQ(*rose_->log,
            logOf({"Rose.OpenRoseModel 1 (8&,11)", "Model.Modifiable 1 (11)", "Rose.Visible 4 (11)",
                   "Rose.CurrentModel 1 ()", "Model.FindItemWithID 1 (8&)",
                   "Cat[c1].GetAllClasses 1 ()", "Classes.Count 3 ()", "Classes.GetAt 1 (3)",
                   "Class[k1].Name 3 ()", "Classes.GetAt 1 (3)", "Class[k2].Name 3 ()",
                   "Rose.CurrentModel 1 ()", "Model.Modifiable 1 (11)", "Rose.CurrentModel 1 ()",
                   "Model.UnLoad 1 ()", "Rose.Visible 4 (11)", "Rose.Exit 1 ()"}));
}

// The first load names a missing file with a leading blank. It yields Empty rather than a run-time
// error, so the script goes on to the real load.
TEST_F(RoseCalls, PackagesAndLoadsThroughTheDispatcher) {
  EXPECT_EQ(run("var r, m, p, none: Variant; n, k: Integer;\n"
                "begin\n"
                "  r := RRose_Open;\n"
                "  none := RRose_Model_Load(r, ' " +
                dir_ / "missing.mdl" +
                "');\n"
                "  m := RRose_Model_Load(r, '" +
                model_ +
                "', False);\n"
                "  p := RRose_Packages_List_Get(r);\n"
                "  n := p.Count;\n"
                "  k := RRose_Categories_List_Get(r, '').Count;\n"
                "end."),
            "");
  EXPECT_TRUE(var("none").isEmpty());
  EXPECT_TRUE(var("m").isDispatch());
  EXPECT_EQ(var("n").toInt(), 1);  // the nested category alone
  EXPECT_EQ(var("k").toInt(), 2);  // the model's own list keeps both
  // After an Open with no arguments and a Load with False, the application stays visible and the
  // model modifiable.
  EXPECT_TRUE(rose_->app().visible);
  EXPECT_TRUE(rose_->app().modifiable);
}

TEST_F(RoseCalls, CloseIsAProcedureThatAnswersZero) {
  Variant params[] = {Variant()};
  EXPECT_EQ(host_.dispatcher().call("RROSE_CLOSE", params).toInt(), 0);
  EXPECT_TRUE(params[0].isEmpty());
  EXPECT_EQ(*rose_->log, CallLog{});
}

// The second close on the closed handle raises an error that the script's try/except catches.
// RRose_Model_Get then raises outside any handler, so run returns that message.
TEST_F(RoseCalls, RoseErrorsReachTheScript) {
  EXPECT_EQ(run("var r: Variant; s: String;\n"
                "begin\n"
                "  r := RRose_Open(False);\n"
                "  RRose_Close(r);\n"
                "  try RRose_Close(r); except s := 'caught'; end;\n"
                "  RRose_Model_Get(r);\n"
                "end."),
            "OLE error 800706BE: CurrentModel");
  EXPECT_EQ(var("s").str(), "caught");
}

TEST_F(RoseCalls, WithoutRoseOpenIsAnInvalidClassString) {
  rose_.reset();
  EXPECT_EQ(run("var r: Variant;\nbegin r := RRose_Open(True, '', True); end."),
            engine::msg::kInvalidClassString);
}

}  // namespace
}  // namespace kv::app
