// A script object prepared the way the main window prepares its own before every
// evaluation, check and run: cleared, its lines emptied, the global script as its parent,
// PascalScript as its language, and the calculator's whole vocabulary registered anew.
// The main window, the command-line runner and the benchmarks share it.
#pragma once

#include "app/dispatch/dispatcher.h"
#include "app/dispatch/registration.h"
#include "engine/runtime/script.h"

namespace kv::app {

// Clears the script and registers everything into it. With setParent the global script
// becomes its parent (the automation batches keep the parent as it is).
void ResetAndRegister(engine::TfsScript& script, ScriptDispatcher& dispatcher,
                      const RegistrationContext& context, bool setParent = true);

// One script object with its dispatcher.
class ScriptHost {
 public:
  explicit ScriptHost(RegistrationContext context = {});

  // The reset and registration above.
  void reset(bool setParent = true);

  engine::TfsScript& script() { return script_; }
  ScriptDispatcher& dispatcher() { return dispatcher_; }
  RegistrationContext& context() { return context_; }

 private:
  RegistrationContext context_;
  ScriptDispatcher dispatcher_;
  engine::TfsScript script_;
};

}  // namespace kv::app
