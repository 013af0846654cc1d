#include "engine/frontend/languages.h"

#include <mutex>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

struct Language {
  std::string name;
  // A built-in grammar's text is the program's own; a registered one's is kept in ownText (the
  // built-in texts are long, and a run reads them only when asked for the text).
  std::string_view grammar;
  std::shared_ptr<const std::string> ownText;
  std::shared_ptr<const Grammar> compiled;  // made on first use
  const GrammarTables* tables = nullptr;    // a built-in grammar's compiled form
  LanguageTraits traits;                    // those of its name
};

// One row per built-in language.
struct BuiltinTraits {
  std::string_view name;
  LanguageTraits traits;
};
constexpr BuiltinTraits kBuiltinTraits[] = {
    {"PascalScript", {.endsAtFinalMark = true, .looseLogical = false}},
    {"C++Script", {.endsAtFinalMark = false, .looseLogical = true}},
    {"JScript", {.endsAtFinalMark = false, .looseLogical = true}},
    {"BasicScript", {.endsAtFinalMark = false, .looseLogical = true}},
};

struct Registry {
  // The built-in grammars come first, in this order, before anything else registers.
  Registry() {
    for (const BuiltinGrammar& b : BuiltinGrammars())
      languages.push_back(
          {std::string(b.name), b.text, nullptr, nullptr, b.tables, GetLanguageTraits(b.name)});
  }

  std::mutex lock;
  std::vector<Language> languages;

  Language* find(std::string_view name) {
    // Mostly asked by the name as registered.
    for (auto& language : languages) {
      if (language.name == name) return &language;
    }
    for (auto& language : languages) {
      if (cp1251::sameTextAscii(language.name, name)) return &language;
    }
    return nullptr;
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterLanguage(std::string_view name, std::string_view grammar) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (r.find(name) != nullptr) return;
  auto text = std::make_shared<const std::string>(grammar);
  const std::string_view view = *text;
  r.languages.push_back(
      {std::string(name), view, std::move(text), nullptr, nullptr, GetLanguageTraits(name)});
}

std::string GetLanguageGrammar(std::string_view name) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  Language* language = r.find(name);
  if (language == nullptr) raise(msg::kLanguageNotFound, name);
  return std::string(language->grammar);
}

void ListLanguages(kv::LineList& list) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  list.clear();
  for (const auto& language : r.languages) list.add(language.name);
}

CompiledLanguage GetCompiledLanguage(std::string_view name) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  Language* language = r.find(name);
  if (language == nullptr) raise(msg::kLanguageNotFound, name);
  if (!language->compiled) {
    language->compiled =
        language->tables ? LoadGrammarTables(*language->tables) : CompileGrammar(language->grammar);
  }
  // A name found is the registered one, letter case aside, so its traits are the same.
  return {language->compiled, language->traits};
}

std::shared_ptr<const Grammar> GetCompiledGrammar(std::string_view name) {
  return GetCompiledLanguage(name).grammar;
}

LanguageTraits GetLanguageTraits(std::string_view name) {
  for (const BuiltinTraits& row : kBuiltinTraits)
    if (cp1251::sameTextAscii(row.name, name)) return row.traits;
  return {};
}

std::string_view PascalScriptGrammar() {
  return BuiltinGrammars()[0].text;
}
std::string_view CppScriptGrammar() {
  return BuiltinGrammars()[1].text;
}
std::string_view JScriptGrammar() {
  return BuiltinGrammars()[2].text;
}
std::string_view BasicScriptGrammar() {
  return BuiltinGrammars()[3].text;
}

}  // namespace kv::engine
