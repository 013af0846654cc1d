// The regular-expression functions on script text: an expression, a subject and a replacement
// cut from one input at its first two NUL bytes. Only the engine's run-time error may come
// out (a syntax error or a limit reached); the match limits bound every run.
#include <string_view>

#include "app/dispatch/regexpr.h"
#include "engine/runtime/values/errors.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = kv::fuzz::CutAtNuls<3>(kv::fuzz::AsText(data, size));
  try {
    (void)kv::app::RegExprExec(parts[0], parts[1]);
    (void)kv::app::RegExprReplace(parts[0], parts[1], parts[2]);
  } catch (const kv::engine::ScriptError&) {
  }
  return 0;
}
