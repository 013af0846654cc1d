// The main window's script engine: the one script object (fsScript1) and the dispatcher of
// every registered script function, owned together so that the dispatcher outlives the
// routines that call it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/dispatch/dispatcher.h"
#include "app/dispatch/registration.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/variant.h"

namespace kv::app {

// The refusal of a reset while the script object is in use.
inline constexpr std::string_view kEngineBusy = "The script engine is busy";

// Clears the script and its lines, makes GlobalScript its parent and selects "PascalScript";
// input blocked by a script is released.
// Refused (the engine raises) while the script runs.
void ResetScriptEngine(engine::TfsScript& script);

// Ends a run, an evaluation or a batch however it ends: input that the script blocked for the
// whole desktop is released (a failing script must not leave the user locked out).
class ScriptWorkScope {
 public:
  ScriptWorkScope() = default;
  ScriptWorkScope(const ScriptWorkScope&) = delete;
  ScriptWorkScope& operator=(const ScriptWorkScope&) = delete;
  ~ScriptWorkScope();
};

// The dispatcher of the main window: MessageDlg shows its box through the window, and the
// window's components are the window's.
class HostDispatcher : public ScriptDispatcher {
 public:
  // Answers the modal result; empty: the dispatcher's own refusal.
  std::function<int(const MessageBoxRequest&)> messageBox;
  int showMessageBox(const MessageBoxRequest& request) override;

  // Empty: no components (nil).
  std::function<std::int32_t(std::string_view name)> component;
  std::int32_t findComponent(std::string_view name) override {
    return component ? component(name) : 0;
  }
};

class CalculatorEngine {
 public:
  explicit CalculatorEngine(std::string programDir);
  CalculatorEngine(const CalculatorEngine&) = delete;
  CalculatorEngine& operator=(const CalculatorEngine&) = delete;
  ~CalculatorEngine();

  engine::TfsScript& script() { return fsScript1_; }
  HostDispatcher& dispatcher() { return dispatcher_; }
  RegistrationContext& context() { return context_; }

  // ResetScriptEngine followed by RegisterScriptFunctions. Refused with a ScriptError while
  // the script object is in use (busy): its routines may be on the call stack.
  void ResetAndRegister();

  // The automation batch's reset: as ResetAndRegister, but the parent stays as it is and the
  // busy check is the batch's own (it holds the engine from its first step).
  void ResetAndRegisterKeepingParent();

  // ResetScriptEngine alone (a script page run's clean-up): the script's functions are gone.
  void ResetWithoutRegistering();

  // The script object holds the registered functions (and GlobalScript as its parent) since
  // the last reset. A calculator that the user started registers them only when a page needs
  // them; an automation client reaching it meanwhile gets them registered by RegisterIfNeeded,
  // so the engine it meets is the same whoever started the process.
  bool registered() const { return registered_; }
  // ResetAndRegister when nothing is registered and the engine is free; raises what the
  // registration raises (an unreadable user constants file).
  void RegisterIfNeeded();

  // The expression page's evaluation: reset, register, then the engine's Evaluate of the
  // prepared text. A compile error comes back as the result text; run-time errors raise.
  engine::Variant EvaluateExpression(std::string_view text);

  // An evaluation or a script run on the script object is in progress (events handled while
  // a routine pumps messages must not reset it).
  bool busy() const { return evaluating_ || registering_ || batching_ || fsScript1_.IsRunning; }

  // Sets a busy flag for its lifetime and puts back what it was (a scope begun inside a pump of
  // another with the same flag leaves it set for the outer one).
  class BusyScope {
   public:
    explicit BusyScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() { flag_ = saved_; }

   private:
    bool& flag_;
    bool saved_;
  };
  // A batch run holds the engine from its first step to its last (its pumps come before the
  // run itself).
  BusyScope batchScope() { return BusyScope(batching_); }
  // An automation client's evaluation on the script as it is (it may pump while it runs).
  BusyScope evaluationScope() { return BusyScope(evaluating_); }

  // Frees the library of every loaded dynamic-library slot (the close does).
  void FreeDllSlots();

 private:
  // Declared first so that it is destroyed last: the script's routines point at it.
  HostDispatcher dispatcher_;
  RegistrationContext context_;
  engine::TfsScript fsScript1_;
  bool evaluating_ = false;
  bool registering_ = false;
  bool batching_ = false;
  bool registered_ = false;
};

}  // namespace kv::app
