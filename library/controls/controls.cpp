/*
 * Implements the control model declared in controls.h. Control keeps bounds, visibility, caption,
 * event handlers and a liveness token, and tells its view of each change. WinControl keeps a
 * non-owning list of children that setParent and the destructors maintain. Form drives showing,
 * modal showing and closing through OnCloseQuery, OnClose and the view, while RadioGroup and
 * GridControl raise OnClick when their selection changes. The public constructors call attachView
 * once the object is complete, so a view comes from the factory slot only for a fully built
 * control. Create_Object_ByClassName finds a maker by upper-cased name, constructs the object with
 * its owner and parent, and gives it to the handle table.
 */
#include "library/controls/controls.h"

#include <algorithm>
#include <array>
#include <functional>

#include "library/strings/str_basics.h"

namespace kv::controls {
namespace {

// A function-local static, so the slot exists before any control is built; it stays null until
// setViewFactory installs a factory.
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

// ORDER: ControlEvent.
constexpr std::array<std::string_view, kControlEventCount> kEventNames = {
    "OnClick",     "OnDblClick", "OnMouseDown", "OnMouseMove",  "OnMouseUp",  "OnResize",
    "OnCanResize", "OnEnter",    "OnExit",      "OnKeyDown",    "OnKeyPress", "OnKeyUp",
    "OnShow",      "OnHide",     "OnActivate",  "OnDeactivate", "OnClose",    "OnCloseQuery",
};
// Ties the count of names to the enum's last member; eventName indexes the names by the enum's
// value, so both must keep the same order.
static_assert(static_cast<std::size_t>(ControlEvent::OnCloseQuery) + 1 == kControlEventCount);

}  // namespace

std::string_view eventName(ControlEvent event) {
  return kEventNames[static_cast<std::size_t>(event)];
}

void setViewFactory(ViewFactory* factory) {
  installedFactory() = factory;
}

// ---- Control ---------------------------------------------------------------------------------

Control::Control(ControlKind kind, Bounds bounds) : kind_(kind), bounds_(bounds) {}

// The token expires first, so a liveness check made from here on sees the control as gone; leaving
// the parent's list keeps the parent from holding a dangling pointer.
Control::~Control() {
  life_.reset();
  if (parent_) std::erase(parent_->children_, this);
  view_.reset();
}

void Control::attachView() {
  // A control that already has a view keeps it; with no factory installed the control stays
  // without one.
  if (ViewFactory* f = installedFactory(); f && !view_) view_ = f->viewOf(*this);
}

void Control::notify() const {
  if (view_) view_->changed();
}

void Control::notifyLater() const {
  if (view_) view_->changedLater();
}

// OnCanResize runs only when the size changes, so a pure move skips it. Example: bounds 100x50,
// wanted 200x50, and the handler sets resize to false; the old 100x50 is put back, only left and
// top are taken, and OnResize is not raised.
void Control::setBounds(const Bounds& bounds) {
  Bounds wanted = bounds;
  const bool resized = wanted.width != bounds_.width || wanted.height != bounds_.height;
  if (resized && hasHandler(ControlEvent::OnCanResize)) {
    EventArgs args;
    args.newWidth = wanted.width;
    args.newHeight = wanted.height;
    const auto alive = lifeToken();
    fire(ControlEvent::OnCanResize, args);
    // The handler freed the control: nothing of it may be touched.
    if (alive.expired()) return;
    if (args.resize) {
      wanted.width = args.newWidth;
      wanted.height = args.newHeight;
    } else {
      wanted.width = bounds_.width;
      wanted.height = bounds_.height;
    }
  }
  // Computed again because the handler may have kept the old size or chosen another one.
  const bool sized = wanted.width != bounds_.width || wanted.height != bounds_.height;
  bounds_ = wanted;
  notify();
  if (sized) fire(ControlEvent::OnResize);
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

void Control::setHandler(ControlEvent event, EventHandler handler) {
  handlers_[static_cast<std::size_t>(event)] = std::move(handler);
  // A view may watch more (the mouse's moves) while a handler wants them.
  notify();
}

bool Control::hasHandler(ControlEvent event) const {
  return static_cast<bool>(handlers_[static_cast<std::size_t>(event)]);
}

bool Control::fire(ControlEvent event, EventArgs& args) {
  // A copy: the handler may free this control, and its slot with it.
  const EventHandler handler = handlers_[static_cast<std::size_t>(event)];
  if (!handler) return false;
  handler(*this, args);
  return true;
}

bool Control::fire(ControlEvent event) {
  EventArgs args;
  return fire(event, args);
}

bool Control::setParent(WinControl* parent) {
  // Choosing the same parent again succeeds without telling the view.
  if (parent == parent_) return true;
  // Walks up from the new parent; reaching this control would make a cycle. Example: A holds B, so
  // A.setParent(B) walks B, then A, and is refused.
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
  // Runs before attachView, so the view is made for a hidden form; no handler can exist yet, so
  // the OnHide this raises runs nothing.
  setVisible(false);
  attachView();
}

void Form::setVisible(bool visible) {
  const bool was = this->visible();
  WinControl::setVisible(visible);
  // Only a real change raises OnShow or OnHide.
  if (was != visible) fire(visible ? ControlEvent::OnShow : ControlEvent::OnHide);
}

void Form::show() {
  const auto alive = lifeToken();
  setVisible(true);
  if (alive.expired()) return;
  if (ControlView* v = view()) v->show();
}

int Form::showModal() {
  // A second showModal while the form is modal gives mrCancel at once.
  if (!view() || modal_) return mrCancel;
  const auto alive = lifeToken();
  modalResult_ = mrNone;
  modal_ = true;
  setVisible(true);
  if (alive.expired()) return mrCancel;
  // The view may be gone by now (an OnShow handler that moved the form), and the form when
  // the loop returns (a handler freed it).
  ControlView* v = view();
  const int result = v && modal_ ? v->showModal() : modalResult_;
  // The form was freed during the loop: a result of mrNone (0) becomes mrCancel.
  if (alive.expired()) return result ? result : mrCancel;
  modal_ = false;
  setVisible(false);
  // A set modal result wins over the loop's. Example: setModalResult(mrOk) calls close, which
  // calls endModal(1), and 1 is returned.
  return modalResult_ != mrNone ? modalResult_ : result;
}

void Form::close() {
  // A close started from OnCloseQuery or OnClose of the running close does nothing.
  if (closing_) return;
  closing_ = true;
  const auto alive = lifeToken();
  // Clears the flag on every return, except when the form is gone and the flag with it.
  struct Reset {
    const std::weak_ptr<const bool>& alive;
    bool& flag;
    ~Reset() {
      if (!alive.expired()) flag = false;
    }
  } reset{alive, closing_};
  EventArgs args;
  fire(ControlEvent::OnCloseQuery, args);
  if (alive.expired()) return;
  if (args.canClose) {
    args.action = caHide;
    fire(ControlEvent::OnClose, args);
    if (alive.expired()) return;
  }
  // A refused close, or caNone, leaves the form open and drops any pending modal result.
  if (!args.canClose || args.action == caNone) {
    modalResult_ = mrNone;
    return;
  }
  // caMinimize only minimizes a modeless form; a modal one falls through and ends its loop.
  if (args.action == caMinimize && !modal_) {
    if (ControlView* v = view()) v->minimize();
    return;
  }
  if (modal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    if (ControlView* v = view()) v->endModal(modalResult_);
  } else {
    if (ControlView* v = view()) v->close();
    setVisible(false);
  }
  if (alive.expired()) return;
  // caFree is released through the view only after the loop has ended or the form has been hidden.
  if (args.action == caFree)
    if (ControlView* v = view()) v->release();
}

void Form::setModalResult(int result) {
  modalResult_ = result;
  // mrNone, or a form that is not modal, only stores the result.
  if (modal_ && result != mrNone) close();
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
  // The stored index may point past the items after they shrink. Example: index 3 with the items
  // cut to 2 reads -1.
  return itemIndex_ >= 0 && itemIndex_ < items_.count() ? itemIndex_ : -1;
}

void RadioGroup::setItemIndex(int index) {
  const int before = itemIndex();
  itemIndex_ = index >= 0 && index < items_.count() ? index : -1;
  notify();
  // Selecting -1, or the item already selected, raises nothing.
  if (itemIndex_ >= 0 && itemIndex_ != before) fire(ControlEvent::OnClick);
}

void RadioGroup::setColumns(int columns) {
  // Example: 0 becomes 1, and 20 becomes 16.
  columns_ = std::clamp(columns, 1, 16);
  notify();
}

GridControl::GridControl() : Control(ControlKind::StringGrid, kGridBounds) {
  attachView();
}

void GridControl::setVisible(bool visible) {
  lib::StringGrid::setVisible(visible);
}

bool GridControl::selectCell(int c, int r) {
  // Example: with fixedCols 1 and colCount 5, columns 0 and 5 are refused.
  if (c < fixedCols() || c >= colCount() || r < fixedRows() || r >= rowCount()) return false;
  setCol(c);
  setRow(r);
  fire(ControlEvent::OnClick);
  return true;
}

void GridControl::moveTo(int c, int r) {
  if (c == col() && r == row()) return;
  const int oldCol = col(), oldRow = row();
  if (c != oldCol) setCol(c);
  if (r != oldRow) setRow(r);
  // The comparison is made after the setters, so a move the grid does not take raises nothing.
  if (col() != oldCol || row() != oldRow) fire(ControlEvent::OnClick);
}

// A script filling many cells is shown once its events run.
void GridControl::modelChanged() {
  notifyLater();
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
  // Trimmed and upper-cased to match the upper-case names in the table.
  const std::string name = lib::UpCaseCyrLatStr(lib::Trim(ClassName));
  const auto* maker = std::find_if(makers().begin(), makers().end(),
                                   [&](const Maker& m) { return m.upperName == name; });
  if (maker == makers().end()) return nullptr;
  HandleTable& table = HandleTable::instance();
  // TObject: a bare handle object with no owner and no parent.
  if (!maker->make) return table.get<HandleObject>(table.add(std::make_unique<HandleObject>()));
  std::unique_ptr<Component> object = maker->make();
  Component* raw = object.get();
  // The object gets its owner before its parent and before the table takes it; raw stays valid
  // after the move because the table holds the same object.
  raw->construct(Owner);
  // A Parent that is not a WinControl is ignored, and so is a refused setParent.
  if (Control* control = controlOf(raw))
    if (auto* parent = dynamic_cast<WinControl*>(Parent)) control->setParent(parent);
  table.add(std::move(object));
  return raw;
}

Control* controlOf(HandleObject* object) {
  // A cross-cast between sibling bases: only handle objects that are also controls give a non-null
  // result.
  return dynamic_cast<Control*>(object);
}

}  // namespace kv::controls
