// Compiles and runs script texts for tests: the variables after the run as texts, or the
// compile error, or the run-time error.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine_init.h"
#include "engine/runtime/lowered_body.h"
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

// The engine's lowering choice for the scope of a test; the program's choice comes back after.
class LoweringScope {
 public:
  explicit LoweringScope(Lowering lowering) : saved_(CurrentLowering()) { SetLowering(lowering); }
  ~LoweringScope() { SetLowering(saved_); }
  LoweringScope(const LoweringScope&) = delete;
  LoweringScope& operator=(const LoweringScope&) = delete;

 private:
  Lowering saved_;
};

inline constexpr Lowering kEveryLowering[] = {Lowering::SecondRun, Lowering::Never,
                                              Lowering::FirstRun};

inline std::string_view loweringName(Lowering lowering) {
  switch (lowering) {
    case Lowering::Never:
      return "Never";
    case Lowering::FirstRun:
      return "FirstRun";
    case Lowering::SecondRun:
      break;
  }
  return "SecondRun";
}

// A suite whose every test runs under each lowering choice (the last of its parameters).
template <class... Params>
class EveryLoweringTest : public ::testing::TestWithParam<std::tuple<Params..., Lowering>> {
 protected:
  const auto& param() const {
    return std::get<0>(::testing::TestWithParam<std::tuple<Params..., Lowering>>::GetParam());
  }

 private:
  LoweringScope lowering_{std::get<sizeof...(Params)>(
      ::testing::TestWithParam<std::tuple<Params..., Lowering>>::GetParam())};
};

inline void startTestEngine() {
  setFormatSettings(FormatSettings::fixed());
  StartEngine();
}

inline std::unique_ptr<TfsScript> prepareScript(std::string_view text,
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
  return runPrepared(prepareScript(text, language));
}

}  // namespace kv::engine::testing

namespace kv::engine {

inline void PrintTo(Lowering lowering, std::ostream* os) {
  *os << testing::loweringName(lowering);
}

}  // namespace kv::engine
