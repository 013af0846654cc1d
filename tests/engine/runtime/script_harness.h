// Compiles and runs script texts for tests: the variables after the run as texts, or the
// compile error, or the run-time error.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine_init.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/format_settings.h"

namespace kv::engine::testing {

struct ScriptOutcome {
  bool compiled = false;
  std::string error;  // "message at pos" (and " in unit" for a used file)
  std::string exception;
  std::unique_ptr<TfsScript> script;

  // The variable's value as VarToStr gives it; "<none>" when the script has no such item.
  std::string var(std::string_view name) const {
    TfsCustomVariable* item = script->FindLocal(name);
    return item ? varToStr(item->GetValue()) : "<none>";
  }
};

inline void startTestEngine() {
  setFormatSettings(FormatSettings::fixed());
  StartEngine();
}

inline std::unique_ptr<TfsScript> compileScript(std::string_view text,
                                                std::string_view language = "PascalScript") {
  startTestEngine();
  auto script = std::make_unique<TfsScript>();
  script->Parent = GlobalScript();
  script->SyntaxType = std::string(language);
  script->Lines.setText(text);
  return script;
}

// Compiles and runs a script that is set up already.
inline ScriptOutcome runPrepared(std::unique_ptr<TfsScript> script) {
  ScriptOutcome out;
  out.script = std::move(script);
  out.compiled = out.script->Compile();
  if (!out.compiled) {
    out.error = out.script->ErrorMsg + " at " + out.script->ErrorPos;
    if (!out.script->ErrorUnit.empty()) out.error += " in " + out.script->ErrorUnit;
    return out;
  }
  try {
    out.script->Execute();
  } catch (const std::exception& e) {
    out.exception = e.what();
  }
  return out;
}

inline ScriptOutcome runScript(std::string_view text, std::string_view language = "PascalScript") {
  return runPrepared(compileScript(text, language));
}

}  // namespace kv::engine::testing
