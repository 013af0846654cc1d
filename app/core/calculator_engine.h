// The main window's script engine: the one script object (fsScript1) and the dispatcher of
// every registered script function, owned together so that the dispatcher outlives the
// routines that call it.
#pragma once

#include <string>
#include <string_view>

#include "app/dispatch/dispatcher.h"
#include "app/dispatch/registration.h"
#include "engine/runtime/script.h"
#include "engine/runtime/variant.h"

namespace kv::app {

// Clears the script and its lines, makes GlobalScript its parent and selects "PascalScript".
// Refused (the engine raises) while the script runs.
void ResetScriptEngine(engine::TfsScript& script);

class CalculatorEngine {
 public:
  explicit CalculatorEngine(std::string programDir);
  CalculatorEngine(const CalculatorEngine&) = delete;
  CalculatorEngine& operator=(const CalculatorEngine&) = delete;
  ~CalculatorEngine();

  engine::TfsScript& script() { return fsScript1_; }
  ScriptDispatcher& dispatcher() { return dispatcher_; }
  RegistrationContext& context() { return context_; }

  // ResetScriptEngine followed by RegisterScriptFunctions.
  void ResetAndRegister();

  // The expression page's evaluation: reset, register, then the engine's Evaluate of the
  // prepared text. A compile error comes back as the result text; run-time errors raise.
  engine::Variant EvaluateExpression(std::string_view text);

 private:
  // Declared first so that it is destroyed last: the script's routines point at it.
  ScriptDispatcher dispatcher_;
  RegistrationContext context_;
  engine::TfsScript fsScript1_;
};

}  // namespace kv::app
