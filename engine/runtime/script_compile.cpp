// Compilation of a script's text: the translator turns Lines into the intermediate program,
// the builder turns that into items and statements.
#include "engine/frontend/languages.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/script.h"

namespace kv::engine {

bool TfsScript::Compile() {
  ErrorMsg.clear();
  ErrorUnit.clear();
  GetLanguageGrammar(SyntaxType);  // an unregistered language raises here
  raise(msg::kNotBuiltYet);
}

}  // namespace kv::engine
