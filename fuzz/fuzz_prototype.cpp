// Routine prototypes as a host might register them, malformed ones included: each parses or
// raises the engine's error, never loops or reads outside the text.
#include "engine/runtime/prototype.h"
#include "engine/runtime/values/errors.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::StartEngineOnce();
  try {
    auto routine = kv::engine::ParseRoutinePrototype(kv::fuzz::AsText(data, size));
  } catch (const kv::engine::ScriptError&) {
  }
  return 0;
}
