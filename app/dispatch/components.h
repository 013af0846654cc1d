// The main window's components as scripts reach them through SYS_FindComponent: a wrapper per
// named object of the window (a control, an action, a timer), named by a borrowed id of the
// handle table. The window makes the wrappers; each dies with its object, taking its id with
// it, so a script that kept the id afterwards holds nil.
//
// Scripts read the wrappers through the base class binding "TComponent" (Name, Tag) and
// "TControl" (a TComponent) with Text and Caption, both the control's text, and its place,
// size, visibility and enabled state; TControl is the class of the controls scripts create too
// (control_classes.h). It is registered into the parent script with the calculator's own
// classes.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/host_class.h"
#include "library/controls/controls.h"
#include "platform/component.h"

namespace kv::engine {
class TfsScript;
}

namespace kv::app {

// A component's Name is the object's name (CP1251), set when the wrapper is made.
class ScriptComponent : public Component {
 public:
  // A control (a widget) rather than a plain component.
  virtual bool isControl() const = 0;
  // The text a control shows (its text, caption or title; CP1251); '' for a component.
  virtual std::string text() const = 0;
  virtual void setText(std::string_view text) = 0;
  // A control's place and size in its parent (its window's, for a window), whether it is
  // shown (its own setting, not its parent's) and enabled. Components read 0 and false and
  // ignore writes.
  virtual controls::Bounds bounds() const = 0;
  virtual void setBounds(const controls::Bounds& bounds) = 0;
  virtual bool visible() const = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
};

const engine::HostClass& controlHostClass();

// Adds TControl to the script (the parent of the window's script object); a class of the
// same name already there is kept.
void registerComponentClasses(engine::TfsScript& script);

}  // namespace kv::app
