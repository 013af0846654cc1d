#include "library/controls/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kv::controls {
namespace {

HandleTable& table() {
  return HandleTable::instance();
}

// Records what the controls tell their views, and which views die.
struct Log {
  std::vector<std::string> events;
};
class RecordingView : public ControlView {
 public:
  RecordingView(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~RecordingView() override { log_.events.push_back(name_ + " gone"); }
  void changed() override { log_.events.push_back(name_ + " changed"); }
  void parentChanged() override { log_.events.push_back(name_ + " parent"); }
  int showModal() override { return 1; }

 private:
  Log& log_;
  std::string name_;
};
class RecordingFactory : public ViewFactory {
 public:
  explicit RecordingFactory(Log& log) : log_(log) {}
  std::unique_ptr<ControlView> viewOf(Control& control) override {
    static const char* const kNames[] = {"control",  "wincontrol", "form",
                                         "splitter", "radiogroup", "grid"};
    return std::make_unique<RecordingView>(log_, kNames[static_cast<int>(control.kind())]);
  }

 private:
  Log& log_;
};

TEST(Controls, ClassNames) {
  struct Case {
    const char* name;
    bool made;
    ControlKind kind;  // for controls
    bool control;
  };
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
    const HandleTable::Id id = table().idOf(o);
    EXPECT_NE(id, 0) << c.name << ": named by the table";
    Control* control = controlOf(o);
    EXPECT_EQ(control != nullptr, c.control) << c.name;
    if (control) {
      EXPECT_EQ(control->kind(), c.kind) << c.name;
    }
    EXPECT_EQ(dynamic_cast<lib::StringGrid*>(o) != nullptr,
              c.kind == ControlKind::StringGrid && c.control)
        << c.name;
    table().release(id);
  }
}

TEST(Controls, OwnerFreesWhatItOwnsAndParentOnlyShows) {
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
  EXPECT_EQ(form->components().size(), 3u) << "a TObject has no owner";
  EXPECT_EQ(form->children().size(), 1u) << "a component is no control; the group is on the other";
  EXPECT_EQ(controlOf(group)->parent(), other);

  // A control freed first leaves its owner and its parent.
  table().release(groupId);
  EXPECT_EQ(form->components().size(), 2u);
  EXPECT_TRUE(other->children().empty());

  // A parent that goes frees nothing.
  auto* loose = Create_Object_ByClassName("TStringGrid", nullptr, other);
  const auto looseId = table().idOf(loose);
  table().release(table().idOf(other));
  ASSERT_EQ(table().get<lib::StringGrid>(looseId), loose);
  EXPECT_EQ(controlOf(loose)->parent(), nullptr);
  table().release(looseId);

  // The owner frees the rest, and their ids die with them.
  table().release(table().idOf(form));
  EXPECT_EQ(table().find(gridId), nullptr);
  EXPECT_EQ(table().find(componentId), nullptr);
  EXPECT_NE(table().idOf(plain), 0);
  table().release(table().idOf(plain));
}

TEST(Controls, ParentsRefuseCycles) {
  WinControl a;
  WinControl b;
  EXPECT_TRUE(b.setParent(&a));
  EXPECT_FALSE(a.setParent(&b));
  EXPECT_FALSE(a.setParent(&a));
  EXPECT_TRUE(b.setParent(nullptr));
  EXPECT_TRUE(a.children().empty());
}

TEST(Controls, ModelsAndTheirViews) {
  Log log;
  RecordingFactory factory(log);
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
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"grid parent", "grid changed", "grid changed"}));

    group.items().add("a");
    group.items().add("b");
    group.setItemIndex(5);
    EXPECT_EQ(group.itemIndex(), -1);
    group.setItemIndex(1);
    EXPECT_EQ(group.itemIndex(), 1);
    group.items().remove(1);
    EXPECT_EQ(group.itemIndex(), -1) << "an index past the items reads as none";
    group.setColumns(0);
    EXPECT_EQ(group.columns(), 1);
    group.setColumns(99);
    EXPECT_EQ(group.columns(), 16);

    EXPECT_EQ(form.showModal(), 1);
    EXPECT_FALSE(form.visible());
    log.events.clear();
  }
  EXPECT_EQ(log.events, (std::vector<std::string>{"radiogroup gone", "grid gone", "form gone"}));
  setViewFactory(nullptr);
  Form headless;
  EXPECT_EQ(headless.view(), nullptr);
  EXPECT_EQ(headless.showModal(), Form::mrCancel);
}

}  // namespace
}  // namespace kv::controls
