// Compilation of a script's text: the translator turns Lines into the intermediate program,
// the builder turns that into items and statements.
#include "engine/runtime/errors.h"
#include "engine/runtime/script.h"

namespace kv::engine {

bool TfsScript::Compile() {
  ErrorMsg.clear();
  ErrorUnit.clear();
  raise(msg::kNotBuiltYet);
}

}  // namespace kv::engine
