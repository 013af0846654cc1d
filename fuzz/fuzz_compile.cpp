// Compile over arbitrary source in a language chosen by the first byte: either a compiled
// script or a compile error with its message, never a crash. The program is not run.
#include <string>

#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "fuzz_support.h"

using namespace kv::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kv::fuzz::StartEngineOnce();
  TfsScript script;
  script.Parent = GlobalScript();
  script.SyntaxType = std::string(kv::fuzz::kLanguages[data[0] % 4]);
  script.Lines.setText(kv::fuzz::AsText(data + 1, size - 1));
  try {
    if (!script.Compile() && script.ErrorMsg.empty()) __builtin_trap();
  } catch (const ScriptError&) {
  }
  return 0;
}
