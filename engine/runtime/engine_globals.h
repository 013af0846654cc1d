// The engine's process-wide objects (GlobalScript, GlobalEventList) and the shutdown mark;
// used only by engine start and shutdown.
#pragma once

namespace kv::engine {

// Creates GlobalScript and the global event list unless they exist or shutdown has happened.
void CreateEngineGlobals();
// Frees GlobalScript, then the global event list, and sets the shutdown mark.
void FreeEngineGlobals();
bool EngineShutdownMarked();
// Clears the shutdown mark: an explicit engine start after a shutdown starts afresh.
void ClearEngineShutdownMark();

class TfsEventList;
// The global event list when it exists; never creates it.
TfsEventList* ExistingEventList();

}  // namespace kv::engine
