/*
 * Tests TfsScript as a scope of named items: the two helpers a script starts with, lookup through
 * its own items and then up the Parent chain, case folding, tagged removal and the order items are
 * freed. It also covers the registrations (constants, types, enumerations, methods, classes),
 * Execute and its flags, CallFunction, RunLine handlers, and engine start and shutdown. Items
 * carry the AddedBy stamp the script holds when they are added, and RemoveItems later matches that
 * stamp. Deferred rows and classes stand in the list and become items only when a lookup or a
 * listing reaches them.
 */
#include "engine/runtime/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/engine_init.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/name_key.h"
#include "platform/cp1251.h"
#include "runtime_fixtures.h"

namespace kv::engine {
namespace {

using testing::addAction;
using testing::CallLog;
using testing::errorOf;

// Adds an Integer variable carrying the tag stamp, or none for nullptr, and returns the pointer
// the script keeps while it owns the item.
TfsVariable* addVar(TfsScript& s, const std::string& name, TfsOwnerTag tag = nullptr) {
  auto v = std::make_unique<TfsVariable>(name, tcInteger, "Integer");
  v->AddedBy = tag;
  return s.Add(std::move(v));
}

// An item that records the order in which items are freed.
class Tracked : public TfsVariable {
 public:
  // The log is held by reference, so it must outlive every Tracked; the destructor appends Name,
  // which makes the log order the free order.
  Tracked(std::string name, std::vector<std::string>& log)
      : TfsVariable(std::move(name), tcInteger, ""), log_(log) {}
  ~Tracked() override { log_.push_back(Name); }

 private:
  std::vector<std::string>& log_;
};

// A fresh script lists __StringHelper and then __ArrayHelper, which has three members. Clear
// removes them and the main block's statements but keeps Lines, the error fields and the flags.
TEST(Script, StartsWithTheTwoHelpersAndClearRemovesThem) {
  TfsScript s;
  ASSERT_EQ(s.Count(), 2);
  EXPECT_NE(dynamic_cast<TfsStringHelper*>(s.Items(0)), nullptr);
  EXPECT_EQ(s.Items(0)->Name, "__StringHelper");
  auto* arrays = dynamic_cast<TfsArrayHelper*>(s.Items(1));
  ASSERT_NE(arrays, nullptr);
  EXPECT_EQ(arrays->Name, "__ArrayHelper");
  EXPECT_EQ(arrays->Count(), 3);
  EXPECT_EQ(s.SyntaxType, "PascalScript");
  EXPECT_EQ(s.MainBlock().Program, &s);
  EXPECT_EQ(s.MainBlock().SourcePos(), "");

  s.Lines.add("x := 1;");
  s.ErrorMsg = "old";
  s.BreakFlag = true;
  // A statement is added so the check after Clear can see that the main block was emptied.
  s.MainBlock().Add(std::make_unique<TfsStatement>(&s, "", "1:1"));
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.FindLocal("__StringHelper"), nullptr);
  EXPECT_EQ(s.MainBlock().Count(), 0);
  EXPECT_EQ(s.Lines.count(), 1);  // kept, as the error fields and flags
  EXPECT_EQ(s.ErrorMsg, "old");
  EXPECT_TRUE(s.BreakFlag);
}

// The helpers stand first in the list whichever way the list is first reached.
TEST(Script, TheHelpersComeFirstHoweverTheScriptIsFirstUsed) {
  // Each Way touches a fresh script differently before the shared checks; whichever use comes
  // first, the helpers must end up at indexes 0 and 1.
  struct Way {
    const char* what;
    std::function<void(TfsScript&)> use;
  };
  const Way ways[] = {
      {"items added",
       [](TfsScript& s) {
         // A user item named __ArrayHelper is added first, yet the real helper still takes index 1
         // and FindLocal returns it ahead of the user item.
         addVar(s, "__ArrayHelper");
         addVar(s, "x");
       }},
      {"helper found through a child",
       [](TfsScript& s) {
         TfsScript child;
         child.Parent = &s;
         addVar(s, "x");
         // With the child's own helpers gone, Find for the string helper must climb to s and
         // return s's first item.
         child.Clear();  // the child has no helpers of its own now
         EXPECT_EQ(child.Find("__STRINGHELPER"), s.Items(0));
       }},
      {"index by index", [](TfsScript& s) { EXPECT_EQ(s.Items(1)->Name, "__ArrayHelper"); }},
  };
  for (const Way& way : ways) {
    TfsScript s;
    way.use(s);
    ASSERT_GE(s.Count(), 2) << way.what;
    EXPECT_NE(dynamic_cast<TfsStringHelper*>(s.Items(0)), nullptr) << way.what;
    EXPECT_NE(dynamic_cast<TfsArrayHelper*>(s.Items(1)), nullptr) << way.what;
    EXPECT_EQ(s.FindLocal("__arrayhelper"), s.Items(1)) << way.what;
    EXPECT_EQ(s.Find("__StringHelper"), s.Items(0)) << way.what;
  }
  // Unstamped items, the helpers among them, go with RemoveItems(nullptr).
  TfsScript s;
  // Only the address of tag matters: it serves as an owner stamp distinct from nullptr.
  int tag = 0;
  addVar(s, "kept", &tag);
  // RemoveItems(nullptr) takes every unstamped item, helpers included, and they are not
  // re-created, so only "kept" remains.
  s.RemoveItems(nullptr);
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Items(0)->Name, "kept");
  EXPECT_EQ(s.FindLocal("__StringHelper"), nullptr);
}

TEST(Script, ItemsOutsideTheListRaiseTheListError) {
  TfsScript s;
  // Indexes 2, -1 and 100 all lie outside the two-helper list; the message carries the index
  // given.
  for (int i : {2, -1, 100})
    EXPECT_EQ(errorOf([&] { s.Items(i); }), "List index out of bounds (" + std::to_string(i) + ")");
}

TEST(Script, FindPrefersOwnItemsAndFindLocalIgnoresTheParent) {
  TfsScript parent;
  TfsScript child;
  child.Parent = &parent;
  TfsVariable* inParent = addVar(parent, "Shared");
  TfsVariable* onlyParent = addVar(parent, "Above");
  TfsVariable* inChild = addVar(child, "shared");
  // Find ignores case and checks the scope's own items before Parent, so the child's "shared"
  // hides the parent's "Shared". "above" is reached only through Find, never through FindLocal.
  EXPECT_EQ(child.Find("SHARED"), inChild);
  EXPECT_EQ(parent.Find("shared"), inParent);
  EXPECT_EQ(child.Find("above"), onlyParent);
  EXPECT_EQ(child.FindLocal("Above"), nullptr);
  EXPECT_EQ(child.Find("nowhere"), nullptr);
  // Names of GlobalScript are reached when it is the root of the chain.
  parent.Parent = GlobalScript();
  EXPECT_NE(child.Find("true"), nullptr);
}

TEST(Script, LookupIsCaseBlindForCyrillicAndLatinLetters) {
  TfsScript s;
  // "Сумма_Total" found as "сУММА_tOTAL"; "Ёлка" as "ёЛКА".
  TfsVariable* sum = addVar(s, "\xD1\xF3\xEC\xEC\xE0_Total");
  TfsVariable* tree = addVar(s, "\xA8\xEB\xEA\xE0");
  // The lookups differ from the registered names only in letter case. A shorter name does not
  // match, because FindLocal compares whole names.
  EXPECT_EQ(s.FindLocal("\xF1\xD3\xCC\xCC\xC0_tOTAL"), sum);
  EXPECT_EQ(s.FindLocal("\xB8\xCB\xCA\xC0"), tree);
  EXPECT_EQ(s.FindLocal("\xD1\xF3\xEC\xEC\xE0"), nullptr);
}

TEST(Script, TheFirstMatchInRegistrationOrderWinsAcrossRemovals) {
  TfsScript s;
  int tagA = 0, tagB = 0;
  // Three items of one name spelled in three cases, stamped A, B, A; FindLocal answers with the
  // earliest in list order.
  TfsVariable* first = addVar(s, "Dup", &tagA);
  TfsVariable* second = addVar(s, "DUP", &tagB);
  TfsVariable* third = addVar(s, "dup", &tagA);
  EXPECT_EQ(s.FindLocal("dup"), first);

  // Remove hands over ownership without freeing the item, and a second Remove of the same pointer
  // finds nothing.
  std::unique_ptr<TfsCustomVariable> taken = s.Remove(first);
  EXPECT_EQ(taken.get(), first);
  EXPECT_EQ(s.FindLocal("dup"), second);
  EXPECT_EQ(s.Remove(first), nullptr);  // no longer listed

  // Re-added at the end, first now stands behind second and third. Removing the B stamp leaves
  // third as the earliest. Count 4 is the two helpers plus third and first.
  s.Add(std::move(taken));  // back at the end
  EXPECT_EQ(s.FindLocal("dup"), second);
  s.RemoveItems(&tagB);
  EXPECT_EQ(s.FindLocal("dup"), third);
  EXPECT_EQ(s.Count(), 4);
}

TEST(Script, NamesFoldLikeTheTextCompareForEveryByte) {
  // For all 256 byte values FoldByte must match cp1251::upCase, and SameName must agree with
  // cp1251::sameText for every pair. Names that compare equal must also hash equal, or the hash
  // index would miss them. The ASSERTs stop at the first mismatch of the 65536 pairs.
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(FoldByte(static_cast<char>(a)), cp1251::upCase(static_cast<unsigned char>(a))) << a;
    for (int b = 0; b < 256; ++b) {
      const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
      ASSERT_EQ(SameName(x, y), cp1251::sameText(x, y)) << a << " " << b;
      if (SameName(x, y)) {
        ASSERT_EQ(FoldedHash(x), FoldedHash(y)) << a << " " << b;
      }
    }
  }
  // Names of different lengths never match, even when one is a prefix of the other.
  EXPECT_FALSE(SameName("ab", "abc"));
}

// A scope of many items (as GlobalScript) looks names up through its hash index; it must answer
// as the list order and the case rules say, through growth and removals.
TEST(Script, ALargeScopeFindsTheFirstItemOfANameAcrossGrowthAndRemovals) {
  TfsScript s;
  int tagA = 0, tagB = 0;
  std::vector<TfsVariable*> fillers;
  // 40 fillers before the three spellings and 260 after, so the index grows while earlier entries
  // must still be found.
  for (int i = 0; i < 40; ++i) fillers.push_back(addVar(s, "v" + std::to_string(i)));
  // "Ёлка" in three spellings, the middle one stamped B.
  TfsVariable* first = addVar(s, "\xA8\xEB\xEA\xE0", &tagA);
  TfsVariable* second = addVar(s, "\xB8\xCB\xCA\xC0", &tagB);
  for (int i = 40; i < 300; ++i) fillers.push_back(addVar(s, "v" + std::to_string(i)));
  TfsVariable* third = addVar(s, "\xB8\xEB\xEA\xE0", &tagA);

  for (int i : {0, 17, 39, 40, 299})
    EXPECT_EQ(s.FindLocal("V" + std::to_string(i)), fillers[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(s.FindLocal("\xB8\xEB\xEA\xE0"), first);
  EXPECT_EQ(s.FindLocal("v300"), nullptr);
  EXPECT_EQ(s.FindLocal("\xB8\xEB\xEA"), nullptr);

  // After first is removed, another spelling finds second. Once the B stamp is removed it finds
  // third, and third still wins after first is re-added at the end.
  std::unique_ptr<TfsCustomVariable> taken = s.Remove(first);
  EXPECT_EQ(s.FindLocal("\xA8\xCB\xCA\xC0"), second);
  s.RemoveItems(&tagB);
  EXPECT_EQ(s.FindLocal("\xA8\xCB\xCA\xC0"), third);
  EXPECT_EQ(s.FindLocal("v5"), fillers[5]);
  s.Add(std::move(taken));
  EXPECT_EQ(s.FindLocal("\xA8\xCB\xCA\xC0"), third);

  // Emptied and filled again: only the new items are found.
  s.Clear();
  // After Clear the index must forget the old names; the new "v5", added after 30 other items, is
  // found in place of the freed one.
  EXPECT_EQ(s.FindLocal("v5"), nullptr);
  for (int i = 0; i < 30; ++i) addVar(s, "w" + std::to_string(i));
  TfsVariable* again = addVar(s, "v5");
  EXPECT_EQ(s.FindLocal("V5"), again);
}

// RemoveItems frees the matching items last to first (d, b, a) and skips the unstamped c. Clear
// frees what is left first to last (c, e).
TEST(Script, ClearFreesFirstToLastAndRemoveItemsLastToFirst) {
  std::vector<std::string> freed;
  int tag = 0;
  {
    TfsScript s;
    for (const char* name : {"a", "b", "c", "d"}) {
      auto item = std::make_unique<Tracked>(name, freed);
      if (std::string(name) != "c") item->AddedBy = &tag;
      s.Add(std::move(item));
    }
    s.RemoveItems(&tag);
    EXPECT_EQ(freed, (std::vector<std::string>{"d", "b", "a"}));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_NE(s.FindLocal("c"), nullptr);
    EXPECT_EQ(s.FindLocal("a"), nullptr);
    freed.clear();
    s.Add(std::make_unique<Tracked>("e", freed));
    s.Clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"c", "e"}));
  }
}

// AddParameter lists x in the routine's LocalScript, but that scope does not own it, so Remove
// there returns nullptr and hands nothing over.
TEST(Script, AScopeListsItsRoutinesParametersWithoutOwningThem) {
  TfsScript s;
  auto* f = s.Add(std::make_unique<TfsProcVariable>("F", tcInteger, "", &s, false));
  TfsParamItem* p =
      f->AddParameter(std::make_unique<TfsParamItem>("x", tcInteger, "", false, false));
  EXPECT_EQ(f->LocalScript->FindLocal("x"), p);
  EXPECT_EQ(f->LocalScript->Remove(p), nullptr);  // listed, not owned
  f->LocalScript->AddShared(p);
  // Freeing the routine must free its scope before the parameter, so the scope's listing never
  // points at freed memory.
  s.Clear();  // frees the routine: scope first, then the parameter (the sanitizer watches)
}

// Clear is tried from the main block and from F's body, which the main block enters through
// GetValue. Both attempts raise kScriptBusy and F stays listed; once Execute has returned, Clear
// succeeds.
TEST(Script, ClearIsRefusedWhileTheScriptOrOneOfItsRoutinesRuns) {
  TfsScript s;
  auto* f = s.Add(std::make_unique<TfsProcVariable>("F", tcInteger, "", &s, false));
  std::string inRoutine, inMain;
  addAction(*f->LocalScript, [&] { inRoutine = errorOf([&] { s.Clear(); }); });
  addAction(s, [&] {
    inMain = errorOf([&] { s.Clear(); });
    // GetValue runs the routine's body, so F's Clear attempt happens while the main block is still
    // running.
    f->GetValue();
  });
  s.Execute();
  EXPECT_EQ(inMain, std::string(msg::kScriptBusy));
  EXPECT_EQ(inRoutine, std::string(msg::kScriptBusy));
  EXPECT_EQ(s.FindLocal("F"), f);
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
}

// With GlobalScript as parent, "True" and "integer" are already known through the chain, so
// nothing is added and only the two helpers remain.
TEST(Script, AddConstAndAddTypeAddNothingForANameTheChainKnows) {
  TfsScript s;
  s.Parent = GlobalScript();
  s.AddConst("True", "Boolean", Variant(false));
  s.AddType("integer", tcFloat);
  EXPECT_EQ(s.Count(), 2);

  // Items added by AddConst and AddType take the script's AddedBy stamp current at registration.
  // The constant is read-only under the given type name, and the type item has an empty TypeName.
  int tag = 0;
  s.AddedBy = &tag;
  s.AddConst("Answer", "Integer", Variant(42));
  s.AddType("TMyType", tcInteger);
  s.AddedBy = nullptr;
  auto* answer = dynamic_cast<TfsVariable*>(s.FindLocal("answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->IsReadOnly);
  EXPECT_EQ(answer->TypeCode, tcInteger);
  EXPECT_EQ(answer->TypeName, "Integer");
  EXPECT_EQ(answer->AddedBy, &tag);
  EXPECT_EQ(answer->GetValue().toInt(), 42);
  auto* type = dynamic_cast<TfsTypeVariable*>(s.FindLocal("TMyType"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->AddedBy, &tag);
  EXPECT_EQ(type->TypeName, "");
}

TEST(Script, EnumerationsAndSetsGiveConstantsAndATypeVariable) {
  struct Case {
    bool isSet;
    const char* names;
    std::vector<std::string> expectedNames;
    std::vector<int> expectedValues;
  };
  // AddEnumSet gives powers of two (1, 2, 4) and AddEnum counts up from 0. Names are split at
  // commas with spaces trimmed, and the empty name in "one,,three" still takes value 1.
  const Case cases[] = {
      {true, "ssShift, ssAlt,ssCtrl", {"ssShift", "ssAlt", "ssCtrl"}, {1, 2, 4}},
      {false, "dupIgnore, dupAccept, dupError", {"dupIgnore", "dupAccept", "dupError"}, {0, 1, 2}},
      {false, "one,,three", {"one", "", "three"}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    TfsScript s;
    // Clear first drops the helpers, so the type item lands at index 0 and its constants follow
    // from index 1.
    s.Clear();
    int tag = 0;
    s.AddedBy = &tag;
    if (c.isSet)
      s.AddEnumSet("TKind", c.names);
    else
      s.AddEnum("TKind", c.names);
    ASSERT_EQ(s.Count(), 1 + static_cast<int>(c.expectedNames.size())) << c.names;
    const TfsCustomVariable* type = s.Items(0);
    EXPECT_EQ(type->Name, "TKind");
    EXPECT_EQ(type->TypeCode, tcEnum);
    EXPECT_FALSE(type->IsReadOnly);
    for (std::size_t i = 0; i < c.expectedNames.size(); ++i) {
      const TfsCustomVariable* e = s.Items(static_cast<int>(i) + 1);
      EXPECT_EQ(e->Name, c.expectedNames[i]);
      EXPECT_TRUE(e->IsReadOnly);
      EXPECT_EQ(e->TypeName, "TKind");
      EXPECT_EQ(e->DisplayTypeName(), "TKind");
      EXPECT_EQ(e->AddedBy, &tag);
      EXPECT_EQ(e->Value.toInt(), c.expectedValues[i]) << e->Name;
    }
  }
}

// The same prototype registered twice gives two items (Count 4 with the helpers). Find returns the
// first, so only the first log records the call. Category and Description are kept on the first
// item.
TEST(Script, TheSameRoutineRegisteredTwiceGivesTwoItemsAndCallsReachTheFirst) {
  CallLog first, second;
  TfsScript s;
  TfsMethodHelper* a = s.AddMethod("procedure Beep", first.event(), "ctOther", "Makes a sound");
  s.AddMethod("procedure Beep", second.event());
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(a->Category, "ctOther");
  EXPECT_EQ(a->Description, "Makes a sound");
  s.Find("beep")->GetValue();
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_TRUE(second.calls.empty());
}

TEST(Script, AddMethodRaisesOnAMalformedPrototypeAndAddsNothing) {
  TfsScript s;
  // A prototype without its closing parenthesis raises, and the list stays at the two helpers.
  EXPECT_NE(errorOf([&] { s.AddMethod("function Broken(a: Integer", nullptr); }), "(no error)");
  EXPECT_EQ(s.Count(), 2);
}

TEST(GlobalScriptContents, HoldsTheBuiltInTypesThenTheConstants) {
  struct Row {
    const char* name;
    TfsTypeCode code;
  };
  const Row types[] = {
      {"Byte", tcInteger},    {"Word", tcInteger},     {"Integer", tcInteger},
      {"Longint", tcInteger}, {"Cardinal", tcInteger}, {"TColor", tcInteger},
      {"Boolean", tcBoolean}, {"Real", tcFloat},       {"Single", tcFloat},
      {"Double", tcFloat},    {"Extended", tcFloat},   {"Currency", tcFloat},
      {"TDate", tcFloat},     {"TTime", tcFloat},      {"TDateTime", tcFloat},
      {"Char", tcChar},       {"String", tcString},    {"Variant", tcVariant},
      {"Pointer", tcVariant}, {"Array", tcArray},      {"Constructor", tcConstructor},
  };
  // GlobalScript has no parent and lists the helpers, then the 21 types in table order, then True,
  // False, nil and Null. i runs on across both tables, so the constants must follow the types
  // directly.
  TfsScript* g = GlobalScript();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g, GlobalScript());
  EXPECT_EQ(g->Parent, nullptr);
  EXPECT_EQ(g->Items(0)->Name, "__StringHelper");
  EXPECT_EQ(g->Items(1)->Name, "__ArrayHelper");
  int i = 2;
  for (const Row& t : types) {
    const TfsCustomVariable* item = g->Items(i++);
    EXPECT_NE(dynamic_cast<const TfsTypeVariable*>(item), nullptr) << t.name;
    EXPECT_EQ(item->Name, t.name);
    EXPECT_EQ(item->TypeCode, t.code) << t.name;
  }
  struct Const {
    const char* name;
    const char* typeName;
    Variant value;
  };
  const Const consts[] = {{"True", "Boolean", Variant(true)},
                          {"False", "Boolean", Variant(false)},
                          {"nil", "Variant", Variant(0)},
                          {"Null", "Variant", Variant::null()}};
  for (const Const& c : consts) {
    const auto* item = dynamic_cast<const TfsVariable*>(g->Items(i++));
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->Name, c.name);
    EXPECT_EQ(item->TypeName, c.typeName);
    EXPECT_TRUE(item->IsReadOnly);
    // Both the value's type and equality through compareOp must hold.
    EXPECT_EQ(item->Value.type(), c.value.type()) << c.name;
    EXPECT_TRUE(compareOp(CmpOp::Eq, item->Value, c.value)) << c.name;
  }
}

TEST(Script, ExecuteRunsTheMainBlockWithFreshFlags) {
  TfsScript s;
  // Flags left set before the run are cleared as Execute starts. The ExitFlag set during the run
  // is cleared when it ends, and IsRunning is true only while the block runs.
  s.BreakFlag = s.ContinueFlag = s.ExitFlag = true;  // left by an earlier run
  bool running = false, flagsClear = false;
  addAction(s, [&] {
    running = s.IsRunning;
    flagsClear = !s.BreakFlag && !s.ContinueFlag && !s.ExitFlag;
    s.ExitFlag = true;
  });
  s.Execute();
  EXPECT_TRUE(running);
  EXPECT_TRUE(flagsClear);
  EXPECT_FALSE(s.IsRunning);
  EXPECT_FALSE(s.ExitFlag);
}

TEST(Script, ExecuteResetsItsStateWhenARunTimeErrorLeaves) {
  TfsScript s;
  // The action sets ExitFlag and then raises; Execute must reset IsRunning and ExitFlag before the
  // error leaves it.
  addAction(s, [&] {
    s.ExitFlag = true;
    raise("run-time error");
  });
  EXPECT_EQ(errorOf([&] { s.Execute(); }), "run-time error");
  EXPECT_FALSE(s.IsRunning);
  EXPECT_FALSE(s.ExitFlag);
}

// Sum(a, b, c) has b defaulting to 10. Its body records the three values it sees and writes a + b
// through RefItem as the result.
class Calls : public ::testing::Test {
 protected:
  void SetUp() override {
    f_ = s_.Add(std::make_unique<TfsProcVariable>("Sum", tcInteger, "Integer", &s_, true));
    a_ = f_->AddParameter(std::make_unique<TfsParamItem>("a", tcInteger, "", false, false));
    b_ = f_->AddParameter(std::make_unique<TfsParamItem>("b", tcInteger, "", true, false));
    c_ = f_->AddParameter(std::make_unique<TfsParamItem>("c", tcVariant, "", false, false));
    b_->DefValue = Variant(10);
    addAction(*f_->LocalScript, [&] {
      seen_ = {a_->Value, b_->Value, c_->Value};
      f_->RefItem->SetValue(Variant(a_->Value.toInt() + b_->Value.toInt()));
    });
  }
  TfsScript s_;
  TfsProcVariable* f_ = nullptr;
  TfsParamItem *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
  std::vector<Variant> seen_;
};

TEST_F(Calls, CallFunctionWritesTheArgumentsAndFillsTheDefaults) {
  // Sum(1, 2, 3) gives 1 + 2 = 3; c is received but not added.
  EXPECT_EQ(s_.CallFunction("sum", Variant::arrayOf({Variant(1), Variant(2), Variant(3)})).toInt(),
            3);
  c_->Value = Variant(99);  // a value left from the earlier call is not kept
  // One argument: b takes its default 10, giving 5 + 10 = 15. c, which has no default, reads Null
  // instead of the 99 set just before.
  EXPECT_EQ(s_.CallFunction("SUM", Variant::arrayOf({Variant(5)})).toInt(), 15);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[1].toInt(), 10);
  EXPECT_TRUE(seen_[2].isNull());
}

TEST_F(Calls, CallFunctionReadsArraysFromTheirLowBound) {
  // An array with bounds 1 to 2 is read from its low bound, so a = 4 and b = 6, which gives 10.
  Variant args = Variant::createArray({{1, 2}}, varVariant);
  args.putElement(1, Variant(4));
  args.putElement(2, Variant(6));
  EXPECT_EQ(s_.CallFunction("Sum", args).toInt(), 10);
}

TEST_F(Calls, CallFunctionRefusesSurplusArgumentsBeforeWritingAny) {
  a_->Value = Variant(-7);
  const Variant four = Variant::arrayOf({Variant(1), Variant(2), Variant(3), Variant(4)});
  // Four arguments for three parameters raise the list error for index 3 before any parameter is
  // written, so a keeps -7 and the body never runs.
  EXPECT_EQ(errorOf([&] { s_.CallFunction("Sum", four); }), "List index out of bounds (3)");
  EXPECT_EQ(a_->Value.toInt(), -7);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Calls, CallFunctionFindsOnlyOwnScriptRoutines) {
  TfsScript child;
  child.Parent = &s_;
  // CallFunction does not search the parent. A non-routine item or an unknown name also returns
  // Null, and in none of these cases does Sum's body run.
  EXPECT_TRUE(child.CallFunction("Sum", Variant::arrayOf({Variant(1)})).isNull());
  addVar(s_, "NotARoutine");
  EXPECT_TRUE(s_.CallFunction("NotARoutine", Variant::null()).isNull());
  EXPECT_TRUE(s_.CallFunction("Missing", Variant::null()).isNull());
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Calls, AReentrantCallKeepsTheRunningCallsValues) {
  // Outer's body calls Outer once more with 2. When the inner call returns, x must read 1 again:
  // the running call's parameter values are restored.
  auto* g = s_.Add(std::make_unique<TfsProcVariable>("Outer", tcInteger, "", &s_, false));
  TfsParamItem* x =
      g->AddParameter(std::make_unique<TfsParamItem>("x", tcInteger, "", false, false));
  int afterInner = 0;
  bool once = false;
  addAction(*g->LocalScript, [&] {
    if (once) return;
    once = true;  // an event arrives while Outer runs and calls it again
    s_.CallFunction("Outer", Variant::arrayOf({Variant(2)}));
    afterInner = x->Value.toInt();
  });
  s_.CallFunction("Outer", Variant::arrayOf({Variant(1)}));
  EXPECT_EQ(afterInner, 1);
}

TEST(Script, RunLineReportsToTheNearestHandlerWithTheReportingScope) {
  TfsScript root, middle, leaf;
  middle.Parent = &root;
  leaf.Parent = &middle;
  std::vector<std::string> seen;
  // RunLine reports to the nearest handler up the chain. First only the root has one, so it hears
  // the leaf's report. Then middle's handler gets leaf as sender, and the empty unit produces two
  // spaces in "leaf  1:2". A scope with no handler anywhere up its chain reports nowhere.
  root.OnRunLine = [&](TfsScript&, std::string_view, std::string_view) { seen.push_back("root"); };
  leaf.RunLine("unit", "3:5");  // no handler below the root: the root hears it
  middle.OnRunLine = [&](TfsScript& sender, std::string_view unit, std::string_view pos) {
    seen.push_back(std::string(&sender == &leaf ? "leaf" : "other") + " " + std::string(unit) +
                   " " + std::string(pos));
  };
  leaf.RunLine("", "1:2");
  TfsScript alone;
  alone.RunLine("", "1:1");
  EXPECT_EQ(seen, (std::vector<std::string>{"root", "leaf  1:2"}));
}

// Statements skip the search for a handler while none is set anywhere; copies, moves and
// clears must keep that count right, or a live handler would go unheard.
TEST(Script, RunLineHandlersAreHeardAfterCopiesMovesAndClears) {
  TfsScript a, b;
  int calls = 0;
  // A copy that is dropped must not lower the count of set handlers, and a move must leave a empty
  // and b heard. Self-assignment keeps b's handler, so calls reach 3 (1:1, 1:3, 1:4). After b is
  // cleared, NoneSet holds and 1:5 is not heard.
  a.OnRunLine = [&](TfsScript&, std::string_view, std::string_view) { ++calls; };
  {
    TfsRunLineEvent copy = a.OnRunLine;  // a copy that goes away
    copy = nullptr;
  }
  a.RunLine("", "1:1");
  b.OnRunLine = std::move(a.OnRunLine);  // the handler changes hands
  EXPECT_FALSE(static_cast<bool>(a.OnRunLine));
  a.RunLine("", "1:2");
  b.RunLine("", "1:3");
  b.OnRunLine = b.OnRunLine;  // self-assignment keeps it
  b.RunLine("", "1:4");
  EXPECT_EQ(calls, 3);
  b.OnRunLine = nullptr;
  EXPECT_TRUE(TfsRunLineEvent::NoneSet());
  b.RunLine("", "1:5");
  EXPECT_EQ(calls, 3);
}

TEST(Script, EvaluatePutsTheProgressHandlerBackWhateverHappens) {
  TfsScript s;
  // Evaluate must put OnRunLine back whether it returns or raises; calls ends at 1, so the handler
  // hears nothing during Evaluate.
  int calls = 0;
  s.OnRunLine = [&](TfsScript&, std::string_view, std::string_view) { ++calls; };
  try {
    s.Evaluate("1 + 1");
  } catch (const ScriptError&) {
  }
  ASSERT_TRUE(static_cast<bool>(s.OnRunLine));
  s.RunLine("", "1:1");
  EXPECT_EQ(calls, 1);
}

TEST(Script, CompileRaisesForAnUnregisteredLanguage) {
  TfsScript s;
  s.SyntaxType = "NoSuchLanguage";
  s.ErrorMsg = "stale";
  // An unknown SyntaxType raises from Compile, and ErrorMsg is cleared rather than kept from
  // before.
  EXPECT_EQ(errorOf([&] { s.Compile(); }), "Language 'NoSuchLanguage' not found");
  EXPECT_EQ(s.ErrorMsg, "");
}

TEST(Script, EvaluateCompilesAsPascalWhateverTheScriptsLanguage) {
  TfsScript s;
  s.SyntaxType = "NoSuchLanguage";
  // Evaluate always compiles as Pascal, so the unknown-language error never arises there.
  EXPECT_NE(errorOf([&] { s.Evaluate("1"); }), "Language 'NoSuchLanguage' not found");
}

TEST(Script, ACycleOfParentsEndsALookup) {
  TfsScript a, b;
  a.Parent = &b;
  b.Parent = &a;
  // Each scope is the other's parent; Find and RunLine must still return, and the cycle is broken
  // before both scopes are destroyed.
  EXPECT_EQ(a.Find("nothing"), nullptr);
  a.RunLine("", "1:1");
  b.Parent = nullptr;
}

// Rows made at their first use: variables named by the table, each row's value its number.
// Records which rows were made, in order; a row named "boom" fails to be made.
class Rows : public TfsDeferredItems {
 public:
  // made records row indexes in the order rows are built. Name and TypeCode answer without
  // building a row, and Make raises for "boom" before recording it.
  Rows(std::vector<std::string> names, std::vector<std::size_t>& made)
      : names_(std::move(names)), made_(made) {}
  std::string_view Name(std::size_t row) const override { return names_[row]; }
  TfsTypeCode TypeCode(std::size_t) const override { return tcFloat; }
  std::unique_ptr<TfsCustomVariable> Make(std::size_t row, const TfsScript&) const override {
    if (names_[row] == "boom") raise("cannot make %s", names_[row]);
    made_.push_back(row);
    auto v = std::make_unique<TfsVariable>(names_[row], tcFloat, "Extended");
    // Each row's value is its own index, so a lookup shows which row answered.
    v->Value = Variant(static_cast<int>(row));
    return v;
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::size_t>& made_;
};

std::size_t addRows(TfsScript& s, std::vector<std::string> names, std::vector<std::size_t>& made) {
  const std::size_t n = names.size();
  // The rows are registered as one block of n entries, under the AddedBy stamp current at that
  // moment.
  s.AddDeferred(std::make_shared<Rows>(std::move(names), made), n);
  return n;
}

// Every listing shows the names, order and items the script would show had the rows been
// added as items; each row is made once, when a lookup finds it or a listing reaches it.
TEST(DeferredItems, StandInTheirPlaceAndAreMadeOnceWhenFoundOrListed) {
  std::vector<std::size_t> made;
  TfsScript s;
  int tag = 0;
  TfsVariable* before = addVar(s, "a");
  s.AddedBy = &tag;
  addRows(s, {"b", "c", "B"}, made);
  s.AddedBy = nullptr;
  TfsVariable* after = addVar(s, "d");
  // Count is the 2 helpers plus a, the three rows and d; no row is built by registering.
  ASSERT_EQ(s.Count(), 2 + 5);
  EXPECT_TRUE(made.empty());

  // Only row 1 is built, and it carries the stamp that was current when the rows were registered.
  TfsCustomVariable* c = s.FindLocal("C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name, "c");
  EXPECT_EQ(c->AddedBy, &tag);  // stamped as registered
  EXPECT_EQ(s.Find("c"), c);
  EXPECT_EQ(made, (std::vector<std::size_t>{1}));
  // Of two rows of one name the first in list order answers.
  EXPECT_EQ(s.FindLocal("b")->GetValue().toInt(), 0);
  EXPECT_EQ(made, (std::vector<std::size_t>{1, 0}));

  const std::vector<std::string> names = {
      "__StringHelper", "__ArrayHelper", "a", "b", "c", "B", "d"};
  // The listing builds only the row not yet made (row 2, "B"), so made ends as {1, 0, 2}.
  for (int i = 0; i < s.Count(); ++i) EXPECT_EQ(s.Items(i)->Name, names[i]) << i;
  EXPECT_EQ(s.Items(2), before);
  EXPECT_EQ(s.Items(4), c);
  EXPECT_EQ(s.Items(6), after);
  EXPECT_EQ(s.Items(5)->GetValue().toInt(), 2);
  EXPECT_EQ(made, (std::vector<std::size_t>{1, 0, 2}));
  EXPECT_EQ(s.FindLocal("d"), after);
}

// A name registered as a row is seen through the scope rules as any item: a scope's own item
// hides the parent's row, an item listed earlier wins over a row, a row over a later item.
TEST(DeferredItems, FollowTheScopeAndOrderRulesOfLookups) {
  std::vector<std::size_t> made;
  TfsScript parent;
  addRows(parent, {"x", "y"}, made);
  TfsVariable* laterY = addVar(parent, "Y");
  TfsScript child;
  child.Parent = &parent;
  TfsVariable* ownX = addVar(child, "X");
  // The child's own X hides the parent's row x, and nothing is built. y comes from the parent's
  // row, not the later "Y" item.
  EXPECT_EQ(child.Find("x"), ownX);
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(child.FindLocal("y"), nullptr);
  TfsCustomVariable* y = child.Find("y");
  ASSERT_NE(y, nullptr);
  EXPECT_NE(y, laterY);
  EXPECT_EQ(y->Name, "y");

  TfsScript s;
  TfsVariable* earlier = addVar(s, "z");
  addRows(s, {"Z"}, made);
  // An item listed before a row of the same name wins, and of two rows of one name the first
  // registration wins.
  EXPECT_EQ(s.FindLocal("z"), earlier);
  // Registered twice, the first registration answers.
  addRows(s, {"w"}, made);
  addRows(s, {"W"}, made);
  EXPECT_EQ(s.FindLocal("W")->Name, "w");
}

TEST(DeferredItems, RemovalsAndClearFreeOnlyWhatWasMade) {
  std::vector<std::size_t> made;
  int tag = 0;
  TfsScript s;
  s.Clear();
  s.AddedBy = &tag;
  addRows(s, {"p", "q", "P"}, made);
  s.AddedBy = nullptr;
  addRows(s, {"r"}, made);
  // p is built for Remove, which hands it over. The next row of the name, "P", then answers.
  // RemoveItems drops the stamped q without building it, so made is {0, 2}. The unstamped r stays
  // until Clear.
  TfsCustomVariable* p = s.FindLocal("p");
  std::unique_ptr<TfsCustomVariable> taken = s.Remove(p);
  EXPECT_EQ(taken.get(), p);
  EXPECT_EQ(s.Remove(nullptr), nullptr);
  EXPECT_EQ(s.FindLocal("p")->Name, "P");  // the next row of the name
  s.RemoveItems(&tag);                     // "q" never made: it goes without being made
  EXPECT_EQ(made, (std::vector<std::size_t>{0, 2}));
  ASSERT_EQ(s.Count(), 1);
  EXPECT_EQ(s.FindLocal("q"), nullptr);
  EXPECT_EQ(s.Items(0)->Name, "r");
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.FindLocal("r"), nullptr);
}

TEST(DeferredItems, NameAndTypeQueriesMakeNothing) {
  std::vector<std::size_t> made;
  TfsScript parent;
  addRows(parent, {"Amount"}, made);
  TfsScript s;
  s.Parent = &parent;
  // Sees and FindTypeCode answer from the rows' Name and TypeCode without building anything.
  EXPECT_TRUE(s.Sees("AMOUNT"));
  EXPECT_FALSE(s.Sees("Amounts"));
  EXPECT_EQ(s.FindTypeCode("amount"), tcFloat);
  EXPECT_EQ(s.FindTypeCode("none"), std::nullopt);
  // "Find already sees the name": the registrations that add nothing then make nothing either.
  s.AddConst("Amount", "Integer", Variant(1));
  s.AddType("Amount", tcInteger);
  EXPECT_EQ(s.Count(), 2);
  // ClassAt(0) is null for the helper at index 0, and the query builds no row.
  EXPECT_EQ(s.ClassAt(0), nullptr);
  EXPECT_TRUE(made.empty());
}

TEST(DeferredItems, ARowThatFailsStaysListedAndIsTriedAgain) {
  std::vector<std::size_t> made;
  TfsScript s;
  s.Clear();
  addRows(s, {"boom", "fine"}, made);
  // A row whose Make raises stays listed, and every lookup or listing that reaches it tries again
  // and raises again. Count stays 2, and the next row is built as usual.
  EXPECT_EQ(errorOf([&] { s.FindLocal("boom"); }), "cannot make boom");
  EXPECT_EQ(errorOf([&] { s.Items(0); }), "cannot make boom");
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Items(1)->Name, "fine");
}

// The members of a class registered for later, with a log of the classes made.
std::vector<std::string>& madeClasses() {
  // The log outlives single tests, so each test that reads it clears it first.
  static std::vector<std::string> log;
  return log;
}
// Every class made gets Twice. With arg 1 the class also gets the default property Items, which is
// how the base's default property arises.
void laterMembers(TfsClassVariable& c, std::size_t arg) {
  madeClasses().push_back(c.Name);
  c.AddMethod("function Twice(x: Integer): Integer", nullptr);
  if (arg == 1) c.AddDefaultProperty("Items", "Integer", "Variant", nullptr);
}

// A class registered for later is the item AddClass and its members would have made: its
// ancestor's default property (taken when it is made, after the ancestor was made whole), its
// own members, its place in the list; until it is used, names and classes of objects are
// answered without making it.
TEST(DeferredItems, ClassesMadeLaterAreTheClassesAddClassMakes) {
  struct Base : HandleObject {};
  struct Derived : Base {};
  const HostClass base = HostClass::of<Base>("TLaterBase", nullptr);
  const HostClass derived = HostClass::of<Derived>("TLaterDerived", &base);
  madeClasses().clear();
  int tag = 0;
  TfsScript s;
  s.AddedBy = &tag;
  // The derived class is registered first and names TLaterBase as its ancestor. A third
  // registration of an already known name returns false. ClassAt and FindTypeCode answer without
  // building either class.
  EXPECT_TRUE(s.AddClassLater(derived, "TLaterBase", &laterMembers, 0));
  EXPECT_TRUE(s.AddClassLater(base, "", &laterMembers, 1));
  EXPECT_FALSE(s.AddClassLater(base, "", &laterMembers, 1));  // the name is known
  s.AddedBy = nullptr;
  ASSERT_EQ(s.Count(), 4);
  EXPECT_EQ(s.ClassAt(2), &derived);
  EXPECT_EQ(s.ClassAt(3), &base);
  EXPECT_EQ(s.FindTypeCode("tlaterbase"), tcClass);
  EXPECT_TRUE(madeClasses().empty());

  // Building the derived class builds its ancestor first, so it can take the ancestor's default
  // property; both keep their list places and the stamp.
  TfsClassVariable* d = s.FindClass("TLaterDerived");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(madeClasses(), (std::vector<std::string>{"TLaterBase", "TLaterDerived"}));
  TfsClassVariable* b = s.FindClass("TLaterBase");
  ASSERT_NE(b->DefaultProperty, nullptr);
  EXPECT_EQ(d->DefaultProperty, b->DefaultProperty);
  EXPECT_EQ(d->AncestorName, "TLaterBase");
  EXPECT_EQ(d->ClassRef, &derived);
  EXPECT_EQ(d->AddedBy, &tag);
  EXPECT_EQ(d->TypeCode, tcClass);
  ASSERT_EQ(d->MemberCount(), 1);
  EXPECT_EQ(d->Member(0)->Name, "Twice");
  EXPECT_EQ(s.Items(2), d);
  EXPECT_EQ(s.Items(3), b);
  s.RemoveItems(&tag);
  EXPECT_EQ(s.Count(), 2);
}

struct Base : HandleObject {};
struct Middle : Base {};
struct Leaf : Middle {};

TEST(ClassOfObject, GivesTheMostDerivedRegisteredClass) {
  const HostClass base = HostClass::of<Base>("TCoBase", nullptr);
  const HostClass middle = HostClass::of<Middle>("TCoMiddle", &base);
  const HostClass leaf = HostClass::of<Leaf>("TCoLeaf", &middle);
  // An object of none of these classes keeps whatever claimed it before (a root class that an
  // earlier registration in this process left, or none).
  HandleObject other;
  const HostClass* otherBefore = ClassOfObject(other);
  // The registration's items are stamped with reg and removed from GlobalScript when reg goes out
  // of scope.
  testing::GlobalRegistration reg;
  // Registration order is leaf, base, middle; ClassOfObject still picks the most derived
  // registered class for each object.
  reg([&](TfsScript& g) {
    g.AddClass(leaf, "TCoMiddle");  // registration order does not matter
    g.AddClass(base, "");
    return g.AddClass(middle, "TCoBase");
  });
  Leaf l;
  Middle m;
  EXPECT_EQ(ClassOfObject(l), &leaf);
  EXPECT_EQ(ClassOfObject(m), &middle);
  EXPECT_EQ(ClassOfObject(other), otherBefore);
}

// Classes registered for later answer for their objects without being made.
TEST(ClassOfObject, KnowsTheClassesRegisteredForLater) {
  const HostClass base = HostClass::of<Base>("TCoLaterBase", nullptr);
  const HostClass leaf = HostClass::of<Leaf>("TCoLaterLeaf", &base);
  testing::GlobalRegistration reg;
  const int before = GlobalScript()->Count();
  reg([&](TfsScript& g) {
    g.AddClassLater(leaf, "TCoLaterBase");
    return g.AddClassLater(base, "");
  });
  Leaf l;
  Middle m;
  EXPECT_EQ(ClassOfObject(l), &leaf);
  // Middle itself is not registered, so its object answers with its nearest registered ancestor,
  // base. Count grows by 2 without either class being built.
  EXPECT_EQ(ClassOfObject(m), &base);
  EXPECT_EQ(GlobalScript()->Count(), before + 2);
}

// Start and shutdown change the process for good: each runs in a child process.
class Service : public EngineService {
 public:
  explicit Service(std::vector<std::string>& log) : log_(log) {}
  // Stopping logs "stop" and removes from GlobalScript the items stamped with this service.
  ~Service() override {
    log_.push_back("stop");
    GlobalScript()->RemoveItems(this);
  }

 private:
  std::vector<std::string>& log_;
};

// Run in a child process, each failing step exits with its own code, and 0 means every step
// passed.
void startAndShutDown() {
  static std::vector<std::string> log;
  const EngineModule modules[] = {{"test", [] {
                                     auto service = std::make_unique<Service>(log);
                                     TfsScript* g = GlobalScript();
                                     g->AddedBy = service.get();
                                     g->AddConst("TestConstant", "Integer", Variant(1));
                                     g->AddedBy = nullptr;
                                     log.push_back("start");
                                     return std::unique_ptr<EngineService>(std::move(service));
                                   }}};
  StartEngine(modules);
  StartEngine(modules);  // a second start does nothing
  if (log != std::vector<std::string>{"start"}) std::exit(2);
  if (!GlobalScript()->Find("TestConstant") || !GlobalEventList()) std::exit(3);
  ShutdownEngine();
  if (log != std::vector<std::string>{"start", "stop"}) std::exit(4);
  if (GlobalScript() != nullptr || GlobalEventList() != nullptr) std::exit(5);
  // After shutdown the name Integer no longer maps to tcInteger; TypeCodeOfName answers tcClass.
  if (TypeCodeOfName("Integer") != tcClass) std::exit(6);
  // A start after the shutdown is a new engine: its modules start again and scripts compile
  // against the built-in types (one test suite after another in one program).
  StartEngine(modules);
  if (log != std::vector<std::string>{"start", "stop", "start"}) std::exit(7);
  if (!GlobalScript() || !GlobalScript()->Find("TestConstant")) std::exit(8);
  {
    TfsScript script;
    script.Parent = GlobalScript();
    script.Lines.setText("var v: Variant; n: Integer; begin v := 'x'; n := Length(v); end.");
    if (!script.Compile()) std::exit(9);
    script.Execute();
    if (script.FindLocal("n")->GetValue().toInt() != 1) std::exit(10);
  }
  ShutdownEngine();
  if (GlobalScript() != nullptr) std::exit(11);
  std::exit(0);
}

TEST(EngineStartDeathTest, ModulesStartOnceStopAtShutdownAndAStartAfterShutdownIsANewEngine) {
  // The threadsafe style re-runs the test binary for the child, so the engine state the child
  // changes does not leak into the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(startAndShutDown(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kv::engine
