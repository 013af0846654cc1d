/*
 * Exercises the language registry: the built-in grammars listed first in a fixed order, and
 * case-blind lookup where a name's first registration stays. It also covers traits looked up per
 * name, the error for an unknown name, and compiled grammars cached per name with every rule
 * reference resolved. Test languages use names no other test registers, since a registration
 * cannot be replaced.
 */
#include "engine/frontend/languages.h"

#include <gtest/gtest.h>

#include <string_view>

#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

TEST(Languages, BuiltInGrammarsAreRegisteredFirstInOrder) {
  // The list starts with a stale line, yet the built-ins must fill its first four places, and more
  // languages may follow them.
  kv::LineList list;
  list.add("stale");
  ListLanguages(list);
  ASSERT_GE(list.count(), 4);
  EXPECT_EQ(list[0], "PascalScript");
  EXPECT_EQ(list[1], "C++Script");
  EXPECT_EQ(list[2], "JScript");
  EXPECT_EQ(list[3], "BasicScript");
}

TEST(Languages, LookupIgnoresCaseAndASecondRegistrationIsIgnored) {
  EXPECT_EQ(GetLanguageGrammar("pascalscript"), std::string(PascalScriptGrammar()));
  // Registering a name again, even in another case, leaves the first text in place.
  RegisterLanguage("PASCALSCRIPT", "<?xml version=\"1.0\"?><language/>");
  EXPECT_EQ(GetLanguageGrammar("PascalScript"), std::string(PascalScriptGrammar()));
  RegisterLanguage("TestLanguageOnce", "first");
  RegisterLanguage("testlanguageonce", "second");
  EXPECT_EQ(GetLanguageGrammar("TestLanguageOnce"), "first");
}

TEST(Languages, TraitsFollowTheNameInAnyCase) {
  struct Case {
    const char* name;
    bool endsAtFinalMark;
    bool looseLogical;
  };
  const Case cases[] = {
      {"PascalScript", true, false}, {"pascalscript", true, false}, {"C++Script", false, true},
      {"jscript", false, true},      {"BASICSCRIPT", false, true},  {"Fortran", false, false},
  };
  for (const Case& c : cases) {
    const LanguageTraits t = GetLanguageTraits(c.name);
    EXPECT_EQ(t.endsAtFinalMark, c.endsAtFinalMark) << c.name;
    EXPECT_EQ(t.looseLogical, c.looseLogical) << c.name;
    // The translator takes them with the grammar, by the name it was given.
    if (std::string_view(c.name) == "Fortran") {
      EXPECT_THROW(GetCompiledLanguage(c.name), ScriptError);
      continue;
    }
    const CompiledLanguage language = GetCompiledLanguage(c.name);
    // The compiled language carries the very grammar object that GetCompiledGrammar caches for
    // that name.
    EXPECT_EQ(language.grammar.get(), GetCompiledGrammar(c.name).get()) << c.name;
    EXPECT_EQ(language.traits.endsAtFinalMark, c.endsAtFinalMark) << c.name;
    EXPECT_EQ(language.traits.looseLogical, c.looseLogical) << c.name;
  }
  // A registered language keeps the defaults.
  RegisterLanguage("TestLanguageTraits", "grammar");
  EXPECT_FALSE(GetLanguageTraits("TestLanguageTraits").endsAtFinalMark);
  EXPECT_FALSE(GetLanguageTraits("TestLanguageTraits").looseLogical);
}

TEST(Languages, UnknownNameRaises) {
  try {
    GetLanguageGrammar("Fortran");
    ADD_FAILURE() << "no exception";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "Language 'Fortran' not found");
  }
  EXPECT_THROW(GetCompiledGrammar("Fortran"), ScriptError);
}

TEST(Languages, CompiledGrammarsAreParsedOnceAndResolved) {
  auto first = GetCompiledGrammar("BasicScript");
  // Names differing only in case give the same grammar object.
  EXPECT_EQ(first.get(), GetCompiledGrammar("basicscript").get());
  ASSERT_GE(first->programRule, 0);
  EXPECT_EQ(first->keywords.size(), 40u);
  ASSERT_GE(first->operandError, 0);
  EXPECT_EQ(first->errors[static_cast<std::size_t>(first->operandError)], "Expression expected");
  ASSERT_TRUE(first->types);
  EXPECT_EQ(first->types->Count(), 1);
  for (const char* name : {"PascalScript", "C++Script", "JScript", "BasicScript"}) {
    auto g = GetCompiledGrammar(name);
    // Every rule reference of a built-in grammar names an existing rule.
    std::vector<const GrammarElement*> work;
    // A depth-first walk over all elements using an explicit stack, where visiting order does not
    // matter.
    for (const auto& rule : g->rules) work.push_back(&rule);
    while (!work.empty()) {
      const GrammarElement* e = work.back();
      work.pop_back();
      if (e->kind == GrammarKind::Reference) {
        EXPECT_GE(e->rule, 0) << name << ": " << e->name;
      }
      for (const auto& child : e->children) work.push_back(&child);
    }
  }
}

}  // namespace
}  // namespace kv::engine
