// Controls that scripts create on their forms: TForm, TControl, TWinControl, TSplitter,
// TRadioGroup and TStringGrid, made by class name. This is the controls' model, without Qt:
// position, size, visibility, text, items, the grid's cells. What shows a control on screen
// is a view that the program installs (qt_controls.h); without one (tests, the command-line
// runner) controls work without a screen.
//
//   auto* form = Create_Object_ByClassName("TForm", nullptr, nullptr);   // owned by the table
//   auto* grid = Create_Object_ByClassName(" tstringgrid ", form, form);
//   FreeObject(form)   // frees the grid too
//
// Two relations are kept apart, as the platform keeps them. The owner (a Component) frees
// what it owns: created objects belong to the handle table, and the owner frees them through
// it, so their ids die with them; an object freed first leaves its owner's list. The parent
// (a WinControl) only shows its children: a parent that goes leaves its children without a
// parent, and their views without a widget, but frees none of them. Nothing is freed twice.
//
// Controls raise the platform's events (OnClick, OnMouseDown, OnKeyPress, OnClose...) to the
// handlers installed with setHandler: the script's event adapters. What the model decides
// raises them with or without a view (a radio group's or a grid's selection, a resize, a
// form shown, hidden or closed); the view raises what only a screen sees (mouse, keys, focus,
// activation).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/sheets/string_grid.h"
#include "platform/component.h"
#include "platform/line_list.h"

namespace kv::controls {

enum class ControlKind : std::uint8_t {
  Control,
  WinControl,
  Form,
  Splitter,
  RadioGroup,
  StringGrid
};

class Control;
class WinControl;

// The events of the controls, named as the platform names them. ORDER: kEventNames in
// controls.cpp.
enum class ControlEvent : std::uint8_t {
  // every control
  OnClick,
  OnDblClick,
  OnMouseDown,
  OnMouseMove,
  OnMouseUp,
  OnResize,
  OnCanResize,
  // controls that hold controls
  OnEnter,
  OnExit,
  OnKeyDown,
  OnKeyPress,
  OnKeyUp,
  // forms
  OnShow,
  OnHide,
  OnActivate,
  OnDeactivate,
  OnClose,
  OnCloseQuery,
};
inline constexpr std::size_t kControlEventCount = 18;
// The platform's name ("OnClick").
std::string_view eventName(ControlEvent event);

// The mouse buttons and the shift bits as the events carry them.
inline constexpr int mbLeft = 0, mbRight = 1, mbMiddle = 2;
inline constexpr std::uint8_t ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                              ssMiddle = 32, ssDouble = 64;
// The close actions of OnClose.
inline constexpr int caNone = 0, caHide = 1, caFree = 2, caMinimize = 3;

// The arguments of one event. Each event reads and writes only its own, by the platform's
// signatures: mouse events button (down and up only), shift, x and y in the control's client
// coordinates; OnKeyDown and OnKeyUp key (the virtual-key code; 0 written back swallows the
// key) and shift; OnKeyPress keyChar (CP1251; 0 written back swallows it); OnClose action;
// OnCloseQuery canClose; OnCanResize newWidth, newHeight and resize.
struct EventArgs {
  int button = mbLeft;
  std::uint8_t shift = 0;
  int x = 0;
  int y = 0;
  std::uint16_t key = 0;
  char keyChar = 0;
  int action = caHide;
  bool canClose = true;
  int newWidth = 0;
  int newHeight = 0;
  bool resize = true;
};

// Runs a script's handler with the sender and the arguments it may change.
using EventHandler = std::function<void(Control& sender, EventArgs& args)>;

// What shows one control. The control owns its view and tells it of every change; the view
// reads the control's state and never changes it except through the control's setters.
class ControlView {
 public:
  virtual ~ControlView() = default;
  // The control's state changed (geometry, visibility, text, items, cells).
  virtual void changed() = 0;
  // The state may change soon, by a path the control does not see (its items edited through
  // the list): shown once the program's events run.
  virtual void changedLater() { changed(); }
  // The control's parent changed.
  virtual void parentChanged() = 0;
  // Forms only: show; show modally until endModal (its result); end the modal loop with
  // that result; hide; minimize; free the form once the running events are done (caFree:
  // through the handle table, which owns it).
  virtual void show() {}
  virtual int showModal() { return 0; }
  virtual void endModal(int /*result*/) {}
  virtual void close() {}
  virtual void minimize() {}
  virtual void release() {}
};

// Makes the views; the program installs one (not owned), nullptr removes it. Controls that
// exist keep their views.
class ViewFactory {
 public:
  virtual ~ViewFactory() = default;
  virtual std::unique_ptr<ControlView> viewOf(Control& control) = 0;
};
void setViewFactory(ViewFactory* factory);

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Bounds&) const = default;
};

// What every control has (TControl). Not a handle object itself: the grid control is a
// string grid and the others are components, and each is a Control beside that.
class Control {
 public:
  explicit Control(ControlKind kind, Bounds bounds);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  // The component this control is (its owner relation).
  virtual Component& component() = 0;

  const Bounds& bounds() const { return bounds_; }
  void setBounds(const Bounds& bounds);
  virtual bool visible() const { return visible_; }
  virtual void setVisible(bool visible);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // The caption of a form or a radio group, the text of other controls (CP1251).
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption);

  WinControl* parent() const { return parent_; }
  // Places the control on parent (nullptr: none). Refused (false) where parent is this
  // control or one of its children.
  bool setParent(WinControl* parent);

  ControlView* view() const { return view_.get(); }

  // The handler of an event; an empty one clears it.
  void setHandler(ControlEvent event, EventHandler handler);
  bool hasHandler(ControlEvent event) const;
  // Runs the event's handler, when there is one, and gives whether one ran. The handler may
  // free this control: the caller touches nothing of it afterwards unless a liveness token
  // taken before says it still lives. Exceptions of the handler reach the caller.
  bool fire(ControlEvent event, EventArgs& args);
  bool fire(ControlEvent event);
  // Gives false once the control is destroyed.
  std::weak_ptr<const bool> lifeToken() const { return life_; }

 protected:
  // Tells the view; a descendant calls it after changing its own state.
  void notify() const;
  void notifyLater() const;
  // Makes the view; the most derived constructor calls it once the control is complete.
  void attachView();

 private:
  friend class WinControl;
  ControlKind kind_;
  Bounds bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  WinControl* parent_ = nullptr;
  std::unique_ptr<ControlView> view_;
  std::array<EventHandler, kControlEventCount> handlers_;
  std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
};

// A control that can hold controls (TWinControl). Its children are not owned.
class WinControl : public Component, public Control {
 public:
  WinControl();
  ~WinControl() override;
  Component& component() override { return *this; }
  const std::vector<Control*>& children() const { return children_; }

 protected:
  WinControl(ControlKind kind, Bounds bounds);

 private:
  friend class Control;
  std::vector<Control*> children_;
};

// A plain control (TControl).
class PlainControl : public Component, public Control {
 public:
  PlainControl();
  Component& component() override { return *this; }

 protected:
  PlainControl(ControlKind kind, Bounds bounds);
};

// A form (TForm): a window of its own. Showing and hiding raise OnShow and OnHide.
class Form : public WinControl {
 public:
  // The modal results.
  static constexpr int mrNone = 0;
  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  Form();
  void setVisible(bool visible) override;
  void show();
  // Shows the form until it closes and gives its modal result; mrCancel at once where no
  // view shows the form.
  int showModal();
  bool modal() const { return modal_; }
  // The platform's closing: OnCloseQuery may refuse it; OnClose chooses the action (caHide
  // by default; caNone keeps the form open; caFree frees it once the running events are
  // done; caMinimize minimizes it). A modal form ends its loop with its modal result, or
  // mrCancel when none is set. A close from the close's own handlers does nothing.
  void close();
  // Setting a result other than mrNone while the form is modal closes it.
  int modalResult() const { return modalResult_; }
  void setModalResult(int result);

 private:
  bool modal_ = false;
  bool closing_ = false;
  int modalResult_ = mrNone;
};

// A splitter (TSplitter).
class Splitter : public PlainControl {
 public:
  Splitter();
};

// A group of radio buttons (TRadioGroup): one per line of Items, in Columns columns.
class RadioGroup : public WinControl {
 public:
  RadioGroup();
  // The lines; edits through items() are shown once itemsChanged() has been called (before
  // or after them) and the program's events run.
  LineList& items() { return items_; }
  const LineList& items() const { return items_; }
  void itemsChanged();
  // -1 for none; an index outside the items reads as -1.
  int itemIndex() const;
  // A change to an item raises OnClick, whether the user or the script made it.
  void setItemIndex(int index);
  int columns() const { return columns_; }
  // 1..16.
  void setColumns(int columns);

 private:
  LineList items_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

// A string grid on a form (TStringGrid): the grid model, shown by its view.
class GridControl : public lib::StringGrid, public Control {
 public:
  GridControl();
  Component& component() override { return *this; }
  bool visible() const override { return lib::StringGrid::visible(); }
  void setVisible(bool visible) override;
  // Makes (c, r) the current cell, as a click on it does, and raises OnClick. Outside the
  // non-fixed cells nothing changes and nothing is raised (false).
  bool selectCell(int c, int r);
  // The script's Row and Col: a change of the current cell raises OnClick.
  void moveTo(int c, int r);

 protected:
  void modelChanged() override;
};

// The object of that class, or nullptr. ClassName is trimmed of blanks and control characters
// and compared case-blind with "TForm", "TObject", "TComponent", "TControl", "TWinControl",
// "TRadioGroup", "TSplitter" and "TStringGrid". A TObject has no owner; a TComponent gets
// Owner; the controls get Owner and then Parent (when Parent is a WinControl). The new object
// belongs to the handle table, which names it.
HandleObject* Create_Object_ByClassName(std::string_view ClassName, Component* Owner,
                                        Component* Parent);

// The control of a handle object, or nullptr.
Control* controlOf(HandleObject* object);

}  // namespace kv::controls
