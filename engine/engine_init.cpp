#include "engine/engine_init.h"

#include <vector>

#include "platform/line_list.h"

#include "engine/frontend/languages.h"
#include "engine/runtime/engine_globals.h"
#include "engine/runtime/events.h"
#include "engine/runtime/script.h"
#include "engine/stdlib/classes.h"
#include "engine/stdlib/functions.h"

namespace kv::engine {

namespace {

// The engine's modules in start order: the grammars register their languages (in the order
// "PascalScript", "C++Script", "JScript", "BasicScript"), then the standard library and the
// class bindings register into GlobalScript.
const std::vector<EngineModule>& moduleTable() {
  static const std::vector<EngineModule> table = {
      {"grammars",
       [] {
         // The registry brings the four built-in grammars with it; asking for it here makes
         // them present from engine start.
         kv::LineList names;
         ListLanguages(names);
         return std::unique_ptr<EngineService>();
       }},
      {"stdlib", StartStandardLibrary},
      {"classes", StartClassBindings},
  };
  return table;
}

struct EngineState {
  bool started = false;
  // Services in start order; stopped last to first.
  std::vector<std::unique_ptr<EngineService>> services;
};

EngineState& state() {
  static EngineState s;
  return s;
}

}  // namespace

std::span<const EngineModule> EngineModules() {
  return moduleTable();
}

void StartEngine(std::span<const EngineModule> extraModules) {
  EngineState& s = state();
  if (s.started) return;
  s.started = true;
  // The shutdown mark only keeps late requests of GlobalScript from making a new one; a start
  // after a shutdown (one test suite after another in one program) is a new engine.
  ClearEngineShutdownMark();
  CreateEngineGlobals();
  // An object that dies by any path takes its event adapters with it.
  kv::HandleTable::instance().setDeathHook(DropObjectEvents);
  const auto startAll = [&](std::span<const EngineModule> modules) {
    for (const EngineModule& m : modules)
      if (m.start)
        if (auto service = m.start()) s.services.push_back(std::move(service));
  };
  startAll(EngineModules());
  startAll(extraModules);
}

void ShutdownEngine() {
  EngineState& s = state();
  while (!s.services.empty()) s.services.pop_back();
  s.started = false;
  kv::HandleTable::instance().setDeathHook(nullptr);
  FreeEngineGlobals();
}

}  // namespace kv::engine
