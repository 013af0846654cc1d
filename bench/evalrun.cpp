// Evaluates one expression many times the way the calculator does: a fresh script in the
// global scope, Evaluate, the result kept. Usage: kvoran_evalrun EXPRESSION [COUNT]
// Prints the last result; exits non-zero when the result is an error text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine_init.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s EXPRESSION [COUNT]\n", argv[0]);
    return 2;
  }
  const std::string expression = argv[1];
  const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
  kv::engine::EngineScope engine;
  try {
    kv::engine::Variant result;
    for (long i = 0; i < count; ++i) {
      kv::engine::TfsScript script;
      script.Parent = kv::engine::GlobalScript();
      result = script.Evaluate(expression);
    }
    const std::string text = result.toString();
    std::printf("%s\n", text.c_str());
    // Evaluate hands a compile error back as its text; a number is the expected answer here.
    return result.isString() ? 1 : 0;
  } catch (const kv::engine::ScriptError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
