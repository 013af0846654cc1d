// Event adapters on a host class with one event per adapter: the values a handler receives,
// what comes back, a re-entrant event dropped whole, a freed handler doing nothing, and
// adapters going with their object, also when a handler frees its own Sender.
#include <gtest/gtest.h>

#include <string>

#include "../runtime/script_harness.h"
#include "engine/runtime/events.h"
#include "engine/runtime/script.h"
#include "engine/stdlib/classes.h"
#include "engine/stdlib/functions.h"
#include "platform/component.h"

namespace kv::engine {
namespace {

// A component whose event slots hold raw pointers to the adapters a script assigns. The setters
// built by slotOf fill them, and the tests raise events by calling DoEvent on the slots directly.
struct EventHost : Component {
  TfsNotifyEvent* onClick = nullptr;
  TfsMouseEvent* onMouseDown = nullptr;
  TfsMouseMoveEvent* onMouseMove = nullptr;
  TfsKeyEvent* onKeyDown = nullptr;
  TfsKeyPressEvent* onKeyPress = nullptr;
  TfsCloseEvent* onClose = nullptr;
  TfsCloseQueryEvent* onCloseQuery = nullptr;
  TfsCanResizeEvent* onCanResize = nullptr;
  // Key that Press hands to its KeyPress adapter by reference. The re-entrancy test reads it
  // afterwards to see that a dropped inner event copied nothing back.
  char innerKey = 0;
};

// Builds the setter for one published event. The object is cast to EventHost, which throws
// std::bad_cast for any other object. The adapter is cast to T, which stores null when the adapter
// is of another type.
template <class T, T* EventHost::*slot>
PublishedEvent slotOf(const char* name) {
  return {name, [](HandleObject& o, TfsCustomEvent* e) {
            dynamic_cast<EventHost&>(o).*slot = dynamic_cast<T*>(e);
          }};
}

// Built once, on the first call, by the lambda. The class takes ComponentClass as its parent and
// publishes one event per slot.
const HostClass& hostClass() {
  static const HostClass c = [] {
    HostClass cls = HostClass::of<EventHost>("TEventHost", &ComponentClass());
    cls.publishEvent(slotOf<TfsNotifyEvent, &EventHost::onClick>("OnClick"))
        .publishEvent(slotOf<TfsMouseEvent, &EventHost::onMouseDown>("OnMouseDown"))
        .publishEvent(slotOf<TfsMouseMoveEvent, &EventHost::onMouseMove>("OnMouseMove"))
        .publishEvent(slotOf<TfsKeyEvent, &EventHost::onKeyDown>("OnKeyDown"))
        .publishEvent(slotOf<TfsKeyPressEvent, &EventHost::onKeyPress>("OnKeyPress"))
        .publishEvent(slotOf<TfsCloseEvent, &EventHost::onClose>("OnClose"))
        .publishEvent(slotOf<TfsCloseQueryEvent, &EventHost::onCloseQuery>("OnCloseQuery"))
        .publishEvent(slotOf<TfsCanResizeEvent, &EventHost::onCanResize>("OnCanResize"));
    return cls;
  }();
  return c;
}

class Events : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::startTestEngine();
    TfsScript& g = *GlobalScript();
    // Registers the host class in the global script under the parent TComponent. When AddClass
    // gives no class, no event or method is added.
    TfsClassVariable* cls = g.AddClass(hostClass(), "TComponent");
    if (!cls) return;
    // Each event name is tied to the adapter class of its own signature, under the same names
    // hostClass publishes.
    cls->AddEvent("OnClick", AdapterClassOf<TfsNotifyEvent>());
    cls->AddEvent("OnMouseDown", AdapterClassOf<TfsMouseEvent>());
    cls->AddEvent("OnMouseMove", AdapterClassOf<TfsMouseMoveEvent>());
    cls->AddEvent("OnKeyDown", AdapterClassOf<TfsKeyEvent>());
    cls->AddEvent("OnKeyPress", AdapterClassOf<TfsKeyPressEvent>());
    cls->AddEvent("OnClose", AdapterClassOf<TfsCloseEvent>());
    cls->AddEvent("OnCloseQuery", AdapterClassOf<TfsCloseQueryEvent>());
    cls->AddEvent("OnCanResize", AdapterClassOf<TfsCanResizeEvent>());
    // Raises the host's own events from a script, as a control's message handling would.
    cls->AddMethod("procedure Click",
                   [](HandleObject* o, const HostClass*, std::string_view, Variant&) {
                     auto& h = dynamic_cast<EventHost&>(*o);
                     // Raises OnClick only when a handler is assigned. The Clicked handler calls
                     // this from inside itself, which produces the re-entrant event the first test
                     // expects to be dropped.
                     if (h.onClick) h.onClick->DoEvent(&h);
                     return Variant(0);
                   });
    cls->AddMethod("procedure Press",
                   [](HandleObject* o, const HostClass*, std::string_view, Variant&) {
                     auto& h = dynamic_cast<EventHost&>(*o);
                     // Set before raising, so the re-entrancy test can tell whether the handler's
                     // assignment to Key reached this field.
                     h.innerKey = 'q';
                     if (h.onKeyPress) h.onKeyPress->DoEvent(&h, h.innerKey);
                     return Variant(0);
                   });
  }

  void SetUp() override {
    // Collects every text the script shows into shown_. TearDown removes the hook so no later test
    // writes into a fixture that is gone.
    SetShowMessageHook([this](std::string_view t) { shown_.emplace_back(t); });
  }
  void TearDown() override { SetShowMessageHook(nullptr); }

  // Compiles and runs the script; the host it made in h.
  EventHost* start(std::string_view text) {
    // Kept in out_ so the script and its handlers live until the test ends. h holds an integer
    // handle resolved through HandleTable, and a missing h gives null.
    out_ = testing::runScript(text);
    EXPECT_TRUE(out_.compiled) << out_.error;
    EXPECT_EQ(out_.exception, "");
    TfsCustomVariable* h = out_.script->FindLocal("h");
    return h ? HandleTable::instance().get<EventHost>(h->GetValue().toInt()) : nullptr;
  }

  testing::ScriptOutcome out_;
  std::vector<std::string> shown_;
};

// Each handler leaves a trace: Clicked and KeyPress raise their own event again from inside, the
// mouse handlers append to seen, and the var-parameter handlers change what they receive.
constexpr std::string_view kHandlers =
    "var h: TEventHost; seen: String;\n"
    "procedure Clicked(Sender: TObject);\n"
    "begin if Sender = h then seen := seen + 'click;'; h.Click; end;\n"
    "procedure Down(Sender: TObject; Button, Shift, X, Y: Integer);\n"
    "begin seen := seen + IntToStr(Button) + IntToStr(Shift) + IntToStr(X) + IntToStr(Y) + ';'; "
    "end;\n"
    "procedure Moved(Sender: TObject; Shift, X, Y: Integer);\n"
    "begin seen := seen + IntToStr(Shift + X + Y) + ';'; end;\n"
    "procedure KeyDown(Sender: TObject; var Key: Integer; Shift: Integer);\n"
    "begin Key := Key + Shift; end;\n"
    "procedure KeyPress(Sender: TObject; var Key: Char);\n"
    "begin if Key = 'a' then Key := 'b' else Key := ''; h.Press; end;\n"
    "procedure Closing(Sender: TObject; var Action: Integer);\n"
    "begin Action := 2; end;\n"
    "procedure Query(Sender: TObject; var CanClose: Boolean);\n"
    "begin CanClose := False; end;\n"
    "procedure Resizing(Sender: TObject; var W, H2: Integer; var Resize: Boolean);\n"
    "begin W := W * 2; H2 := 0; Resize := not Resize; end;\n"
    "begin h := TEventHost.Create(nil);\n"
    "  h.OnClick := 'Clicked'; h.OnMouseDown := 'Down'; h.OnMouseMove := 'Moved';\n"
    "  h.OnKeyDown := 'KeyDown'; h.OnKeyPress := 'KeyPress'; h.OnClose := 'Closing';\n"
    "  h.OnCloseQuery := 'Query'; h.OnCanResize := 'Resizing';\n"
    "end.";

TEST_F(Events, EveryAdapterHandsOverItsArgumentsAndCopiesBack) {
  EventHost* h = start(kHandlers);
  ASSERT_NE(h, nullptr);
  // The click handler clicks again from inside: that event is dropped.
  h->onClick->DoEvent(h);
  // Down appends the four numbers side by side, so 1, 4, 10 and 20 give 141020. Moved appends
  // their sum, 1 + 2 + 3 = 6. The inner click added nothing, so seen holds one click.
  h->onMouseDown->DoEvent(h, 1, 4, 10, 20);
  h->onMouseMove->DoEvent(h, 1, 2, 3);
  EXPECT_EQ(out_.var("seen"), "click;141020;6;");

  // KeyDown adds Shift to Key: 40 + 2 gives 42, copied back through the reference.
  std::uint16_t key = 40;
  h->onKeyDown->DoEvent(h, key, 2);
  EXPECT_EQ(key, 42);
  std::int32_t action = 0;
  h->onClose->DoEvent(h, action);
  EXPECT_EQ(action, 2);
  bool canClose = true;
  h->onCloseQuery->DoEvent(h, canClose);
  EXPECT_FALSE(canClose);
  // Resizing doubles W to 60, sets H2 to 0 and flips Resize from true to false.
  std::int32_t w = 30, hh = 40;
  bool resize = true;
  h->onCanResize->DoEvent(h, w, hh, resize);
  EXPECT_EQ(w, 60);
  EXPECT_EQ(hh, 0);
  EXPECT_FALSE(resize);
}

TEST_F(Events, AReentrantKeyPressIsDroppedAndCopiesNothingBack) {
  EventHost* h = start(kHandlers);
  ASSERT_NE(h, nullptr);
  // The handler turns 'a' into 'b', and its inner Press is dropped while it runs.
  char key = 'a';
  h->onKeyPress->DoEvent(h, key);
  EXPECT_EQ(key, 'b');
  // The inner Press ran while the handler was running: its key stayed as the host set it.
  EXPECT_EQ(h->innerKey, 'q');
}

TEST_F(Events, AnEmptyKeyCopiedBackSwallowsTheKey) {
  EventHost* h = start(kHandlers);
  ASSERT_NE(h, nullptr);
  // Any key other than 'a' becomes an empty string in the handler, which comes back as the zero
  // character.
  char key = 'x';
  h->onKeyPress->DoEvent(h, key);
  EXPECT_EQ(key, '\0');
}

TEST_F(Events, AHandlerWithTooFewParametersRaisesTheListError) {
  EventHost* h = start(
      "var h: TEventHost;\n"
      "procedure Short(Sender: TObject); begin end;\n"
      "begin h := TEventHost.Create(nil); h.OnMouseMove := 'Short'; end.");
  ASSERT_NE(h, nullptr);
  try {
    // Short declares only Sender, so reading the mouse-move arguments past it raises the list
    // error for index 1.
    h->onMouseMove->DoEvent(h, 0, 1, 2);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
}

TEST_F(Events, AFreedHandlerRunsNothing) {
  EventHost* h = start(kHandlers);
  ASSERT_NE(h, nullptr);
  TfsKeyEvent* adapter = h->onKeyDown;
  // Clearing the script frees its routines. The adapter stays on the host but its Handler is null,
  // so DoEvent leaves key as passed.
  out_.script->Clear();
  EXPECT_EQ(adapter->Handler, nullptr);
  std::uint16_t key = 5;
  adapter->DoEvent(h, key, 1);
  EXPECT_EQ(key, 5);
}

TEST_F(Events, FreeRemovesTheObjectsAdaptersAndAnOwnerTakesThoseOfWhatItOwns) {
  // Counted first, because adapters from earlier tests may still be in the global list.
  const int before = GlobalEventList()->Count();
  testing::ScriptOutcome out = testing::runScript(
      "var a: TComponent; h, g: TEventHost;\n"
      "procedure Clicked(Sender: TObject); begin end;\n"
      "begin h := TEventHost.Create(nil); h.OnClick := 'Clicked'; h.OnClick := 'Clicked';\n"
      "  a := TComponent.Create(nil); g := TEventHost.Create(a); g.OnClick := 'Clicked';\n"
      "end.");
  ASSERT_EQ(out.exception, "");
  // A second assignment keeps the first adapter: it may be running.
  EXPECT_EQ(GlobalEventList()->Count(), before + 3);
  // Freeing h removes both its adapters. Freeing a then frees g, which it owns, and with it g's
  // one adapter.
  out.script->Evaluate("h.Free");
  EXPECT_EQ(GlobalEventList()->Count(), before + 1);
  out.script->Evaluate("a.Free");
  EXPECT_EQ(GlobalEventList()->Count(), before);
}

TEST_F(Events, AHandlerThatFreesItsSenderLeavesNoDanglingAdapter) {
  const int before = GlobalEventList()->Count();
  EventHost* h = start(
      "var h: TEventHost;\n"
      "procedure Closing(Sender: TObject; var Action: Integer);\n"
      "begin Sender.Free; Action := 3; end;\n"
      "begin h := TEventHost.Create(nil); h.OnClose := 'Closing'; end.");
  ASSERT_NE(h, nullptr);
  std::int32_t action = 0;
  // Sender.Free runs before Action := 3, so the 3 never reaches action.
  h->onClose->DoEvent(h, action);
  // The instance went during the run: nothing is copied back, and the adapter is gone.
  EXPECT_EQ(action, 0);
  EXPECT_EQ(GlobalEventList()->Count(), before);
}

}  // namespace
}  // namespace kv::engine
