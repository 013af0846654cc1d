// The main window's components as scripts reach them through SYS_FindComponent: a wrapper per
// named object of the window (a control, an action, a timer), named by a borrowed id of the
// handle table. The window makes the wrappers; each dies with its object, taking its id with
// it, so a script that kept the id afterwards holds nil.
//
// Scripts read the wrappers through the base class binding "TComponent" (Name, Tag) and
// "TControl" (a TComponent) with Text and Caption, both the control's text; TControl is the
// class of the controls scripts create too (control_classes.h). It is registered into the
// parent script with the calculator's own classes.
#pragma once

#include <string>
#include <string_view>

#include "engine/runtime/host_class.h"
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
};

const engine::HostClass& componentHostClass();
const engine::HostClass& controlHostClass();

// Adds TControl to the script (the parent of the window's script object); a class of the
// same name already there is kept.
void registerComponentClasses(engine::TfsScript& script);

}  // namespace kv::app
