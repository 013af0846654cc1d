// Compilation of a script's text: the translator turns Lines into the intermediate program,
// the builder turns that into items and statements. Evaluate compiles too, so it lives here:
// this file belongs to the engine's top layer, the one that may call the front end.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "engine/frontend/builder.h"
#include "engine/frontend/translator.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/finally.h"

namespace kv::engine {

bool TfsScript::Compile() {
  return compileSource(nullptr);
}

bool TfsScript::compileSource(const std::string_view* text) {
  ErrorMsg.clear();
  ErrorUnit.clear();
  TfsILParser translator;
  translator.WholeProgram = false;
  translator.ProgramInRoom = true;  // the program is built and gone before the translator
  translator.SelectLanguage(SyntaxType);
  try {
    OutOfMemoryAsError([&] {
      const std::string joined = text ? std::string() : Lines.text();
      if (translator.TranslateSource(text ? *text : joined)) {
        if (TfsProgramStream* stream = translator.Stream())
          BuildProgramStreamed(*this, *stream, translator.NeedDeclarations());
        else
          BuildProgramConsuming(*this, translator.ProgramDoc.Root(), translator.NeedDeclarations());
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

Variant TfsScript::Evaluate(std::string_view expression) {
  bool compiled = false;
  return Evaluate(expression, compiled);
}

Variant TfsScript::Evaluate(std::string_view expression, bool& compiled) {
  compiled = false;
  Variant result = Variant::null();
  TfsScript temp;
  temp.Parent = RunningScope ? RunningScope : this;
  TfsRunLineEvent handler = std::move(OnRunLine);
  OnRunLine = nullptr;
  Finally restore([&] { OnRunLine = std::move(handler); });
  constexpr std::string_view kHead = "function __f__: Variant; begin Result := ";
  constexpr std::string_view kTail = " end; begin end.";
  bool ok;
  if (expression.find('\r') == std::string_view::npos &&
      expression.find('\n') == std::string_view::npos) {
    // One line: the text that Lines would give, without the list (the script is ours alone),
    // made on the stack when it is short, as a typed expression is.
    constexpr std::string_view kLineEnd = "\r\n";
    const std::size_t size = kHead.size() + expression.size() + kTail.size() + kLineEnd.size();
    char buffer[512];
    std::string longText;
    char* p = buffer;
    if (size > sizeof buffer) {
      longText.resize(size);
      p = longText.data();
    }
    const std::string_view text(p, size);
    for (const std::string_view part : {kHead, expression, kTail, kLineEnd})
      p = std::copy(part.begin(), part.end(), p);
    ok = temp.compileSource(&text);
  } else {
    std::string text;
    text.append(kHead).append(expression).append(kTail);
    temp.Lines.setText(text);
    ok = temp.Compile();
  }
  if (ok) {
    compiled = true;
    TfsCustomVariable* f = temp.FindLocal("__f__");
    result = f ? OutOfMemoryAsError([f] { return f->GetValue(); }) : Variant::null();
  } else {
    result = Variant(temp.ErrorMsg);
  }
  return result;
}

}  // namespace kv::engine
