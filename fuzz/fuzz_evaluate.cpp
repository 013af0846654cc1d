// Evaluate over arbitrary expression text, as the calculator hands it over: a value, a compile
// error's text, or a run-time error. Texts that could smuggle statements in (a ';' or a loop
// word) are skipped: an endless loop written on purpose is not a fault.
#include <algorithm>
#include <cctype>
#include <string>

#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "fuzz_support.h"

using namespace kv::engine;

namespace {

bool mayLoop(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find(';') != std::string::npos) return true;
  for (std::string_view word : {"while", "repeat", "for", "goto", "until", "do"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kv::fuzz::AsText(data, size);
  if (mayLoop(text)) return 0;
  kv::fuzz::StartEngineOnce();
  TfsScript script;
  script.Parent = GlobalScript();
  try {
    (void)script.Evaluate(text);
  } catch (const ScriptError&) {
  }
  return 0;
}
