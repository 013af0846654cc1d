// The translator over arbitrary source in a language chosen by the first byte. Used files are
// served from memory (the input itself under every name), never read from disk, so that a
// unit using itself is exercised too.
//
// Every input is translated twice, with the first-character prediction and with the full walk
// of every alternative; the two must agree on the program, the error and where it stands.
// Only the nesting limit may differ: the full walk spends frames on alternatives that the
// prediction skips.
#include <optional>
#include <string>

#include "engine/frontend/translator.h"
#include "engine/runtime/values/errors.h"
#include "fuzz_support.h"

using namespace kv::engine;

namespace {

struct Outcome {
  bool ok = false;
  bool raised = false;
  std::string message;  // the raised text, or the translation error
  std::string pos;
  std::string unit;
  std::string program;
};

Outcome translate(std::string_view language, const std::string& text, const UnitReader& reader,
                  bool predict) {
  Outcome o;
  try {
    TfsILParser t(reader);
    t.Predict = predict;
    t.SelectLanguage(language);
    o.ok = t.TranslateSource(text);
    o.message = t.Error().ErrorMsg;
    o.pos = t.Error().ErrorPos;
    o.unit = t.Error().ErrorUnit;
    if (o.ok) o.program = t.ProgramDoc.SaveToText();
    // A failed translation always says why.
    if (!o.ok && o.message.empty()) __builtin_trap();
  } catch (const ScriptError& e) {
    o.raised = true;
    o.message = e.what();
  }
  return o;
}

bool nestingLimit(const Outcome& o) {
  return o.message.find(msg::kNestingTooDeep) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kv::fuzz::StartEngineOnce();
  const std::string_view language = kv::fuzz::kLanguages[data[0] % 4];
  const std::string text(kv::fuzz::AsText(data + 1, size - 1));
  const UnitReader reader = [&text](const std::string&) -> std::optional<std::string> {
    return text;
  };
  const Outcome predicted = translate(language, text, reader, true);
  const Outcome full = translate(language, text, reader, false);
  if (nestingLimit(predicted) || nestingLimit(full)) return 0;
  if (predicted.ok != full.ok || predicted.raised != full.raised ||
      predicted.message != full.message || predicted.pos != full.pos ||
      predicted.unit != full.unit || predicted.program != full.program)
    __builtin_trap();
  return 0;
}
