/*
 * Tests the script's named items end to end: item texts and source places, host routines fed
 * through call events, host classes with published and added properties, event adapters bound to
 * script procedures, variables and the string and array helpers, handle ids, script routines, and
 * automation members. Host objects live in the HandleTable, and a script value carries only their
 * id, which member helpers turn back into the object through ParentValue. Items are driven with
 * callItem and an argument list, plus a parent value for members; host calls are checked through a
 * CallLog that records each call's name, instance and parameters.
 */
#include "engine/runtime/items.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/runtime/script.h"
#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"
#include "runtime_fixtures.h"
#include "tests/support/recording_dispatch.h"

namespace kv::engine {
namespace {

using testing::callItem;
using testing::CallLog;
using testing::errorOf;
using testing::GlobalRegistration;

// ---- item texts and places

TEST(ItemText, CopiesShareTheTextAndAnAssignmentChangesOnlyItsOwnItem) {
  // b takes a's type text, then a gets new texts; b keeps "Integer", so each item holds its own
  // value after assignment.
  TfsVariable a("Counter", tcInteger, "Integer");
  TfsVariable b("", tcInteger, "");
  b.TypeName = a.TypeName;
  a.TypeName = "Extended";
  a.Name += "2";
  EXPECT_EQ(a.TypeName, "Extended");
  EXPECT_EQ(b.TypeName, "Integer");
  EXPECT_EQ(a.Name, "Counter2");
  EXPECT_TRUE(b.Name.empty());
  EXPECT_EQ(b.Name.str(), std::string());
  EXPECT_EQ("Class " + b.TypeName, "Class Integer");
  b.TypeName.clear();
  EXPECT_TRUE(b.TypeName.empty());
}

// Text() gives back "line:column" only for two numbers around a single colon; every other shape,
// the empty text included, gives an empty text.
TEST(SourcePlace, KeepsLineAndColumnAndGivesNothingForOtherShapes) {
  const struct {
    const char* text;
    const char* back;
  } cases[] = {{"12:5", "12:5"}, {"1:1", "1:1"}, {"", ""},      {"12", ""},
               {"12:", ""},      {":5", ""},     {"1:2:3", ""}, {"a:b", ""}};
  for (const auto& c : cases) {
    const TfsSourcePlace place(c.text);
    EXPECT_EQ(place.Text(), c.back) << c.text;
  }
}

// ---- host routines

TEST(HostRoutine, IsFoundThroughTheParentChainAndWritesByReferenceValuesBack) {
  // answer is what the event returns; edit runs on the parameter array before it returns, here
  // writing 99 into b, the by-reference slot.
  CallLog log;
  log.answer = Variant("done");
  log.edit = [](Variant& params) { params.putElement(1, Variant(99)); };
  TfsScript main;
  // Work is declared on main and found from child through Parent, without regard to case.
  main.Parent = GlobalScript();
  main.AddMethod("function Work(a: Integer; var b: Integer; c: String = 'dflt'): String",
                 log.event());
  TfsScript child;
  child.Parent = &main;

  TfsCustomVariable* found = child.Find("WORK");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(child.FindLocal("Work"), nullptr);
  // Only two arguments are given, so c takes its default and the host sees three parameters.
  EXPECT_EQ(callItem(*found, {Variant(1), Variant(2)}).str(), "done");

  ASSERT_EQ(log.calls.size(), 1u);
  const CallLog::Call& call = log.calls[0];
  // The host gets the name upper-cased and a null instance for a free routine.
  EXPECT_EQ(call.name, "WORK");
  EXPECT_EQ(call.instance, nullptr);
  ASSERT_EQ(call.params.size(), 3u);
  EXPECT_EQ(call.params[0].toInt(), 1);
  EXPECT_EQ(call.params[1].toInt(), 2);
  EXPECT_EQ(call.params[2].str(), "dflt");
  EXPECT_EQ(found->Param(1)->Value.toInt(), 99);  // by reference: the host's value
  EXPECT_EQ(found->Param(0)->Value.toInt(), 1);   // by value: untouched
}

// Only the Latin letters of the declared name are upper-cased for the host.
TEST(HostRoutine, PassesTheNameWithLatinLettersUpperCasedOnly) {
  CallLog log;
  TfsScript s;
  // "Привет_abc": Cyrillic letters reach the host as written.
  TfsMethodHelper* m = s.AddMethod("procedure \xCF\xF0\xE8\xE2\xE5\xF2_abc", log.event());
  callItem(*m, {});
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].name, "\xCF\xF0\xE8\xE2\xE5\xF2_ABC");
  // For this declaration, with no parameters or result type, Description equals Name.
  EXPECT_EQ(m->Description, m->Name);
}

// With no event a function still returns a value of its declared type: integer zero.
TEST(HostRoutine, WithoutACallEventReturnsZero) {
  TfsScript s;
  TfsMethodHelper* m = s.AddMethod("function F(x: Integer): Integer", nullptr);
  const Variant v = callItem(*m, {Variant(5)});
  EXPECT_EQ(v.type(), varInteger);
  EXPECT_EQ(v.rawInt(), 0);
}

// The host writes 7 and then raises; the error text reaches the caller unchanged and x keeps 1, so
// values are copied back only after a normal return.
TEST(HostRoutine, CopiesNothingBackWhenTheHostRaises) {
  TfsScript s;
  TfsMethodHelper* m = s.AddMethod(
      "procedure P(var x: Integer)",
      [](HandleObject*, const HostClass*, std::string_view, Variant& params) -> Variant {
        params.putElement(0, Variant(7));
        raise("host failed");
      });
  EXPECT_EQ(errorOf([&] { callItem(*m, {Variant(1)}); }), "host failed");
  EXPECT_EQ(m->Param(0)->Value.toInt(), 1);
}

// The host's one-element array copies 5 into x; y, with no element to copy from, keeps 2.
TEST(HostRoutine, SurvivesAHostThatReplacesTheParameterArray) {
  TfsScript s;
  TfsMethodHelper* m =
      s.AddMethod("procedure P(var x, y: Integer)",
                  [](HandleObject*, const HostClass*, std::string_view, Variant& params) {
                    params = Variant::arrayOf({Variant(5)});  // shorter than the parameter list
                    return Variant(0);
                  });
  callItem(*m, {Variant(1), Variant(2)});
  EXPECT_EQ(m->Param(0)->Value.toInt(), 5);
  EXPECT_EQ(m->Param(1)->Value.toInt(), 2);
}

TEST(HostRoutine, EveryCallGetsAnArrayOfItsOwnValues) {
  // The host keeps what it was given, replaces the array once, and calls the routine again
  // from inside one call: no call may see the values or the shape of another.
  std::vector<Variant> kept;
  // m is assigned before the first call, so the lambda's nested call through the captured
  // reference reaches the same routine.
  TfsMethodHelper* m = nullptr;
  TfsScript s;
  m = s.AddMethod("function F(a, b: Integer): Integer",
                  [&](HandleObject*, const HostClass*, std::string_view, Variant& params) {
                    kept.push_back(params);
                    const int a = params.getElement(0).toInt();
                    if (a == 2) params = Variant::arrayOf({Variant(0)});
                    if (a == 3) callItem(*m, {Variant(30), Variant(40)});
                    return Variant(a);
                  });
  // Four outer calls plus the nested one from a = 3 make five recorded arrays; the nested (30, 40)
  // is recorded before the outer (4, 40).
  for (int a = 1; a <= 4; ++a) EXPECT_EQ(callItem(*m, {Variant(a), Variant(10 * a)}).toInt(), a);
  const struct { int a, b; } seen[] = {{1, 10}, {2, 20}, {3, 30}, {30, 40}, {4, 40}};
  ASSERT_EQ(kept.size(), std::size(seen));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Every array has bounds 0..1, even the call after the one that replaced its array with a
    // single element.
    ASSERT_EQ(kept[i].arrayLowBound(), 0) << i;
    ASSERT_EQ(kept[i].arrayHighBound(), 1) << i;
    EXPECT_EQ(kept[i].getElement(0).toInt(), seen[i].a) << i;
    EXPECT_EQ(kept[i].getElement(1).toInt(), seen[i].b) << i;
  }
}

// A routine reading its arguments by position: their sum from the number its host data names,
// and the first doubled (by reference).
Variant sumAndDouble(const void* start, std::string_view name, std::span<Variant> params) {
  EXPECT_EQ(name, "ADD");
  // start is the host data given with the event, here 100, so 3 + 4 gives 107.
  std::int32_t sum = *static_cast<const std::int32_t*>(start);
  for (const Variant& v : params) sum += v.toInt();
  params[0] = Variant(params[0].toInt() * 2);
  return Variant(sum);
}

// TfsPositionalCall turns the function and its data pointer into an ordinary CallEvent that
// unpacks the parameter array into a span.
TEST(HostRoutine, ACallByPositionMatchesTheCallWithTheArray) {
  static constexpr std::int32_t kStart = 100;
  TfsScript s;
  TfsMethodHelper* m = s.AddMethod("function Add(var a: Integer; b: Integer): Integer",
                                   TfsPositionalCall{&sumAndDouble, &kStart});
  EXPECT_EQ(callItem(*m, {Variant(3), Variant(4)}).toInt(), 107);
  EXPECT_EQ(m->Param(0)->Value.toInt(), 6);
  EXPECT_EQ(m->Param(1)->Value.toInt(), 4);

  // The same event called with the array, as any host might call it.
  Variant params = Variant::arrayOf({Variant(3), Variant(4)});
  // Called straight with an array, the event writes the doubled 6 back into that array.
  EXPECT_EQ(m->CallEvent(nullptr, nullptr, "ADD", params).toInt(), 107);
  EXPECT_EQ(params.getElement(0).toInt(), 6);

  // Replaced by an event of another kind, the routine calls that one.
  m->CallEvent = [](HandleObject*, const HostClass*, std::string_view, Variant&) {
    return Variant(-1);
  };
  EXPECT_EQ(callItem(*m, {Variant(3), Variant(4)}).toInt(), -1);
  // The new event leaves the array alone, so x keeps the argument 3 passed by this call.
  EXPECT_EQ(m->Param(0)->Value.toInt(), 3);
}

// ---- host classes

struct Widget : HandleObject {
  // Plain fields behind the published properties; the tests read them to see what each write
  // stored.
  std::string name = "w";
  std::int32_t tag = 0;
  std::int32_t visible = 1;
  std::int32_t kind = 0;
  double ratio = 0.5;
  std::int32_t count = 3;
  // Set by the OnClick event setter to the adapter made for this object.
  TfsCustomEvent* onClick = nullptr;
};
struct Button : Widget {};
// The pure virtual destructor makes Shape abstract, so the script cannot create it.
struct Shape : HandleObject {
  virtual ~Shape() = 0;
};
Shape::~Shape() = default;

// Builds a published property whose getter reads the member through dynamic_cast to T; a read-only
// property gets no setter.
template <class T, class M>
PublishedProperty field(const char* name, PropKind kind, const char* typeName, M T::*member,
                        bool writable = true) {
  PublishedProperty p{name, kind, typeName, nullptr, nullptr};
  p.get = [member](HandleObject& o) { return Variant(dynamic_cast<T&>(o).*member); };
  // The setter reads the raw field for the member's type: text for std::string, double for double,
  // int32 for the rest.
  if (writable)
    p.set = [member](HandleObject& o, const Variant& v) {
      if constexpr (std::is_same_v<M, std::string>)
        dynamic_cast<T&>(o).*member = v.str();
      else if constexpr (std::is_same_v<M, double>)
        dynamic_cast<T&>(o).*member = v.rawDouble();
      else
        dynamic_cast<T&>(o).*member = v.rawInt();
    };
  return p;
}

// Six properties plus OnClick, published as a Method and given an event setter that stores the
// adapter on the widget; Count has no setter.
HostClass makeWidgetClass() {
  HostClass c = HostClass::of<Widget>("TWidget", nullptr);
  c.publish(field("Name", PropKind::String, "", &Widget::name))
      .publish(field("Tag", PropKind::Integer, "", &Widget::tag))
      .publish(field("Visible", PropKind::Enumeration, "boolean", &Widget::visible))
      .publish(field("Kind", PropKind::Enumeration, "TKind", &Widget::kind))
      .publish(field("Ratio", PropKind::Float, "", &Widget::ratio))
      .publish(field("Count", PropKind::Integer, "", &Widget::count, false))
      .publish({"OnClick", PropKind::Method, "", nullptr, nullptr})
      .publishEvent({"OnClick", [](HandleObject& o, TfsCustomEvent* e) {
                       dynamic_cast<Widget&>(o).onClick = e;
                     }});
  return c;
}

// TWidget is registered first, and TButton then names it as its ancestor; TearDown releases every
// handle the test made through make or pushed to ids_.
class HostClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    widget_ = reg_([&](TfsScript& g) { return g.AddClass(widgetClass_, ""); });
    button_ = reg_([&](TfsScript& g) { return g.AddClass(buttonClass_, "TWidget"); });
    ASSERT_NE(widget_, nullptr);
    ASSERT_NE(button_, nullptr);
  }
  void TearDown() override {
    for (HandleTable::Id id : ids_) HandleTable::instance().release(id);
  }
  // A live widget object and its script value.
  template <class T = Widget>
  std::pair<T*, Variant> make() {
    // The HandleTable takes ownership; the id is the script value, the raw pointer is for checking
    // fields.
    auto object = std::make_unique<T>();
    T* raw = object.get();
    const HandleTable::Id id = HandleTable::instance().add(std::move(object));
    ids_.push_back(id);
    return {raw, Variant(id)};
  }
  TfsPropertyHelper* property(const char* name) {
    return dynamic_cast<TfsPropertyHelper*>(widget_->FindMember(name));
  }

  // Members initialise in declaration order, so widgetClass_ exists before buttonClass_ takes its
  // address and before SetUp registers them.
  const HostClass widgetClass_ = makeWidgetClass();
  const HostClass buttonClass_ = HostClass::of<Button>("TButton", &widgetClass_);
  GlobalRegistration reg_;
  TfsClassVariable* widget_ = nullptr;
  TfsClassVariable* button_ = nullptr;
  std::vector<HandleTable::Id> ids_;
};

TEST_F(HostClasses, ListTheirPublishedPropertiesWithTypes) {
  struct Row {
    const char* name;
    TfsTypeCode code;
    const char* typeName;
    bool readOnly;
  };
  const Row rows[] = {
      {"Name", tcString, "", false},
      {"Tag", tcInteger, "", false},
      {"Visible", tcBoolean, "Boolean", false},
      {"Kind", tcEnum, "TKind", false},
      {"Ratio", tcFloat, "", false},
      {"Count", tcInteger, "", true},
  };
  // OnClick is published too but is an event, not a property, so six members remain.
  ASSERT_EQ(widget_->MemberCount(), 6);  // the event is not a property
  for (int i = 0; i < 6; ++i) {
    const auto* p = dynamic_cast<const TfsPropertyHelper*>(widget_->Member(i));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name, rows[i].name);
    EXPECT_EQ(p->TypeCode, rows[i].code) << rows[i].name;
    // An Enumeration property typed "boolean" is listed as tcBoolean with the name "Boolean".
    EXPECT_EQ(p->TypeName, rows[i].typeName) << rows[i].name;
    EXPECT_EQ(p->IsReadOnly, rows[i].readOnly) << rows[i].name;
    EXPECT_TRUE(p->IsPublished);
  }
  // A descendant lists its ancestor's published properties too, in the same order.
  ASSERT_EQ(button_->MemberCount(), 6);
  EXPECT_EQ(button_->Member(0)->Name, "Name");
  EXPECT_EQ(button_->Member(0)->TypeCode, tcString);
}

TEST_F(HostClasses, ReadAndWritePublishedPropertiesByKind) {
  auto [w, ref] = make();
  const auto write = [&](const char* name, const Variant& v) {
    TfsPropertyHelper* p = property(name);
    p->ParentValue = ref;
    p->SetValue(v);
  };
  const auto read = [&](const char* name) {
    TfsPropertyHelper* p = property(name);
    p->ParentValue = ref;
    return p->GetValue();
  };
  write("name", Variant(42));  // ASCII case-blind member lookup; stored as text
  EXPECT_EQ(w->name, "42");
  write("Tag", Variant(2.5));  // ordinal: rounded, ties to even
  EXPECT_EQ(w->tag, 2);
  write("Visible", Variant(true));
  EXPECT_EQ(w->visible, 1);
  write("Visible", Variant(false));
  EXPECT_EQ(w->visible, 0);
  write("Ratio", Variant("0.25"));
  EXPECT_DOUBLE_EQ(w->ratio, 0.25);
  write("Count", Variant(10));  // read-only: ignored
  EXPECT_EQ(w->count, 3);

  // The host stores 5, and the read turns any non-zero value into a Boolean true.
  w->visible = 5;
  const Variant visible = read("Visible");
  EXPECT_EQ(visible.type(), varBoolean);
  EXPECT_TRUE(visible.rawBool());
  EXPECT_EQ(read("Name").str(), "42");
  EXPECT_EQ(read("Tag").rawInt(), 2);
  EXPECT_DOUBLE_EQ(read("Ratio").rawDouble(), 0.25);
}

// Id 0 is the nil object; an id the HandleTable does not know is reported with its number.
TEST_F(HostClasses, RefuseNilAndUnknownObjects) {
  TfsPropertyHelper* tag = property("Tag");
  tag->ParentValue = Variant(0);
  EXPECT_EQ(errorOf([&] { tag->GetValue(); }), std::string(msg::kNilObject));
  tag->ParentValue = Variant(987654321);
  EXPECT_EQ(errorOf([&] { tag->GetValue(); }), "Invalid object reference (987654321)");
}

TEST_F(HostClasses, BooleanPropertiesTurnAnyHostValueIntoABoolean) {
  struct Case {
    Variant hostValue;
    bool expected;
  };
  const Case cases[] = {{Variant(5), true},
                        {Variant(0), false},
                        {Variant(-1), true},
                        {Variant(true), true},
                        {Variant(false), false}};
  for (const Case& c : cases) {
    std::string asked;
    // With only a getter the added property is read-only; the getter gets the upper-cased name.
    TfsPropertyHelper* p = widget_->AddProperty(
        "Flag", "Boolean",
        [&](HandleObject*, const HostClass*, std::string_view name) {
          asked = name;
          return c.hostValue;
        },
        nullptr);
    // Parent 0 is the nil object, yet the added property's getter still runs, where a published
    // property would refuse it.
    p->ParentValue = Variant(0);
    const Variant v = p->GetValue();
    EXPECT_EQ(v.type(), varBoolean);
    EXPECT_EQ(v.rawBool(), c.expected) << varToStr(c.hostValue);
    EXPECT_EQ(asked, "FLAG");
    EXPECT_TRUE(p->IsReadOnly);
  }
}

// The setter receives the object behind the id, the host class and the upper-cased name.
TEST_F(HostClasses, PropertyEventsReceiveTheInstanceAndTheValue) {
  auto [w, ref] = make();
  HandleObject* seen = nullptr;
  Variant written;
  TfsPropertyHelper* p = widget_->AddProperty(
      "Caption", "String", nullptr,
      [&](HandleObject* instance, const HostClass* cls, std::string_view name, const Variant& v) {
        seen = instance;
        written = v;
        EXPECT_EQ(cls, &widgetClass_);
        EXPECT_EQ(name, "CAPTION");
      });
  p->ParentValue = ref;
  p->SetValue(Variant("hi"));
  EXPECT_EQ(seen, w);
  EXPECT_EQ(written.str(), "hi");
}

// The index list text becomes parameters p0, p1 in the syntax, and the property becomes the class
// default.
TEST_F(HostClasses, IndexedPropertiesCallGetAndSetWithTheirIndexes) {
  CallLog log;
  log.answer = Variant("cell");
  TfsMethodHelper* cells =
      widget_->AddDefaultProperty("Cells", "Integer, String", "String", log.event());
  EXPECT_EQ(widget_->DefaultProperty, cells);
  EXPECT_EQ(cells->Syntax, "function Cells(p0: Integer; p1: String): String");
  EXPECT_TRUE(cells->IsIndexedProperty);
  auto [w, ref] = make();

  EXPECT_EQ(callItem(*cells, {Variant(3), Variant("b")}, ref).str(), "cell");
  // The write reuses the indexes of the last read (3, "b") and puts the value last, so the host
  // gets three parameters under "CELLS.SET".
  cells->SetValue(Variant("new"));

  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0].name, "CELLS.GET");
  EXPECT_EQ(log.calls[0].instance, w);
  EXPECT_EQ(log.calls[0].classType, &widgetClass_);
  ASSERT_EQ(log.calls[0].params.size(), 2u);
  EXPECT_EQ(log.calls[0].params[1].str(), "b");
  EXPECT_EQ(log.calls[1].name, "CELLS.SET");
  ASSERT_EQ(log.calls[1].params.size(), 3u);
  EXPECT_EQ(log.calls[1].params[0].toInt(), 3);
  EXPECT_EQ(log.calls[1].params[2].str(), "new");  // the value comes last

  // A plain method ignores writes.
  TfsMethodHelper* m = widget_->AddMethod("procedure Paint", log.event());
  // A plain method makes no host call on a write, so the log keeps two entries.
  m->SetValue(Variant(1));
  EXPECT_EQ(log.calls.size(), 2u);
}

// With one argument the class item casts: the argument's value comes back unchanged, here 12345.
TEST_F(HostClasses, TheClassItemCastsOneArgumentAndCreatesWithoutOne) {
  EXPECT_EQ(callItem(*widget_, {Variant(12345)}).toInt(), 12345);
  EXPECT_TRUE(widget_->Param(0)->Value.isNull());  // the cast argument is reset

  // Without an argument each call creates a new Button in the HandleTable, so the two ids differ;
  // they go to ids_ for release.
  const Variant a = callItem(*button_, {});
  const Variant b = callItem(*button_, {});
  ids_.push_back(a.toInt());
  ids_.push_back(b.toInt());
  EXPECT_NE(a.toInt(), b.toInt());
  HandleObject* object = ObjectOfValue(a);
  ASSERT_NE(object, nullptr);
  EXPECT_NE(dynamic_cast<Button*>(object), nullptr);
  EXPECT_EQ(ClassOfObject(*object), &buttonClass_);
}

// An abstract host class raises with its name instead of creating an object.
TEST_F(HostClasses, AnAbstractClassCannotBeCreated) {
  const HostClass shape = HostClass::of<Shape>("TShape", nullptr);
  TfsClassVariable* cls = reg_([&](TfsScript& g) { return g.AddClass(shape, ""); });
  EXPECT_EQ(errorOf([&] { callItem(*cls, {}); }), "Cannot create an instance of class TShape");
}

// A constructor declaration becomes a function named after it, typed tcConstructor, with ClassRef
// pointing at the host class and its parameters kept.
TEST_F(HostClasses, ConstructorsBecomeFunctionsOfTypeConstructor) {
  CallLog log;
  TfsMethodHelper* create =
      widget_->AddConstructor("constructor Create(AOwner: TComponent)", log.event());
  EXPECT_EQ(create->Name, "Create");
  EXPECT_EQ(create->TypeCode, tcConstructor);
  EXPECT_EQ(create->ClassRef, &widgetClass_);
  ASSERT_EQ(create->Count(), 1);
  EXPECT_EQ(create->Param(0)->Name, "AOwner");
}

// A member missing from the class is looked for in its ancestors, without regard to ASCII case.
TEST_F(HostClasses, FindMemberSearchesTheAncestorsAndEndsOnACycle) {
  TfsMethodHelper* paint = widget_->AddMethod("procedure Paint", nullptr);
  EXPECT_EQ(button_->FindMember("PAINT"), paint);
  EXPECT_EQ(button_->FindMember("Missing"), nullptr);
  // Cyrillic letters compare exactly: members compare ASCII letters only.
  widget_->AddMethod("procedure \xCF\xF0\xE8", nullptr);  // "При"
  EXPECT_NE(button_->FindMember("\xCF\xF0\xE8"), nullptr);
  // This lookup differs from the one above only in its first byte and finds nothing.
  EXPECT_EQ(button_->FindMember("\xEF\xF0\xE8"), nullptr);

  // TLoop names itself as ancestor; the lookup still ends with nullptr.
  const HostClass loop = HostClass::of<Widget>("TLoop", nullptr);
  TfsClassVariable* cls = reg_([&](TfsScript& g) { return g.AddClass(loop, "TLoop"); });
  EXPECT_EQ(cls->FindMember("Nothing"), nullptr);
}

// A class registered under an ancestor with a default property starts with that same property as
// its default.
TEST_F(HostClasses, AClassTakesOverItsAncestorsDefaultProperty) {
  TfsMethodHelper* items = widget_->AddDefaultProperty("Items", "Integer", "String", nullptr);
  const HostClass panel = HostClass::of<Widget>("TPanel", &widgetClass_);
  TfsClassVariable* cls = reg_([&](TfsScript& g) { return g.AddClass(panel, "TWidget"); });
  EXPECT_EQ(cls->DefaultProperty, items);
  // Registering the same host class a second time gives nullptr.
  EXPECT_EQ(reg_([&](TfsScript& g) { return g.AddClass(panel, "TWidget"); }), nullptr);
}

// ---- event properties

class Events : public HostClasses {
 protected:
  void SetUp() override {
    HostClasses::SetUp();
    // The factory makes the adapter that ties the object to the script routine chosen as handler.
    onClick_ = widget_->AddEvent("OnClick", [](HandleObject* instance, TfsProcVariable* handler) {
      return std::make_unique<TfsCustomEvent>(instance, handler);
    });
    // The last argument picks procedure (false) or function (true): Clicked is a procedure, Answer
    // a function.
    auto proc = std::make_unique<TfsProcVariable>("Clicked", tcInteger, "", &scope_, false);
    clicked_ = scope_.Add(std::move(proc));
    scope_.Add(std::make_unique<TfsProcVariable>("Answer", tcInteger, "Integer", &scope_, true));
    scope_.Add(std::make_unique<TfsVariable>("Counter", tcInteger, "Integer"));
    // Program is the scope where the event looks up handler names.
    onClick_->Program = &scope_;
  }
  TfsScript scope_;
  TfsEventHelper* onClick_ = nullptr;
  TfsProcVariable* clicked_ = nullptr;
};

// The name is matched without regard to case; the adapter goes into GlobalEventList and onto the
// widget.
TEST_F(Events, AProcedureNameBindsAnAdapterAndNilClearsIt) {
  auto [w, ref] = make();
  onClick_->ParentValue = ref;
  const int before = GlobalEventList()->Count();
  onClick_->SetValue(Variant("clicked"));
  ASSERT_NE(w->onClick, nullptr);
  EXPECT_EQ(w->onClick->Handler, clicked_);
  EXPECT_EQ(w->onClick->Instance, w);
  EXPECT_EQ(GlobalEventList()->Count(), before + 1);
  // Reading an event property gives an empty text, not the handler's name.
  EXPECT_EQ(onClick_->GetValue().str(), "");

  // Writing 0 clears only the widget's field; the adapter stays in GlobalEventList until
  // RemoveInstanceEvents drops the instance's adapters.
  onClick_->SetValue(Variant(0));
  EXPECT_EQ(w->onClick, nullptr);
  GlobalEventList()->RemoveInstanceEvents(w);
  EXPECT_EQ(GlobalEventList()->Count(), before);
}

// Each assignment makes a fresh adapter; the first stays listed, and RemoveInstanceEvents drops
// both.
TEST_F(Events, AssigningTwiceKeepsBothAdaptersAndInstallsTheLast) {
  auto [w, ref] = make();
  onClick_->ParentValue = ref;
  const int before = GlobalEventList()->Count();
  onClick_->SetValue(Variant("Clicked"));
  TfsCustomEvent* first = w->onClick;
  onClick_->SetValue(Variant("Clicked"));
  EXPECT_NE(w->onClick, first);
  EXPECT_EQ(GlobalEventList()->Count(), before + 2);
  GlobalEventList()->RemoveInstanceEvents(w);
  EXPECT_EQ(GlobalEventList()->Count(), before);
}

TEST_F(Events, OnlyARoutineMayHandleAnEvent) {
  auto [w, ref] = make();
  onClick_->ParentValue = ref;
  // A variable, an unknown name and an empty name all raise the same error and install nothing.
  for (const char* name : {"Counter", "Nobody", ""}) {
    EXPECT_EQ(errorOf([&] { onClick_->SetValue(Variant(name)); }), std::string(msg::kNotAProcedure))
        << name;
  }
  EXPECT_EQ(w->onClick, nullptr);
  // A function handles it too, its result dropped: JScript declares nothing else.
  onClick_->SetValue(Variant("Answer"));
  ASSERT_NE(w->onClick, nullptr);
  EXPECT_EQ(w->onClick->Handler->Name, "Answer");
  GlobalEventList()->RemoveInstanceEvents(w);
}

// Clearing the scope frees the handler routine; the adapter survives with its Handler set to null.
TEST_F(Events, FreeingTheDeclaringScopeDropsTheHandler) {
  auto [w, ref] = make();
  onClick_->ParentValue = ref;
  onClick_->SetValue(Variant("Clicked"));
  TfsCustomEvent* adapter = w->onClick;
  ASSERT_NE(adapter, nullptr);
  scope_.Clear();
  EXPECT_EQ(adapter->Handler, nullptr);
  GlobalEventList()->RemoveInstanceEvents(w);
}

// ---- variables and helpers

TEST(Items, DisplayTypeNames) {
  struct Case {
    TfsTypeCode code;
    const char* typeName;
    const char* expected;
  };
  const Case cases[] = {
      {tcInteger, "Word", "Integer"},
      {tcBoolean, "", "Boolean"},
      {tcFloat, "Double", "Extended"},
      {tcChar, "", "Char"},
      {tcString, "", "String"},
      {tcClass, "TStringList", "Class TStringList"},
      {tcArray, "", "Array"},
      {tcVariant, "", "Variant"},
      {tcEnum, "TShiftState", "TShiftState"},
      {tcConstructor, "TObject", "Variant"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TfsVariable("x", c.code, c.typeName).DisplayTypeName(), c.expected);
}

// Unset, the value reads null; once read-only, writes are dropped without an error.
TEST(Items, DefaultValueAccessHonoursReadOnly) {
  TfsVariable v("v", tcInteger, "Integer");
  EXPECT_TRUE(v.GetValue().isNull());
  v.SetValue(Variant(3));
  v.IsReadOnly = true;
  v.SetValue(Variant(4));
  EXPECT_EQ(v.GetValue().toInt(), 3);
}

// Unset reads as empty text; a number is stored as its text; a write of null raises and leaves Str
// as it was.
TEST(Items, AStringVariableHoldsTextAndRefusesNull) {
  TfsstringVariable s("s", tcString, "String");
  EXPECT_EQ(s.GetValue().str(), "");
  s.SetValue(Variant(15));
  EXPECT_EQ(s.GetValue().type(), varString);
  EXPECT_EQ(s.GetValue().str(), "15");
  // Unlike the plain variable, this write still lands while IsReadOnly is set.
  s.IsReadOnly = true;
  s.SetValue(Variant("x"));
  EXPECT_EQ(s.Str, "x");
  EXPECT_EQ(errorOf([&] { s.SetValue(Variant::null()); }), std::string(msg::kInvalidVarCast));
  EXPECT_EQ(s.Str, "x");
}

// The helper reads one character at a 1-based position of its parent value: an OLE text directly,
// a number through its text, so 123 at position 2 gives "2" and position 4 is out of range.
TEST(Items, TheStringHelperReadsAndWritesOneCharacter) {
  TfsStringHelper helper;
  TfsstringVariable s("s", tcString, "String");
  s.Str = "abc";
  helper.ParentRef = &s;
  // A text of either kind is read where it stands, any other value through its text.
  EXPECT_EQ(callItem(helper, {Variant(3)}, Variant::fromOleStr("abc")).str(), "c");
  EXPECT_EQ(callItem(helper, {Variant(2)}, Variant(123)).str(), "2");
  EXPECT_EQ(errorOf([&] { callItem(helper, {Variant(4)}, Variant(123)); }),
            std::string(msg::kRangeError));
  EXPECT_EQ(callItem(helper, {Variant(2)}, Variant("abc")).str(), "b");
  // The write goes to the position of the last call (2) and uses the first character of the text:
  // "abc" becomes "aXc".
  helper.SetValue(Variant("XY"));
  EXPECT_EQ(s.Str, "aXc");

  for (int position : {0, 4, -1}) {
    EXPECT_EQ(errorOf([&] { callItem(helper, {Variant(position)}, Variant("abc")); }),
              std::string(msg::kRangeError))
        << position;
  }
  // Position 1 is valid, so the failure below comes from the empty text alone, and Str keeps
  // "aXc".
  callItem(helper, {Variant(1)}, Variant("abc"));
  EXPECT_EQ(errorOf([&] { helper.SetValue(Variant("")); }), std::string(msg::kRangeError));
  EXPECT_EQ(s.Str, "aXc");
}

TEST(Items, TheArrayHelperReachesElementsOfOneToThreeDimensions) {
  // A dimension count of -1 gives three index parameters, only the first required.
  TfsArrayHelper helper("", -1, tcVariant, "");
  EXPECT_EQ(helper.Count(), 3);
  EXPECT_EQ(helper.RequiredParamCount(), 1);
  TfsVariable a("a", tcArray, "");
  helper.ParentRef = &a;

  // Unused index slots are set to null, so each case gives only as many indexes as its array has
  // dimensions.
  const auto at = [&](std::vector<Variant> indexes) {
    for (int k = 0; k < 3; ++k)
      helper.Param(k)->Value = k < static_cast<int>(indexes.size()) ? indexes[k] : Variant::null();
  };
  a.Value = Variant::createArray({{1, 3}}, varVariant);
  at({Variant(2.5)});  // rounds to 2
  helper.SetValue(Variant("two"));
  EXPECT_EQ(a.Value.getElement(2).str(), "two");
  EXPECT_EQ(helper.GetValue().str(), "two");

  a.Value = Variant::createArray({{0, 1}, {0, 1}, {0, 1}}, varVariant);
  at({Variant(1), Variant(0), Variant(1)});
  helper.SetValue(Variant(7));
  const int idx[] = {1, 0, 1};
  EXPECT_EQ(a.Value.getElement(idx).toInt(), 7);
  EXPECT_EQ(helper.GetValue().toInt(), 7);

  // 2 lies outside 0..1 in the first dimension, so the read raises a bounds error.
  at({Variant(2), Variant(0), Variant(0)});
  EXPECT_EQ(errorOf([&] { helper.GetValue(); }), std::string(msg::kVarArrayBounds));

  a.Value = Variant(5);  // no array: null read, nothing written
  EXPECT_TRUE(helper.GetValue().isNull());
  helper.SetValue(Variant(1));
  EXPECT_EQ(a.Value.toInt(), 5);

  // One index against a two-dimensional value raises the same bounds error.
  TfsArrayHelper oneDim("", 1, tcInteger, "");  // too few indexes for a 2-D value
  oneDim.ParentRef = &a;
  a.Value = Variant::createArray({{0, 1}, {0, 1}}, varVariant);
  oneDim.Param(0)->Value = Variant(0);
  EXPECT_EQ(errorOf([&] { oneDim.GetValue(); }), std::string(msg::kVarArrayBounds));
}

TEST(Items, ObjectValuesAreValidatedHandleIds) {
  EXPECT_EQ(ObjectOfValue(Variant::null()), nullptr);
  EXPECT_EQ(ObjectOfValue(Variant()), nullptr);
  EXPECT_EQ(ObjectOfValue(Variant(0)), nullptr);
  auto owned = std::make_unique<Widget>();
  Widget* raw = owned.get();
  // The table does not own this object, so owned still deletes it; naming the same pointer again
  // gives the same id.
  const Variant ref = ValueOfObject(raw);  // named on demand, borrowed
  EXPECT_EQ(ObjectOfValue(ref), raw);
  EXPECT_EQ(ValueOfObject(raw).toInt(), ref.toInt());
  // After release the id is unknown, and a lookup raises with the id in the message.
  HandleTable::instance().release(ref.toInt());
  EXPECT_EQ(errorOf([&] { ObjectOfValue(ref); }),
            "Invalid object reference (" + std::to_string(ref.toInt()) + ")");
  EXPECT_EQ(ValueOfObject(nullptr).toInt(), 0);
}

// ---- script routines

TEST(ScriptRoutine, ReturnsItsResultAndKeepsItsParametersInItsScope) {
  // A function (last argument true) is read-only, its local scope hangs under outer, and it gets a
  // result item.
  TfsScript outer;
  TfsProcVariable f("F", tcInteger, "Integer", &outer, true);
  EXPECT_TRUE(f.IsReadOnly);
  EXPECT_EQ(f.LocalScript->Parent, &outer);
  TfsParamItem* p =
      f.AddParameter(std::make_unique<TfsParamItem>("x", tcInteger, "", false, false));
  EXPECT_EQ(f.LocalScript->FindLocal("X"), p);
  ASSERT_NE(f.RefItem, nullptr);
  EXPECT_EQ(f.LocalScript->FindLocal("result"), f.RefItem);
  // The body reads x and writes twice its value into Result, so 21 gives 42.
  testing::addAction(*f.LocalScript, [&] { f.RefItem->SetValue(p->GetValue() * Variant(2)); });
  EXPECT_EQ(callItem(f, {Variant(21)}).toInt(), 42);

  // A procedure has no Result item and reads as null.
  TfsProcVariable proc("P", tcInteger, "", &outer, false);
  EXPECT_EQ(proc.LocalScript->FindLocal("Result"), nullptr);
  EXPECT_TRUE(proc.GetValue().isNull());
}

TEST(ScriptRoutine, ResetsItsStateWhenTheBodyRaises) {
  TfsScript outer;
  bool sawExecuting = false;
  TfsScript* sawRunning = nullptr;
  outer.OnRunLine = [](TfsScript&, std::string_view, std::string_view) {};
  TfsProcVariable f("F", tcInteger, "", &outer, false);
  testing::addAction(*f.LocalScript, [&] {
    sawExecuting = f.IsExecuting;
    sawRunning = outer.RunningScope;
    EXPECT_TRUE(f.LocalScript->IsRunning);
    f.LocalScript->ExitFlag = true;
    raise("boom");
  });
  outer.RunningScope = &outer;
  EXPECT_EQ(errorOf([&] { f.GetValue(); }), "boom");
  EXPECT_TRUE(sawExecuting);
  EXPECT_EQ(sawRunning, f.LocalScript.get());
  EXPECT_FALSE(f.IsExecuting);
  EXPECT_FALSE(f.LocalScript->IsRunning);
  EXPECT_FALSE(f.LocalScript->ExitFlag);
  EXPECT_EQ(outer.RunningScope, &outer);
}

// Each call reads itself again until the depth limit raises kStackOverflow, more than 100 levels
// down.
TEST(ScriptRoutine, RunawayRecursionEndsInStackOverflow) {
  TfsScript outer;
  TfsProcVariable f("F", tcInteger, "", &outer, false);
  int depth = 0;
  testing::addAction(*f.LocalScript, [&] {
    ++depth;
    f.GetValue();
  });
  EXPECT_EQ(errorOf([&] { f.GetValue(); }), std::string(msg::kStackOverflow));
  // IsExecuting is cleared on the way out, and the depth count is unwound, so g below runs
  // normally.
  EXPECT_GT(depth, 100);
  EXPECT_FALSE(f.IsExecuting);
  // The depth count is back: a plain call runs again.
  TfsProcVariable g("G", tcInteger, "", &outer, false);
  EXPECT_NO_THROW(g.GetValue());
}

TEST(ScriptRoutine, SavesAndRestoresItsLocals) {
  TfsScript outer;
  TfsProcVariable f("F", tcString, "String", &outer, true);
  TfsParamItem* p =
      f.AddParameter(std::make_unique<TfsParamItem>("x", tcInteger, "", false, false));
  auto* local = f.LocalScript->Add(std::make_unique<TfsstringVariable>("s", tcString, "String"));
  p->SetValue(Variant(1));
  local->SetValue(Variant("one"));
  f.RefItem->SetValue(Variant("r"));
  // SaveLocals captures parameters, locals and the result in one vector; RestoreLocals puts back
  // all three.
  const std::vector<Variant> saved = f.SaveLocals();
  p->SetValue(Variant(2));
  local->SetValue(Variant("two"));
  f.RefItem->SetValue(Variant("q"));
  f.RestoreLocals(saved);
  EXPECT_EQ(p->GetValue().toInt(), 1);
  EXPECT_EQ(local->GetValue().str(), "one");
  EXPECT_EQ(f.RefItem->GetValue().str(), "r");
}

// ---- automation members

// The helper's side of the channel: flags, result place and argument order per use. The
// scripts' view of the same paths is in the standard library's tests.
TEST(OleHelper, FlagsResultPlaceAndArgumentOrder) {
  auto log = std::make_shared<kv::testing::CallLog>();
  auto object = makeIntrusive<kv::testing::RecordingDispatch>(log);
  std::vector<bool> resultWanted;
  // Records whether each call got a result place and fills it with "r" when it did.
  const auto record = [&](std::span<Variant>, Variant* result) {
    resultWanted.push_back(result != nullptr);
    if (result) *result = Variant("r");
    return kOleOk;
  };
  object->on("Quit", record).on("Cells", record);
  // The parent value is the interface itself, not a handle id.
  const Variant ref{DispatchPtr(object)};

  TfsOLEHelper quit("quit");
  quit.ParentValue = ref;
  // Without NeedResult no result place is passed and the read gives an empty value.
  quit.NeedResult = false;
  EXPECT_TRUE(quit.GetValue().isEmpty());
  quit.NeedResult = true;
  const Variant r = quit.GetValue();
  EXPECT_EQ(r.type(), varOleStr);  // a server's text comes back as an OLE text

  TfsOLEHelper cells("Cells");
  cells.AddParam(std::make_unique<TfsParamItem>("", tcVariant, "", false, false));
  cells.AddParam(std::make_unique<TfsParamItem>("", tcVariant, "", false, false));
  callItem(cells, {Variant(1), Variant("b")}, ref);
  cells.NeedResult = false;
  cells.GetValue();
  // The write sends the value as one more argument and asks for no result.
  cells.SetValue(Variant(2.5));

  EXPECT_EQ(*log, (kv::testing::CallLog{"quit 1 ()", "quit 3 ()", "Cells 1 (3,8)", "Cells 1 (3,8)",
                                        "Cells 4 (3,8,5)"}));
  // Only the result-wanted reads pass a result place: quit with NeedResult, and the first Cells
  // read.
  EXPECT_EQ(resultWanted, (std::vector<bool>{false, true, true, false, false}));
}

TEST(OleHelper, FailuresRaiseTheirOwnStatus) {
  auto log = std::make_shared<kv::testing::CallLog>();
  auto object = makeIntrusive<kv::testing::RecordingDispatch>(log);
  object->on("Boom", [](std::span<Variant>, Variant*) { return kOleException; });
  const Variant ref{DispatchPtr(object)};
  struct Case {
    const char* name;
    Variant parent;
    int args;
    std::string want;
  };
  // Unknown names and failing calls raise with their status and name; a parent that is not a live
  // interface raises the cast error.
  const Case cases[] = {
      {"Foo", ref, 0, "OLE error 80020006: Foo"},
      {"Boom", ref, 1, "OLE error 80020009: Boom"},
      {"Foo", Variant(5), 0, std::string(msg::kInvalidVarCast)},
      {"Foo", Variant(DispatchPtr()), 0, std::string(msg::kInvalidVarCast)},  // nil interface
      {"Foo", Variant(), 0, std::string(msg::kInvalidVarCast)},
      {"Boom", ref, 64, std::string(msg::kTooManyOleArgs)},  // 64 and the value to write
  };
  for (const Case& c : cases) {
    TfsOLEHelper h(c.name);
    h.ParentValue = c.parent;
    // The last case has 64 indexes; with the value written that makes 65 arguments.
    for (int i = 0; i < c.args; ++i)
      h.AddParam(std::make_unique<TfsParamItem>("", tcVariant, "", false, false));
    EXPECT_EQ(errorOf([&] { h.SetValue(Variant(1)); }), c.want) << c.name << " " << c.args;
  }
  // A failed lookup makes no call; the 65-argument call makes no lookup either.
  EXPECT_EQ(*log, (kv::testing::CallLog{"?Foo", "Boom 4 (1,3)"}));
}

}  // namespace
}  // namespace kv::engine
