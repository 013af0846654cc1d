// Engine start and shutdown, in one place and in a fixed order.
//
// Start: GlobalScript (with its built-in types and constants) and the global event list are
// created, then every module of the engine's module table starts in table order: the
// grammars register their languages, the standard library and the class bindings register
// into GlobalScript. Shutdown: the modules stop in reverse order (each removes what it
// registered), then GlobalScript and the global event list are freed and the shutdown mark is
// set, so that GlobalScript() gives nullptr from then on.
#pragma once

#include <span>

#include "engine/runtime/engine_service.h"

namespace kv::engine {

// The engine's own modules, in start order (defined in engine_init.cpp: a module of the
// engine adds its entry there).
std::span<const EngineModule> EngineModules();

// Starts the engine with its own modules followed by the extra ones (the application's, a
// test's). A second start without a shutdown in between does nothing; a start after a
// shutdown starts the engine afresh.
void StartEngine(std::span<const EngineModule> extraModules = {});
// Stops the modules, frees GlobalScript and the global event list, sets the shutdown mark.
void ShutdownEngine();

// Starts the engine for its lifetime and shuts it down at its end (the program's main, a
// test environment).
class EngineScope {
 public:
  explicit EngineScope(std::span<const EngineModule> extraModules = {}) {
    StartEngine(extraModules);
  }
  ~EngineScope() { ShutdownEngine(); }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;
};

}  // namespace kv::engine
