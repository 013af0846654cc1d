#include "app/core/calculator_engine.h"

#include "app/dispatch/user_constants.h"
#include "engine/runtime/values/errors.h"
#include "library/desktop/net.h"

namespace kv::app {

void ResetScriptEngine(engine::TfsScript& script) {
  script.Clear();
  lib::ReleaseBlockedInput();
  script.Lines.clear();
  script.Parent = engine::GlobalScript();
  script.SyntaxType = "PascalScript";
}

ScriptWorkScope::~ScriptWorkScope() {
  lib::ReleaseBlockedInput();
}

int HostDispatcher::showMessageBox(const MessageBoxRequest& request) {
  return messageBox ? messageBox(request) : ScriptDispatcher::showMessageBox(request);
}

void CalculatorEngine::FreeDllSlots() {
  for (int slot = 0; slot < DllSlots::kCount; ++slot)
    if (dispatcher_.dllSlots().loaded(slot)) dispatcher_.dllSlots().unload(slot);
}

CalculatorEngine::CalculatorEngine(std::string programDir) {
  context_.programDir = std::move(programDir);
  context_.loadUserConstants = [](engine::TfsScript& script, const std::string& fileName) {
    LoadUserConstants(script, fileName);
  };
}

CalculatorEngine::~CalculatorEngine() {
  lib::ReleaseBlockedInput();
  // The registered routines and classes go before the dispatcher they call.
  try {
    fsScript1_.Clear();
  } catch (...) {
    // A script still running at exit: the process ends with it.
  }
}

void CalculatorEngine::ResetAndRegister() {
  if (busy()) throw engine::ScriptError(std::string(kEngineBusy));
  // The user constants pump after every line: the registration counts as busy.
  const BusyScope registering(registering_);
  registered_ = false;
  ResetScriptEngine(fsScript1_);
  RegisterScriptFunctions(fsScript1_, dispatcher_, context_);
  registered_ = true;
}

void CalculatorEngine::ResetWithoutRegistering() {
  registered_ = false;
  ResetScriptEngine(fsScript1_);
}

void CalculatorEngine::RegisterIfNeeded() {
  if (!registered_ && !busy()) ResetAndRegister();
}

void CalculatorEngine::ResetAndRegisterKeepingParent() {
  const BusyScope registering(registering_);
  registered_ = false;
  fsScript1_.Clear();
  lib::ReleaseBlockedInput();
  fsScript1_.Lines.clear();
  fsScript1_.SyntaxType = "PascalScript";
  RegisterScriptFunctions(fsScript1_, dispatcher_, context_);
  // A batch's script keeps the parent it had: registered only under GlobalScript.
  registered_ = fsScript1_.Parent == engine::GlobalScript();
}

engine::Variant CalculatorEngine::EvaluateExpression(std::string_view text) {
  ResetAndRegister();
  const ScriptWorkScope work;
  const BusyScope evaluating(evaluating_);
  return fsScript1_.Evaluate(text);
}

}  // namespace kv::app
