/*
 * Resets a script to an empty PascalScript object, optionally parented to the global script, then
 * registers the whole vocabulary afresh.
 */
#include "app/dispatch/script_host.h"

namespace kv::app {

void ResetAndRegister(engine::TfsScript& script, ScriptDispatcher& dispatcher,
                      const RegistrationContext& context, bool setParent) {
  script.Clear();
  script.Lines.clear();
  if (setParent) script.Parent = engine::GlobalScript();
  script.SyntaxType = "PascalScript";
  // Registration comes last so that the parent set above is the one that receives the control
  // classes.
  RegisterScriptFunctions(script, dispatcher, context);
}

ScriptHost::ScriptHost(RegistrationContext context) : context_(std::move(context)) {}

void ScriptHost::reset(bool setParent) {
  ResetAndRegister(script_, dispatcher_, context_, setParent);
}

}  // namespace kv::app
