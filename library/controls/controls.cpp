#include "library/controls/controls.h"

#include <algorithm>
#include <array>
#include <functional>

#include "library/str_basics.h"

namespace kv::controls {
namespace {

ViewFactory*& installedFactory() {
  static ViewFactory* factory = nullptr;
  return factory;
}

// The platform's default sizes of a new control.
constexpr Bounds kControlBounds{0, 0, 0, 0};
constexpr Bounds kFormBounds{0, 0, 320, 240};
constexpr Bounds kSplitterBounds{0, 0, 3, 100};
constexpr Bounds kRadioGroupBounds{0, 0, 185, 105};
constexpr Bounds kGridBounds{0, 0, 320, 120};

}  // namespace

void setViewFactory(ViewFactory* factory) {
  installedFactory() = factory;
}

// ---- Control ---------------------------------------------------------------------------------

Control::Control(ControlKind kind, Bounds bounds) : kind_(kind), bounds_(bounds) {}

Control::~Control() {
  if (parent_) std::erase(parent_->children_, this);
  view_.reset();
}

void Control::attachView() {
  if (ViewFactory* f = installedFactory(); f && !view_) view_ = f->viewOf(*this);
}

void Control::notify() const {
  if (view_) view_->changed();
}

void Control::notifyLater() const {
  if (view_) view_->changedLater();
}

void Control::setBounds(const Bounds& bounds) {
  bounds_ = bounds;
  notify();
}
void Control::setVisible(bool visible) {
  visible_ = visible;
  notify();
}
void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  notify();
}
void Control::setCaption(std::string caption) {
  caption_ = std::move(caption);
  notify();
}

bool Control::setParent(WinControl* parent) {
  if (parent == parent_) return true;
  for (const Control* p = parent; p; p = p->parent_)
    if (p == this) return false;
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (view_) view_->parentChanged();
  return true;
}

// ---- the classes -----------------------------------------------------------------------------

WinControl::WinControl() : WinControl(ControlKind::WinControl, kControlBounds) {
  attachView();
}
WinControl::WinControl(ControlKind kind, Bounds bounds) : Control(kind, bounds) {}

WinControl::~WinControl() {
  // The children stay where they are owned; their widgets go with this one's.
  for (Control* child : children_) child->parent_ = nullptr;
  children_.clear();
}

PlainControl::PlainControl() : PlainControl(ControlKind::Control, kControlBounds) {
  attachView();
}
PlainControl::PlainControl(ControlKind kind, Bounds bounds) : Control(kind, bounds) {}

Form::Form() : WinControl(ControlKind::Form, kFormBounds) {
  setVisible(false);
  attachView();
}

void Form::show() {
  setVisible(true);
  if (ControlView* v = view()) v->show();
}

int Form::showModal() {
  ControlView* v = view();
  if (!v) return mrCancel;
  setVisible(true);
  const int result = v->showModal();
  setVisible(false);
  return result;
}

void Form::close() {
  if (ControlView* v = view()) v->close();
  setVisible(false);
}

Splitter::Splitter() : PlainControl(ControlKind::Splitter, kSplitterBounds) {
  attachView();
}

RadioGroup::RadioGroup() : WinControl(ControlKind::RadioGroup, kRadioGroupBounds) {
  attachView();
}

void RadioGroup::itemsChanged() {
  notifyLater();
}

int RadioGroup::itemIndex() const {
  return itemIndex_ >= 0 && itemIndex_ < items_.count() ? itemIndex_ : -1;
}

void RadioGroup::setItemIndex(int index) {
  itemIndex_ = index >= 0 && index < items_.count() ? index : -1;
  notify();
}

void RadioGroup::setColumns(int columns) {
  columns_ = std::clamp(columns, 1, 16);
  notify();
}

GridControl::GridControl() : Control(ControlKind::StringGrid, kGridBounds) {
  attachView();
}

void GridControl::setVisible(bool visible) {
  lib::StringGrid::setVisible(visible);
}

void GridControl::modelChanged() {
  notify();
}

// ---- by class name
// -------------------------------------------------------------------------------

namespace {

struct Maker {
  std::string_view upperName;
  std::function<std::unique_ptr<Component>()> make;  // empty for TObject
};

template <class T>
std::unique_ptr<Component> make() {
  return std::make_unique<T>();
}

const std::array<Maker, 8>& makers() {
  static const std::array<Maker, 8> table = {{
      {"TFORM", make<Form>},
      {"TOBJECT", {}},
      {"TCOMPONENT", make<Component>},
      {"TCONTROL", make<PlainControl>},
      {"TWINCONTROL", make<WinControl>},
      {"TRADIOGROUP", make<RadioGroup>},
      {"TSPLITTER", make<Splitter>},
      {"TSTRINGGRID", make<GridControl>},
  }};
  return table;
}

}  // namespace

HandleObject* Create_Object_ByClassName(std::string_view ClassName, Component* Owner,
                                        Component* Parent) {
  const std::string name = lib::UpCaseCyrLatStr(lib::Trim(ClassName));
  const auto* maker = std::find_if(makers().begin(), makers().end(),
                                   [&](const Maker& m) { return m.upperName == name; });
  if (maker == makers().end()) return nullptr;
  HandleTable& table = HandleTable::instance();
  if (!maker->make) return table.get<HandleObject>(table.add(std::make_unique<HandleObject>()));
  std::unique_ptr<Component> object = maker->make();
  Component* raw = object.get();
  raw->construct(Owner);
  if (Control* control = controlOf(raw))
    if (auto* parent = dynamic_cast<WinControl*>(Parent)) control->setParent(parent);
  table.add(std::move(object));
  return raw;
}

Control* controlOf(HandleObject* object) {
  return dynamic_cast<Control*>(object);
}

}  // namespace kv::controls
