// The translator over arbitrary source in a language chosen by the first byte. Used files are
// served from memory (the input itself under every name), never read from disk, so that a
// unit using itself is exercised too.
#include <optional>
#include <string>

#include "engine/frontend/translator.h"
#include "engine/runtime/errors.h"
#include "fuzz_support.h"

using namespace kv::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kv::fuzz::StartEngineOnce();
  const std::string_view language = kv::fuzz::kLanguages[data[0] % 4];
  const std::string text(kv::fuzz::AsText(data + 1, size - 1));
  const UnitReader reader = [&text](const std::string&) -> std::optional<std::string> {
    return text;
  };
  TfsXMLDocument program;
  TranslateError err;
  try {
    if (!Translate(text, language, program, err, reader) && err.ErrorMsg.empty()) __builtin_trap();
  } catch (const ScriptError&) {
  }
  return 0;
}
