/*
 * Tests the control model without a screen: making objects by class name through the process-wide
 * HandleTable, ownership against parenting, the views a ViewFactory attaches, and the events
 * controls raise. Objects from Create_Object_ByClassName get an id in the table and are freed by
 * releasing that id, either directly or through their owner. Objects built on the stack stay
 * outside the table. Views come from whatever factory setViewFactory installed, so tests that
 * install one reset it to nullptr when done. Handlers set with setHandler receive EventArgs they
 * may rewrite, and several cases check that those write-backs steer the model.
 */
#include "library/controls/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kv::controls {
namespace {

// Every id in these tests comes from this one singleton, so each test releases what it made
// through it.
HandleTable& table() {
  return HandleTable::instance();
}

// Records what the controls tell their views, and which views die.
struct Log {
  // RecordingView appends to this in call order. Tests clear it just before the steps they
  // compare, so messages sent while controls are built are not counted.
  std::vector<std::string> events;
};
// Each callback appends "<name> <what>", and the destructor appends "<name> gone", so a test can
// compare the exact order of model calls and of view destruction. showModal returns 1 without
// running any loop, and ModelsAndTheirViews expects Form::showModal to pass that 1 through.
class RecordingView : public ControlView {
 public:
  RecordingView(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~RecordingView() override { log_.events.push_back(name_ + " gone"); }
  void changed() override { log_.events.push_back(name_ + " changed"); }
  void parentChanged() override { log_.events.push_back(name_ + " parent"); }
  int showModal() override { return 1; }

 private:
  // A reference, so the Log must outlive every view made from it. ModelsAndTheirViews declares the
  // Log first and destroys its controls inside an inner block.
  Log& log_;
  std::string name_;
};
class RecordingFactory : public ViewFactory {
 public:
  explicit RecordingFactory(Log& log) : log_(log) {}
  std::unique_ptr<ControlView> viewOf(Control& control) override {
    // Indexed by static_cast<int>(control.kind()), so the entries must follow ControlKind's
    // enumerator order. The tests rely on that: a GridControl's view logs as "grid" and a
    // RadioGroup's as "radiogroup".
    static const char* const kNames[] = {"control",  "wincontrol", "form",
                                         "splitter", "radiogroup", "grid"};
    return std::make_unique<RecordingView>(log_, kNames[static_cast<int>(control.kind())]);
  }

 private:
  Log& log_;
};

TEST(Controls, ClassNames) {
  // kind is compared only when control is true; rows for non-controls carry Control as a
  // placeholder.
  struct Case {
    const char* name;
    bool made;
    ControlKind kind;  // for controls
    bool control;
  };
  // Matching ignores letter case and surrounding blanks (space, tab, CR LF), but not a blank
  // inside the name ("T Form"). TComponent and TObject are made yet are not controls. An empty or
  // unknown name yields nullptr.
  const Case cases[] = {
      {"TForm", true, ControlKind::Form, true},
      {" tstringgrid ", true, ControlKind::StringGrid, true},
      {"\tTRadioGroup\r\n", true, ControlKind::RadioGroup, true},
      {"TSPLITTER", true, ControlKind::Splitter, true},
      {"tcontrol", true, ControlKind::Control, true},
      {"TWinControl", true, ControlKind::WinControl, true},
      {"TComponent", true, ControlKind::Control, false},
      {"TObject", true, ControlKind::Control, false},
      {"", false, ControlKind::Control, false},
      {"TButton", false, ControlKind::Control, false},
      {"T Form", false, ControlKind::Control, false},
  };
  for (const Case& c : cases) {
    HandleObject* o = Create_Object_ByClassName(c.name, nullptr, nullptr);
    EXPECT_EQ(o != nullptr, c.made) << c.name;
    if (!o) continue;
    // Every object made gets a nonzero id, control or not.
    const HandleTable::Id id = table().idOf(o);
    EXPECT_NE(id, 0) << c.name << ": named by the table";
    Control* control = controlOf(o);
    EXPECT_EQ(control != nullptr, c.control) << c.name;
    if (control) {
      EXPECT_EQ(control->kind(), c.kind) << c.name;
    }
    // Only the object made for TStringGrid is also a lib::StringGrid, reached by dynamic_cast from
    // the same HandleObject pointer.
    EXPECT_EQ(dynamic_cast<lib::StringGrid*>(o) != nullptr,
              c.kind == ControlKind::StringGrid && c.control)
        << c.name;
    // Each iteration frees its object, so the table holds none of these afterwards.
    table().release(id);
  }
}

TEST(Controls, OwnerFreesWhatItOwnsAndParentOnlyShows) {
  // Create_Object_ByClassName takes (name, owner, parent): the expectations below show the group
  // owned by form but parented to other.
  auto* form = dynamic_cast<Form*>(Create_Object_ByClassName("TForm", nullptr, nullptr));
  ASSERT_NE(form, nullptr);
  auto* other =
      dynamic_cast<WinControl*>(Create_Object_ByClassName("TWinControl", nullptr, nullptr));
  HandleObject* grid = Create_Object_ByClassName("TStringGrid", form, form);
  HandleObject* group = Create_Object_ByClassName("TRadioGroup", form, other);
  HandleObject* component = Create_Object_ByClassName("TComponent", form, form);
  HandleObject* plain = Create_Object_ByClassName("TObject", form, form);
  const auto gridId = table().idOf(grid);
  const auto groupId = table().idOf(group);
  const auto componentId = table().idOf(component);
  // The form owns grid, group and component: 3. The TObject was given the form as owner but is not
  // counted.
  EXPECT_EQ(form->components().size(), 3u) << "a TObject has no owner";
  // Children are only controls parented here. The grid is one, the group went to other, and the
  // component is not a control: so 1.
  EXPECT_EQ(form->children().size(), 1u) << "a component is no control; the group is on the other";
  EXPECT_EQ(controlOf(group)->parent(), other);

  // A control freed first leaves its owner and its parent.
  table().release(groupId);
  // Releasing the group removes it from both lists: the form's components drop from 3 to 2, and
  // other's children from 1 to 0.
  EXPECT_EQ(form->components().size(), 2u);
  EXPECT_TRUE(other->children().empty());

  // A parent that goes frees nothing.
  auto* loose = Create_Object_ByClassName("TStringGrid", nullptr, other);
  const auto looseId = table().idOf(loose);
  // other has no owner and is released by itself. Its child loose survives with its parent reset
  // to nullptr, so loose is released by hand just after.
  table().release(table().idOf(other));
  ASSERT_EQ(table().get<lib::StringGrid>(looseId), loose);
  EXPECT_EQ(controlOf(loose)->parent(), nullptr);
  table().release(looseId);

  // The owner frees the rest, and their ids die with them.
  table().release(table().idOf(form));
  // Releasing the form frees the grid and the component it owns, and their ids are no longer
  // found. plain had no owner, so it still has an id and is released separately.
  EXPECT_EQ(table().find(gridId), nullptr);
  EXPECT_EQ(table().find(componentId), nullptr);
  EXPECT_NE(table().idOf(plain), 0);
  table().release(table().idOf(plain));
}

TEST(Controls, ParentsRefuseCycles) {
  WinControl a;
  WinControl b;
  // setParent returns false for any parent that would put a control under itself or under its own
  // child. Passing nullptr detaches and returns true, which empties a's children.
  EXPECT_TRUE(b.setParent(&a));
  EXPECT_FALSE(a.setParent(&b));
  EXPECT_FALSE(a.setParent(&a));
  EXPECT_TRUE(b.setParent(nullptr));
  EXPECT_TRUE(a.children().empty());
}

TEST(Controls, ModelsAndTheirViews) {
  Log log;
  RecordingFactory factory(log);
  // Every control constructed after this gets a RecordingView from this factory, so the form, grid
  // and group below all log.
  setViewFactory(&factory);
  {
    Form form;
    GridControl grid;
    grid.construct(&form);
    RadioGroup group;
    ASSERT_NE(grid.view(), nullptr);
    log.events.clear();
    EXPECT_TRUE(grid.setParent(&form));
    grid.setCell(1, 1, "x");
    grid.setVisible(false);
    EXPECT_FALSE(grid.visible());
    // Reparenting logs "parent". setCell and setVisible(false) each log one "changed".
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"grid parent", "grid changed", "grid changed"}));

    group.items().add("a");
    group.items().add("b");
    // With two items, index 5 is out of range and reads back as -1, while 1 is kept.
    group.setItemIndex(5);
    EXPECT_EQ(group.itemIndex(), -1);
    group.setItemIndex(1);
    EXPECT_EQ(group.itemIndex(), 1);
    // Removing item 1 leaves one item, so the stored index 1 is past the end.
    group.items().remove(1);
    EXPECT_EQ(group.itemIndex(), -1) << "an index past the items reads as none";
    // Columns are held in 1..16: 0 reads as 1 and 99 as 16.
    group.setColumns(0);
    EXPECT_EQ(group.columns(), 1);
    group.setColumns(99);
    EXPECT_EQ(group.columns(), 16);

    // Form::showModal returns what its view's showModal returned, here RecordingView's 1, and
    // leaves the form hidden.
    EXPECT_EQ(form.showModal(), 1);
    EXPECT_FALSE(form.visible());
    log.events.clear();
  }
  // Leaving the block destroys group, grid and form in reverse declaration order, and each
  // control's view goes with it in the same order.
  EXPECT_EQ(log.events, (std::vector<std::string>{"radiogroup gone", "grid gone", "form gone"}));
  setViewFactory(nullptr);
  // With no factory a control gets no view, and showModal then returns Form::mrCancel.
  Form headless;
  EXPECT_EQ(headless.view(), nullptr);
  EXPECT_EQ(headless.showModal(), Form::mrCancel);
}

// Records which events a control raised, with the arguments a handler saw.
struct Raised {
  std::vector<std::string> names;
  // Installs one handler per event, each capturing this, so the Raised must outlive any event the
  // control raises.
  void watch(Control& c, std::initializer_list<ControlEvent> events) {
    for (ControlEvent e : events)
      c.setHandler(e, [this, e](Control&, EventArgs& a) {
        // OnCanResize entries carry the size the model proposed, e.g. "OnCanResize(150x60)", so
        // tests see the request before a handler rewrites it.
        names.push_back(std::string(eventName(e)) + (e == ControlEvent::OnCanResize
                                                         ? "(" + std::to_string(a.newWidth) + "x" +
                                                               std::to_string(a.newHeight) + ")"
                                                         : ""));
      });
  }
};

TEST(ControlEvents, WhatTheModelsRaiseWithoutAScreen) {
  Raised r;
  RadioGroup group;
  group.items().assignLines({"a", "b", "c"});
  r.watch(group, {ControlEvent::OnClick, ControlEvent::OnResize});
  group.setItemIndex(1);   // a change: OnClick
  group.setItemIndex(1);   // the same item: nothing
  group.setItemIndex(-1);  // none: nothing
  group.setItemIndex(7);   // outside: none, nothing
  group.setItemIndex(2);
  // A change of left alone raises nothing. A change of width raises OnResize.
  Bounds b = group.bounds();
  b.left += 5;
  group.setBounds(b);  // a move is no resize
  b.width += 5;
  group.setBounds(b);
  // Only the real changes click: first to 1, then to 2 after the index was cleared. The repeat, -1
  // and 7 stay silent.
  EXPECT_EQ(r.names, (std::vector<std::string>{"OnClick", "OnClick", "OnResize"}));

  r.names.clear();
  GridControl grid;
  r.watch(grid, {ControlEvent::OnClick});
  grid.moveTo(2, 3);                     // the script's Row and Col: a new cell
  grid.moveTo(2, 3);                     // the same: nothing
  grid.moveTo(0, 0);                     // fixed: refused, nothing
  EXPECT_FALSE(grid.selectCell(0, 2));   // a fixed column
  EXPECT_FALSE(grid.selectCell(2, 99));  // outside
  EXPECT_TRUE(grid.selectCell(2, 3));    // a click on the current cell still clicks
  EXPECT_EQ(r.names, (std::vector<std::string>{"OnClick", "OnClick"}));
  // moveTo's first argument ends up in col() and its second in row().
  EXPECT_EQ(grid.col(), 2);
  EXPECT_EQ(grid.row(), 3);

  r.names.clear();
  Form form;
  r.watch(form, {ControlEvent::OnShow, ControlEvent::OnHide});
  // Repeated show and close calls raise nothing the second time, since the form's state does not
  // change.
  form.show();
  form.show();
  form.close();
  form.close();
  EXPECT_EQ(r.names, (std::vector<std::string>{"OnShow", "OnHide"}));
  EXPECT_FALSE(form.visible());
}

TEST(ControlEvents, CanResizeDecidesTheSize) {
  struct Case {
    const char* name;
    bool resize;
    int width;  // written back
    Bounds expected;
    std::vector<std::string> raised;
  };
  // The handler always sees the proposed 150x60. Writing newWidth 90 changes the result. Refusing
  // keeps the old 100x50 size but still applies the move to (1,2), and no OnResize follows.
  const Case cases[] = {
      {"allowed as asked", true, 150, {1, 2, 150, 60}, {"OnCanResize(150x60)", "OnResize"}},
      {"changed by the handler", true, 90, {1, 2, 90, 60}, {"OnCanResize(150x60)", "OnResize"}},
      {"refused: only the move stays", false, 150, {1, 2, 100, 50}, {"OnCanResize(150x60)"}},
  };
  for (const Case& c : cases) {
    PlainControl control;
    // Set before any handler exists, so this first size raises nothing recorded.
    control.setBounds({0, 0, 100, 50});
    Raised r;
    r.watch(control, {ControlEvent::OnResize});
    control.setHandler(ControlEvent::OnCanResize, [&](Control&, EventArgs& a) {
      r.names.push_back("OnCanResize(" + std::to_string(a.newWidth) + "x" +
                        std::to_string(a.newHeight) + ")");
      a.newWidth = c.width;
      a.resize = c.resize;
    });
    control.setBounds({1, 2, 150, 60});
    EXPECT_EQ(control.bounds(), c.expected) << c.name;
    EXPECT_EQ(r.names, c.raised) << c.name;
  }
}

// A view with a modal loop: the loop runs `during` (the user's doing) and ends with the
// result that endModal gave.
class LoopView : public ControlView {
 public:
  void changed() override {}
  void parentChanged() override {}
  // Resets ended to -1 on each call, so a loop nothing ended returns -1. during runs inline as the
  // user's actions, and an endModal call from it sets the result.
  int showModal() override {
    ended = -1;
    if (during) during();
    return ended;
  }
  void endModal(int result) override { ended = result; }
  // The counters show which of close, minimize and release the form asked of its view.
  void close() override { ++closes; }
  void minimize() override { ++minimizes; }
  void release() override { ++releases; }

  std::function<void()> during;
  int ended = -1;
  int closes = 0;
  int minimizes = 0;
  int releases = 0;
};
class LoopFactory : public ViewFactory {
 public:
  std::unique_ptr<ControlView> viewOf(Control&) override {
    auto view = std::make_unique<LoopView>();
    // Points at the view of the control made last. It stays valid only while that control lives;
    // the test reads it right after constructing each Form.
    last = view.get();
    return view;
  }
  LoopView* last = nullptr;
};

TEST(ControlEvents, ClosingAFormAsThePlatformDoes) {
  LoopFactory factory;
  setViewFactory(&factory);
  struct Case {
    const char* name;
    bool canClose;
    int action;
    bool byModalResult;  // the handler sets ModalResult (mrOk) instead of calling Close
    int expectedResult;
    bool stillVisible;  // after a plain (not modal) close
    int closes, minimizes, releases;
  };
  // Each case picks OnCloseQuery's answer, the action OnClose writes, and whether the loop is
  // ended by setModalResult or by close. Cases where nothing ends the loop (a refused query,
  // caNone) expect the view's -1.
  const Case cases[] = {
      {"hide by default", true, caHide, false, Form::mrCancel, false, 1, 0, 0},
      {"modal result set", true, caHide, true, Form::mrOk, false, 1, 0, 0},
      {"close query refuses", false, caHide, false, -1, true, 0, 0, 0},
      {"caNone keeps it open", true, caNone, true, -1, true, 0, 0, 0},
      {"caFree releases it", true, caFree, false, Form::mrCancel, false, 1, 0, 1},
      {"caMinimize minimizes a modeless form", true, caMinimize, false, Form::mrCancel, true, 0, 1,
       0},
  };
  for (const Case& c : cases) {
    Form form;
    LoopView& view = *factory.last;
    std::vector<std::string> raised;
    form.setHandler(ControlEvent::OnCloseQuery, [&](Control&, EventArgs& a) {
      raised.push_back("query");
      a.canClose = c.canClose;
    });
    // Records the action it received, expected to be 1 in every case, before overwriting it. The
    // nested close is expected to add no second "query".
    form.setHandler(ControlEvent::OnClose, [&](Control&, EventArgs& a) {
      raised.push_back("close " + std::to_string(a.action));
      a.action = c.action;
      form.close();  // from the close's own handler: nothing
    });
    view.during = [&] {
      if (c.byModalResult)
        form.setModalResult(Form::mrOk);
      else
        form.close();
    };
    const int result = form.showModal();
    // A modal loop that nothing ended gives the view's own result (here -1).
    EXPECT_EQ(result, c.expectedResult) << c.name;
    EXPECT_FALSE(form.visible()) << c.name << ": the loop has returned";
    EXPECT_FALSE(form.modal()) << c.name;
    // OnClose follows only an accepted query. The setModalResult route raises the same pair as
    // close.
    const std::vector<std::string> expected = c.canClose
                                                  ? std::vector<std::string>{"query", "close 1"}
                                                  : std::vector<std::string>{"query"};
    EXPECT_EQ(raised, expected) << c.name;
    EXPECT_EQ(view.releases, c.releases) << c.name;

    // The same close without a modal loop.
    view.releases = 0;
    form.show();
    form.close();
    EXPECT_EQ(form.visible(), c.stillVisible) << c.name;
    EXPECT_EQ(view.closes, c.closes) << c.name;
    EXPECT_EQ(view.minimizes, c.minimizes) << c.name;
    EXPECT_EQ(view.releases, c.releases) << c.name;
  }
  setViewFactory(nullptr);
}

TEST(ControlEvents, AHandlerMayFreeItsOwnControl) {
  // Each handler frees the control that raised the event, through the table that owns it;
  // the model touches nothing of it afterwards (ASan would tell).
  const auto freeing = [](Control& c, EventArgs&) {
    // component() gives the object the table knows. Releasing it destroys the control while it is
    // still raising the event.
    table().release(table().idOf(&c.component()));
  };
  {
    auto* form = static_cast<Form*>(Create_Object_ByClassName("TForm", nullptr, nullptr));
    auto* group = static_cast<RadioGroup*>(Create_Object_ByClassName("TRadioGroup", form, form));
    group->items().add("a");
    group->setHandler(ControlEvent::OnClick, [](Control& c, EventArgs&) {
      // The group's owner goes, and the group with it.
      table().release(table().idOf(&c.parent()->component()));
    });
    const auto formId = table().idOf(form);
    group->setItemIndex(0);
    EXPECT_EQ(table().find(formId), nullptr);
  }
  for (ControlEvent e : {ControlEvent::OnCloseQuery, ControlEvent::OnClose, ControlEvent::OnHide,
                         ControlEvent::OnShow}) {
    auto* form = static_cast<Form*>(Create_Object_ByClassName("TForm", nullptr, nullptr));
    const auto id = table().idOf(form);
    form->setHandler(e, freeing);
    form->show();
    // show raises OnShow, and close raises OnCloseQuery, OnClose and OnHide. If the OnShow handler
    // already freed the form, close must not be called on it, hence the find.
    if (table().find(id)) form->close();
    EXPECT_EQ(table().find(id), nullptr) << eventName(e);
  }
  {
    auto* control =
        static_cast<PlainControl*>(Create_Object_ByClassName("TControl", nullptr, nullptr));
    const auto id = table().idOf(control);
    control->setHandler(ControlEvent::OnCanResize, freeing);
    // The new size differs from the control's own, so setBounds asks OnCanResize, whose handler
    // frees the control mid-call.
    control->setBounds({0, 0, 10, 10});
    EXPECT_EQ(table().find(id), nullptr);
  }
}

}  // namespace
}  // namespace kv::controls
