// A test suite that runs scripts through the calculator's script host, with the engine started
// once per suite and fixed format settings: the bridges' script tests share it. Each suite
// declares its stand-in and then its host, so the host's objects go before the stand-in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"

namespace kv::app::test {

// The engine started for the suite and stopped after it, with fixed format settings: each suite
// of a program starts its own engine, one after another.
class EngineSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine_ = std::make_unique<engine::EngineScope>();
  }
  static void TearDownTestSuite() { engine_.reset(); }

 private:
  // One per suite; inline so that each suite of a program shares the definition.
  static inline std::unique_ptr<engine::EngineScope> engine_;
};

class ScriptRunSuite : public EngineSuite {
 protected:
  // Runs the script; "" or the run-time error ("compile: ..." when it does not compile).
  std::string run(std::string_view text) {
    ScriptHost& h = host();
    h.reset();
    h.script().Lines.setText(text);
    if (!h.script().Compile()) return "compile: " + h.script().ErrorMsg;
    try {
      h.script().Execute();
    } catch (const engine::ScriptError& e) {
      return e.what();
    }
    return "";
  }
  // A variable of the last run, Null when there is none.
  engine::Variant var(std::string_view name) {
    auto* item = host().script().FindLocal(name);
    return item ? item->GetValue() : engine::Variant::null();
  }

  virtual ScriptHost& host() = 0;
};

}  // namespace kv::app::test
