// Compilation of a script's text: the translator turns Lines into the intermediate program,
// the builder turns that into items and statements.
#include "engine/frontend/builder.h"
#include "engine/frontend/translator.h"
#include "engine/runtime/alloc_limits.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/script.h"

namespace kv::engine {

bool TfsScript::Compile() {
  ErrorMsg.clear();
  ErrorUnit.clear();
  TfsILParser translator;
  translator.SelectLanguage(SyntaxType);
  try {
    OutOfMemoryAsError([&] {
      if (translator.TranslateSource(Lines.text())) {
        BuildProgram(*this, translator.ProgramDoc.Root(), translator.NeedDeclarations());
      } else {
        ErrorMsg = translator.Error().ErrorMsg;
        ErrorPos = translator.Error().ErrorPos;
        ErrorUnit = translator.Error().ErrorUnit;
      }
    });
  } catch (const ScriptError& e) {
    // A text too large for memory is a compile error like any other.
    if (e.what() != msg::kOutOfMemory) throw;
    ErrorMsg = e.what();
  }
  if (ErrorMsg.empty()) ErrorPos.clear();
  return ErrorMsg.empty();
}

}  // namespace kv::engine
