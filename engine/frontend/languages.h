// The language registry: language names mapped to their grammar texts, in registration
// order. The four built-in grammars are registered before any other use of the registry.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/frontend/grammar.h"
#include "platform/line_list.h"

namespace kv::engine {

// Adds a language; a second registration of a name (ASCII case-blind) is ignored.
void RegisterLanguage(std::string_view name, std::string_view grammar);
// The grammar text of a language; raises "Language '%s' not found" for an unknown name.
std::string GetLanguageGrammar(std::string_view name);
// Clears list and adds every registered name in registration order.
void ListLanguages(kv::LineList& list);
// The grammar of a language, parsed once per process.
std::shared_ptr<const Grammar> GetCompiledGrammar(std::string_view name);

// The rules of a language that its grammar does not state. The built-in languages differ in
// them; any other language keeps the defaults.
struct LanguageTraits {
  bool endsAtFinalMark = false;  // the program ends at its final mark: text after it is not read
  bool looseLogical = false;     // "and" and "or" bind looser than comparisons and arithmetic
};
// The traits of a language by name (ASCII case-blind).
LanguageTraits GetLanguageTraits(std::string_view name);

// GetCompiledGrammar and GetLanguageTraits by one lookup, as every translation asks for both.
struct CompiledLanguage {
  std::shared_ptr<const Grammar> grammar;
  LanguageTraits traits;
};
CompiledLanguage GetCompiledLanguage(std::string_view name);

// Marker classes without behaviour: a host holds one of each to state that it includes the
// language (the grammars are registered whether or not it does).
class TfsPascal {};
class TfsCPP {};
class TfsJScript {};
class TfsBasic {};

// The built-in grammars: each language's name, its text (from the grammars' XML files) and its
// compiled form, both made at build time.
struct BuiltinGrammar {
  std::string_view name;
  std::string_view text;
  const GrammarTables* tables;
};
std::span<const BuiltinGrammar> BuiltinGrammars();

// The built-in grammar texts.
std::string_view PascalScriptGrammar();
std::string_view CppScriptGrammar();
std::string_view JScriptGrammar();
std::string_view BasicScriptGrammar();

}  // namespace kv::engine
