// The Rational Rose bridge against the fixture-backed stand-in: every routine's whole
// conversation with Rose, the packages walk, and what Rose's odd answers and errors do.
#include "library/bridges/rose.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "platform/cp1251.h"
#include "tests/library/bridges/rose_standin.h"
#include "tests/support/onec_standin.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using engine::Variant;
using kv::testing::CallLog;
using kv::testing::errorOf;
using kv::testing::logOf;
using kv::testing::RoseAppState;
using kv::testing::RoseStandIn;
using kv::testing::W;

// Calls the member as a method through the engine's dispatch path, so the call is logged like any
// bridge call.
Variant callOf(const Variant& object, std::string_view member, std::span<Variant> args = {}) {
  return engine::CallMember(object, member, engine::kDispatchMethod, args);
}

// A result as a test reads it: "empty", "true", "Rose" (the application), "Model <name>",
// or a collection as the names of its items, "[A,B]".
std::string describe(const Variant& v) {
  // Checks run from the plainest kind up; an empty Variant would otherwise reach toString.
  if (v.isEmpty()) return "empty";
  if (v.isBoolean()) return v.toBool() ? "true" : "false";
  // Any value that is no object is shown as its own text.
  if (!v.isDispatch()) return v.toString();
  engine::DispId id = 0;
  if (v.dispatch()->lookup("OpenModel", id) == engine::kOleOk) return "Rose";
  if (v.dispatch()->lookup("FindItemWithID", id) == engine::kOleOk)
    return "Model " + cp1251::toUtf8(callOf(v, "Name").toString());
  // Any other object is taken as a collection: its items are fetched from 1 to Count and their
  // CP1251 names turned to UTF-8, so an empty one gives "[]".
  std::string out = "[";
  const int n = callOf(v, "Count").toInt();
  for (int i = 1; i <= n; ++i) {
    Variant at[] = {Variant(i)};
    out += (i > 1 ? "," : "") + cp1251::toUtf8(callOf(callOf(v, "GetAt", at), "Name").toString());
  }
  return out + "]";
}

std::string stateOf(const RoseAppState& s) {
  // Gives texts such as "hidden", "hidden, gone" or "visible, shop read-only"; the model part
  // appears only while a model is current.
  std::string out = s.visible ? "visible" : "hidden";
  if (s.gone) out += ", gone";
  if (s.hasModel)
    out += ", " + cp1251::toUtf8(s.modelName) + (s.modifiable ? " modifiable" : " read-only");
  return out;
}

// A shop: two top-level categories, one nested under the first, a class in each.
std::string shopFixture() {
  // c2 lies under c1 and is not top-level, while c1 and c3 are; the doubled blanks on the c3 line,
  // the blank line and the '#' line test how lines are split and skipped. Class k2 belongs to c2,
  // so it also counts under c1.
  return RoseStandIn::fixture({
      "# the shop's logical view",
      "category c1 - 1 Торговля",
      "category c2 c1 0 Склады",
      "category c3 -  1  Учет",
      "",
      "class k1 c1 Заказ",
      "class k2 c2 Склад",
      "class k3 c3 Счет",
  });
}

// rose_ is declared last, so it registers the prog id after the temp folder exists and is
// destroyed first, unregistering it.
class RoseBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // missing_ names a file in the temp folder that is never created.
    shop_ = dir_.file("shop.mdl", shopFixture());
    missing_ = dir_ / "x.mdl";
  }

  enum class Start { Bare, ReadOnly, Modifiable };
  // A hidden application, with the shop opened as asked, and the log of its making cleared.
  Variant started(Start start) {
    // Bare passes an empty file name so no model opens; otherwise the shop opens, read-only for
    // ReadOnly and modifiable for Modifiable.
    const Variant app =
        RRose_Open(false, start == Start::Bare ? "" : shop_, start == Start::ReadOnly);
    // Clearing the log here leaves each case to compare only the calls of the routine under test.
    rose_.log->clear();
    return app;
  }
  CallLog& log() { return *rose_.log; }

  test::TempDir dir_;
  std::string shop_, missing_;
  RoseStandIn rose_;
};

// ---- every routine's conversation

struct Paths {
  const std::string& shop;
  const std::string& missing;
  const std::string& folder;
};

struct ConversationCase {
  const char* name;
  // A plain int, since ConversationCase sits outside the fixture and cannot name its protected
  // Start; the loop casts it back.
  int start;  // RoseBridge::Start
  std::function<Variant(const Variant& app, const Paths& p)> call;
  // Compared whole and in order against the log after the call.
  std::initializer_list<std::string_view> log;
  std::string result;
  std::string state;  // of the last application made, after the call
};

TEST_F(RoseBridge, EveryRoutineCallsExactlyItsMembers) {
  // These match Start's enumerators in order: Bare, ReadOnly, Modifiable.
  constexpr int kBare = 0, kReadOnly = 1, kModifiable = 2;
  // A real folder whose name ends in .mdl; the expected log for it shows no open call.
  const std::string folder = dir_.subdir("models.mdl");
  const ConversationCase cases[] = {
      {"OpenHiddenWithoutAFile",
       kBare,
       [](const Variant&, const Paths&) { return RRose_Open(false, "", true); },
       {"Rose.Visible 4 (11)"},
       "Rose",
       "hidden"},
      {"OpenWithAMissingFileGivesTheVisibleApplication",
       kBare,
       [](const Variant&, const Paths& p) { return RRose_Open(true, p.missing, true); },
       {"Rose.Visible 4 (11)"},
       "Rose",
       "visible"},
      {"OpenWithAFolderOpensNothing",
       kBare,
       [](const Variant&, const Paths& p) { return RRose_Open(true, p.folder, true); },
       {"Rose.Visible 4 (11)"},
       "Rose",
       "visible"},
      {"OpenReadOnly",
       kBare,
       [](const Variant&, const Paths& p) {
         // Blanks and line breaks around the path are expected to be trimmed by the bridge, as the
         // model still opens and is named "shop".
         return RRose_Open(true, " " + p.shop + "\t\r\n", true);
       },
       {"Rose.OpenRoseModel 1 (8&,11)", "Model.Modifiable 1 (11)", "Rose.Visible 4 (11)"},
       "Rose",
       "visible, shop read-only"},
      {"OpenModifiable",
       kBare,
       [](const Variant&, const Paths& p) { return RRose_Open(false, p.shop, false); },
       {"Rose.OpenRoseModel 1 (8&,11)", "Model.Modifiable 1 (11)", "Rose.Visible 4 (11)"},
       "Rose",
       "hidden, shop modifiable"},
      {"LoadReadOnly",
       kBare,
       [](const Variant& app, const Paths& p) { return RRose_Model_Load(app, p.shop, true); },
       {"Rose.OpenModel 1 (8&)", "Model.Modifiable 1 (11)"},
       "Model shop",
       "hidden, shop read-only"},
      {"LoadModifiable",
       kReadOnly,
       [](const Variant& app, const Paths& p) { return RRose_Model_Load(app, p.shop, false); },
       {"Rose.OpenModel 1 (8&)", "Model.Modifiable 1 (11)"},
       "Model shop",
       "hidden, shop modifiable"},
      {"LoadAMissingFile",
       kReadOnly,
       [](const Variant& app, const Paths& p) { return RRose_Model_Load(app, p.missing, false); },
       {},
       "empty",
       "hidden, shop read-only"},
      {"LoadWithoutAName",
       kBare,
       [](const Variant& app, const Paths&) { return RRose_Model_Load(app, "  ", false); },
       {},
       "empty",
       "hidden"},
      {"ModelGet",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Model_Get(app); },
       {"Rose.CurrentModel 1 ()"},
       "Model shop",
       "hidden, shop read-only"},
      {"ModelGetWithoutAModel",
       kBare,
       [](const Variant& app, const Paths&) { return RRose_Model_Get(app); },
       {"Rose.CurrentModel 1 ()"},
       "empty",
       "hidden"},
      {"SetReadOnly",
       kModifiable,
       [](const Variant& app, const Paths&) { return Variant(RRose_Model_Set_ReadOnly(app)); },
       {"Rose.CurrentModel 1 ()", "Model.Modifiable 1 (11)"},
       "true",
       "hidden, shop read-only"},
      {"SetReadOnlyWithoutAModel",
       kBare,
       [](const Variant& app, const Paths&) { return Variant(RRose_Model_Set_ReadOnly(app)); },
       {"Rose.CurrentModel 1 ()"},
       "false",
       "hidden"},
      {"ResetReadOnly",
       kReadOnly,
       [](const Variant& app, const Paths&) { return Variant(RRose_Model_Reset_ReadOnly(app)); },
       {"Rose.CurrentModel 1 ()", "Model.Modifiable 1 (11)"},
       "true",
       "hidden, shop modifiable"},
      {"ResetReadOnlyWithoutAModel",
       kBare,
       [](const Variant& app, const Paths&) { return Variant(RRose_Model_Reset_ReadOnly(app)); },
       {"Rose.CurrentModel 1 ()"},
       "false",
       "hidden"},
      {"ClassesOfTheModel",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Classes_List_Get(app, " \t"); },
       {"Rose.CurrentModel 1 ()", "Model.GetAllClasses 1 ()"},
       "[Заказ,Склад,Счет]",
       "hidden, shop read-only"},
      {"ClassesOfACategoryAndTheCategoriesBelowIt",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Classes_List_Get(app, " c1\n"); },
       {"Rose.CurrentModel 1 ()", "Model.FindItemWithID 1 (8&)", "Cat[c1].GetAllClasses 1 ()"},
       "[Заказ,Склад]",
       "hidden, shop read-only"},
      {"ClassesOfAnUnknownCategory",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Classes_List_Get(app, "c9"); },
       {"Rose.CurrentModel 1 ()", "Model.FindItemWithID 1 (8&)"},
       "empty",
       "hidden, shop read-only"},
      {"ClassesWithoutAModel",
       kBare,
       [](const Variant& app, const Paths&) { return RRose_Classes_List_Get(app, ""); },
       {"Rose.CurrentModel 1 ()"},
       "empty",
       "hidden"},
      {"CategoriesOfTheModel",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Categories_List_Get(app, ""); },
       {"Rose.CurrentModel 1 ()", "Model.GetAllCategories 1 ()"},
       "[Торговля,Склады,Учет]",
       "hidden, shop read-only"},
      {"CategoriesOfACategory",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Categories_List_Get(app, "c1"); },
       {"Rose.CurrentModel 1 ()", "Model.FindItemWithID 1 (8&)", "Cat[c1].GetAllCategories 1 ()"},
       "[Склады]",
       "hidden, shop read-only"},
      {"CategoriesOfAnUnknownCategory",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Categories_List_Get(app, "C1"); },
       {"Rose.CurrentModel 1 ()", "Model.FindItemWithID 1 (8&)"},
       "empty",
       "hidden, shop read-only"},
      {"PackagesOfACategoryWithNoTopLevelOnes",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Packages_List_Get(app, "c1"); },
       {"Rose.CurrentModel 1 ()", "Model.FindItemWithID 1 (8&)", "Cat[c1].GetAllCategories 1 ()",
        "Categories.Count 1 ()", "Categories.GetAt 1 (3&)", "Cat[c2].TopLevel 1 ()",
        "Categories.Count 1 ()"},
       "[Склады]",
       "hidden, shop read-only"},
      {"PackagesOfAnUnknownCategory",
       kReadOnly,
       [](const Variant& app, const Paths&) { return RRose_Packages_List_Get(app, "c9"); },
       {"Rose.CurrentModel 1 ()", "Model.FindItemWithID 1 (8&)"},
       "empty",
       "hidden, shop read-only"},
      {"CloseWithAModel",
       kReadOnly,
       [](const Variant& app, const Paths&) {
         // RRose_Close returns nothing, so the case hands back the handle it closed.
         RRose_Close(app);
         return app;
       },
       {"Rose.CurrentModel 1 ()", "Model.UnLoad 1 ()", "Rose.Visible 4 (11)", "Rose.Exit 1 ()"},
       "Rose",
       "hidden, gone"},
      {"CloseWithoutAModel",
       kBare,
       [](const Variant& app, const Paths&) {
         RRose_Close(app);
         return app;
       },
       {"Rose.CurrentModel 1 ()", "Rose.Visible 4 (11)", "Rose.Exit 1 ()"},
       "Rose",
       "hidden, gone"},
  };
  // Bound once for all cases; the strings outlive the loop.
  const Paths paths{shop_, missing_, folder};
  for (const ConversationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts its own application; for the Open cases, rose_.app() then reports the one
    // the call itself started.
    const Variant app = started(static_cast<Start>(c.start));
    const Variant result = c.call(app, paths);
    EXPECT_EQ(log(), logOf(c.log));
    const std::string state = stateOf(rose_.app());  // before describe: it calls the app
    // A gone app would answer each describe call with kRoseGone, so only the handle's identity is
    // checked.
    if (rose_.app().gone) {
      EXPECT_EQ(result.dispatch(), app.dispatch());  // the handle keeps its value
    } else {
      EXPECT_EQ(describe(result), c.result);
    }
    EXPECT_EQ(state, c.state);
  }
}

// An empty handle counts as unlinked: every routine returns its neutral result without calling a
// member or starting an application.
TEST_F(RoseBridge, UnlinkedHandlesCallNothing) {
  const Variant none;
  RRose_Close(none);
  EXPECT_TRUE(RRose_Model_Get(none).isEmpty());
  EXPECT_TRUE(RRose_Model_Load(none, shop_, true).isEmpty());
  EXPECT_FALSE(RRose_Model_Set_ReadOnly(none));
  EXPECT_FALSE(RRose_Model_Reset_ReadOnly(none));
  EXPECT_TRUE(RRose_Classes_List_Get(none, "").isEmpty());
  EXPECT_TRUE(RRose_Categories_List_Get(none, "c1").isEmpty());
  EXPECT_TRUE(RRose_Packages_List_Get(none, "").isEmpty());
  EXPECT_EQ(log(), CallLog{});
  EXPECT_EQ(rose_.applications(), 0);
}

// Open never reuses a running application: two calls give two distinct objects and two apps.
TEST_F(RoseBridge, EveryOpenStartsANewInstance) {
  const Variant a = RRose_Open(true, "", true);
  const Variant b = RRose_Open(true, "", true);
  EXPECT_NE(a.dispatch(), b.dispatch());
  EXPECT_EQ(rose_.applications(), 2);
}

// ---- the packages walk

TEST_F(RoseBridge, PackagesLeaveTheNestedCategoriesAndTheModelAsItWas) {
  const Variant app = started(Start::ReadOnly);
  const Variant packages = RRose_Packages_List_Get(app, "");
  // [top, nested, top]: the item that moves into a freed position is looked at next, and
  // Count is read anew at every step.
  EXPECT_EQ(log(),
            logOf({"Rose.CurrentModel 1 ()", "Model.GetAllCategories 1 ()", "Categories.Count 1 ()",
                   "Categories.GetAt 1 (3&)", "Cat[c1].TopLevel 1 ()", "Categories.Remove 1 (9)",
                   "Categories.Count 1 ()", "Categories.GetAt 1 (3&)", "Cat[c2].TopLevel 1 ()",
                   "Categories.Count 1 ()", "Categories.GetAt 1 (3&)", "Cat[c3].TopLevel 1 ()",
                   "Categories.Remove 1 (9)", "Categories.Count 1 ()"}));
  // Only c2, the nested category, is left in the collection the walk worked on.
  EXPECT_EQ(describe(packages), "[Склады]");
  // A fresh GetAllCategories call still lists all three, so the removals touched only the returned
  // collection.
  EXPECT_EQ(describe(RRose_Categories_List_Get(app, "")), "[Торговля,Склады,Учет]");
}

TEST_F(RoseBridge, PackagesOfATopLevelOnlyModelAreAnEmptyCollection) {
  // Both categories are top-level, so the walk removes each in turn and leaves the collection
  // empty.
  const std::string flat = dir_.file(
      "flat.mdl", RoseStandIn::fixture({"category a - 1 A", "category b - 1 B", "class k a K"}));
  const Variant app = RRose_Open(false, flat, true);
  const Variant packages = RRose_Packages_List_Get(app, "");
  ASSERT_TRUE(packages.isDispatch());  // the collection object, not an empty value
  EXPECT_EQ(describe(packages), "[]");
}

TEST_F(RoseBridge, ARefusedRemovalEndsTheWalk) {
  const Variant app = started(Start::ReadOnly);
  // Remove now succeeds without removing; the expected log ends at the Count read after the first
  // refused Remove, without a second look at c1.
  rose_.switches.refuseRemove = true;
  const Variant packages = RRose_Packages_List_Get(app, "");
  EXPECT_EQ(log(),
            logOf({"Rose.CurrentModel 1 ()", "Model.GetAllCategories 1 ()", "Categories.Count 1 ()",
                   "Categories.GetAt 1 (3&)", "Cat[c1].TopLevel 1 ()", "Categories.Remove 1 (9)",
                   "Categories.Count 1 ()"}));
  EXPECT_EQ(describe(packages), "[Торговля,Склады,Учет]");  // as it stands
}

TEST_F(RoseBridge, ItemsAnsweredEmptyAreSkipped) {
  const Variant app = started(Start::ReadOnly);
  // Every GetAt answers empty, so no TopLevel is read and nothing removed, yet the walk still
  // steps through all three positions.
  rose_.switches.answers["GetAt"] = Variant();
  const Variant packages = RRose_Packages_List_Get(app, "");
  EXPECT_EQ(log(),
            logOf({"Rose.CurrentModel 1 ()", "Model.GetAllCategories 1 ()", "Categories.Count 1 ()",
                   "Categories.GetAt 1 (3&)", "Categories.Count 1 ()", "Categories.GetAt 1 (3&)",
                   "Categories.Count 1 ()", "Categories.GetAt 1 (3&)", "Categories.Count 1 ()"}));
  // Cleared before describe, which calls GetAt itself.
  rose_.switches.answers.clear();
  EXPECT_EQ(describe(packages), "[Торговля,Склады,Учет]");
}

// ---- Rose's answers are outside input

TEST_F(RoseBridge, EmptyAnswersWhereAnObjectIsDueGiveTheNeutralResult) {
  struct Case {
    const char* member;
    std::function<Variant(const Variant& app)> call;
    std::initializer_list<std::string_view> log;
    std::string result;
  };
  // A local copy lets the case lambdas capture by reference without capturing the fixture.
  const std::string shop = shop_;
  // One member name may serve several cases; each case blanks that member's answer and runs one
  // routine.
  const Case cases[] = {
      {"OpenRoseModel",
       [&](const Variant&) { return RRose_Open(true, shop, true); },
       {"Rose.OpenRoseModel 1 (8&,11)", "Rose.Visible 4 (11)"},
       "Rose"},
      {"OpenModel",
       [&](const Variant& app) { return RRose_Model_Load(app, shop, true); },
       {"Rose.OpenModel 1 (8&)"},
       "empty"},
      {"CurrentModel",
       [](const Variant& app) { return RRose_Classes_List_Get(app, ""); },
       {"Rose.CurrentModel 1 ()"},
       "empty"},
      {"CurrentModel",
       [](const Variant& app) {
         RRose_Close(app);
         return Variant();
       },
       {"Rose.CurrentModel 1 ()", "Rose.Visible 4 (11)", "Rose.Exit 1 ()"},
       "empty"},
      {"CurrentModel",
       [](const Variant& app) { return Variant(RRose_Model_Set_ReadOnly(app)); },
       {"Rose.CurrentModel 1 ()"},
       "false"},
      {"GetAllCategories",
       [](const Variant& app) { return RRose_Packages_List_Get(app, ""); },
       {"Rose.CurrentModel 1 ()", "Model.GetAllCategories 1 ()"},
       "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const Variant app = started(Start::ReadOnly);
    // Assignment replaces the whole map, so only this case's member is blanked.
    rose_.switches.answers = {{c.member, Variant()}};
    const Variant result = c.call(app);
    // Cleared before describe and before the next started(), both of which call the same members.
    rose_.switches.answers.clear();
    EXPECT_EQ(log(), logOf(c.log));
    EXPECT_EQ(describe(result), c.result);
  }
}

TEST_F(RoseBridge, AnswersOfTheWrongKindRaiseAtTheirUse) {
  // The expected texts come from the engine's own conversion of the same values, so the test does
  // not spell them out.
  const std::string notANumber = errorOf([] { (void)Variant(W("много")).toInt(); });
  const std::string notABoolean = errorOf([] { (void)Variant(W("да")).toBool(); });
  struct Case {
    const char* member;
    Variant answer;
    std::function<void(const Variant& app)> call;
    std::string error;
  };
  const Case cases[] = {
      // A value that is no object fails at the next call made on it.
      {"CurrentModel", Variant(5), [](const Variant& app) { RRose_Classes_List_Get(app, ""); },
       std::string(engine::msg::kInvalidVarCast)},
      {"CurrentModel", Variant::null(), [](const Variant& app) { RRose_Close(app); },
       std::string(engine::msg::kInvalidVarCast)},
      {"FindItemWithID", Variant("c1"),
       [](const Variant& app) { RRose_Categories_List_Get(app, "c1"); },
       std::string(engine::msg::kInvalidVarCast)},
      {"GetAt", Variant(1), [](const Variant& app) { RRose_Packages_List_Get(app, ""); },
       std::string(engine::msg::kInvalidVarCast)},
      // A count or a flag that does not convert raises the conversion error.
      {"Count", Variant(W("много")), [](const Variant& app) { RRose_Packages_List_Get(app, ""); },
       notANumber},
      {"TopLevel", Variant(W("да")), [](const Variant& app) { RRose_Packages_List_Get(app, ""); },
       notABoolean},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const Variant app = started(Start::ReadOnly);
    // The canned answer stands in for the real member only while this case's routine runs.
    rose_.switches.answers = {{c.member, c.answer}};
    EXPECT_EQ(errorOf([&] { c.call(app); }), c.error);
    rose_.switches.answers.clear();
  }
  // Without these, conversions that raised nothing would make the expected text "<no error>" and
  // the cases could pass vacuously.
  EXPECT_NE(notANumber, "<no error>");
  EXPECT_NE(notABoolean, "<no error>");
}

TEST_F(RoseBridge, HandlesThatAreNoObjectRaiseAtTheFirstCall) {
  // A Null handle counts as linked; so does a text.
  EXPECT_EQ(errorOf([] { RRose_Model_Get(Variant::null()); }), engine::msg::kInvalidVarCast);
  EXPECT_EQ(errorOf([] { RRose_Close(Variant("Rose")); }), engine::msg::kInvalidVarCast);
  EXPECT_EQ(log(), CallLog{});
}

// ---- Rose's own errors reach the caller

TEST_F(RoseBridge, RoseErrorsPassUncaught) {
  struct Case {
    const char* failing;
    std::function<void(const Variant& app)> call;
    std::string error;
  };
  const std::string shop = shop_;
  const Case cases[] = {
      {"OpenRoseModel", [&](const Variant&) { RRose_Open(true, shop, true); },
       "OLE error 80020009: OpenRoseModel"},
      {"Modifiable", [&](const Variant& app) { RRose_Model_Load(app, shop, true); },
       "OLE error 80020009: Modifiable"},
      {"UnLoad", [](const Variant& app) { RRose_Close(app); }, "OLE error 80020009: UnLoad"},
      {"Remove", [](const Variant& app) { RRose_Packages_List_Get(app, ""); },
       "OLE error 80020009: Remove"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    const Variant app = started(Start::ReadOnly);
    // Set for one case and cleared after it, since the next case's started() calls some of the
    // same members.
    rose_.switches.failing = {c.failing};
    EXPECT_EQ(errorOf([&] { c.call(app); }), c.error);
    rose_.switches.failing.clear();
  }
}

TEST_F(RoseBridge, AModelRoseCannotReadAndAMissingMember) {
  const std::string broken = dir_.file("broken.mdl", RoseStandIn::fixture({"package p - 1 P"}));
  const Variant app = started(Start::Bare);
  EXPECT_EQ(errorOf([&] { RRose_Model_Load(app, broken, true); }), "OLE error 80020009: OpenModel");
  // The application answered where the model is due: it has no GetAllClasses.
  rose_.switches.answers = {{"CurrentModel", app}};
  log().clear();
  // The unknown member fails at name lookup with the unknown-name status; the log marks that
  // lookup with a leading '?'.
  EXPECT_EQ(errorOf([&] { RRose_Classes_List_Get(app, ""); }), "OLE error 80020006: GetAllClasses");
  EXPECT_EQ(log(), logOf({"Rose.CurrentModel 1 ()", "?Rose.GetAllClasses"}));
}

TEST_F(RoseBridge, AClosedRoseHasGone) {
  // After Close, the app and a model object taken beforehand both answer kRoseGone at their first
  // call.
  const Variant app = started(Start::ReadOnly);
  const Variant model = RRose_Model_Get(app);
  RRose_Close(app);
  EXPECT_EQ(errorOf([&] { RRose_Model_Get(app); }), "OLE error 800706BE: CurrentModel");
  // A second close fails at its first call, CurrentModel.
  EXPECT_EQ(errorOf([&] { RRose_Close(app); }), "OLE error 800706BE: CurrentModel");
  EXPECT_EQ(errorOf([&] { callOf(model, "Name"); }), "OLE error 800706BE: Name");
}

TEST_F(RoseBridge, WithoutAServerOpenIsAnInvalidClass) {
  // Removed by hand here; the fixture's destructor later unregisters the same prog id again.
  engine::UnregisterProgId("Rose.Application");
  EXPECT_EQ(errorOf([] { RRose_Open(true, "", true); }), engine::msg::kInvalidClassString);
}

}  // namespace
}  // namespace kv::lib
