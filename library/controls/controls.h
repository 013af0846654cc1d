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
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/string_grid.h"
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
  // Forms only: show, show modally (the modal result), hide.
  virtual void show() {}
  virtual int showModal() { return 0; }
  virtual void close() {}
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

// A form (TForm): a window of its own.
class Form : public WinControl {
 public:
  // The modal results.
  static constexpr int mrNone = 0;
  static constexpr int mrCancel = 2;

  Form();
  void show();
  // The modal result; mrCancel at once where no view shows the form.
  int showModal();
  void close();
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
