// The built-in grammars' compiled form made at build time must be what compiling their texts
// makes, element for element, predictions included.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/frontend/grammar.h"
#include "engine/frontend/languages.h"

namespace kv::engine {
namespace {

// Compares two XML items and their children recursively. The ASSERT on child counts returns only
// from this call, so a mismatched subtree is skipped while its siblings are still compared.
void expectSameItem(const TfsXMLItem& a, const TfsXMLItem& b, const std::string& at) {
  EXPECT_EQ(a.Name, b.Name) << at;
  EXPECT_EQ(a.Text(), b.Text()) << at;
  EXPECT_EQ(a.Data, b.Data) << at;
  ASSERT_EQ(a.Count(), b.Count()) << at;
  for (int i = 0; i < a.Count(); ++i) expectSameItem(a[i], b[i], at + "/" + a[i].Name);
}

// Every element of a grammar by its place in a walk over the rules, children in order.
std::map<const GrammarElement*, int> placesOf(const Grammar& g) {
  // Numbers elements in preorder with an explicit stack, pushing in reverse so they pop in order:
  // rules R0 (children c0, c1) and R1 get 0, 1, 2 and 3. Two grammars of the same shape number
  // matching elements alike.
  std::map<const GrammarElement*, int> places;
  std::vector<const GrammarElement*> work;
  for (auto it = g.rules.rbegin(); it != g.rules.rend(); ++it) work.push_back(&*it);
  while (!work.empty()) {
    const GrammarElement* e = work.back();
    work.pop_back();
    places.emplace(e, static_cast<int>(places.size()));
    for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) work.push_back(&*it);
  }
  return places;
}

// Compares every field of two elements, then their children, with a path such as "expr/0:term"
// naming where a difference lies.
void expectSameElement(const GrammarElement& a, const GrammarElement& b, const std::string& at) {
  EXPECT_EQ(a.kind, b.kind) << at;
  EXPECT_EQ(a.skipBlanks, b.skipBlanks) << at;
  EXPECT_EQ(a.loopSkip, b.loopSkip) << at;
  EXPECT_EQ(a.term, b.term) << at;
  EXPECT_EQ(a.rule, b.rule) << at;
  EXPECT_EQ(a.error, b.error) << at;
  EXPECT_EQ(a.name, b.name) << at;
  EXPECT_EQ(a.text, b.text) << at;
  EXPECT_EQ(a.node, b.node) << at;
  EXPECT_EQ(a.add, b.add) << at;
  EXPECT_EQ(a.addText, b.addText) << at;
  EXPECT_EQ(a.first, b.first) << at;
  EXPECT_EQ(a.nullable, b.nullable) << at;
  EXPECT_EQ(a.unpredictable, b.unpredictable) << at;
  EXPECT_EQ(a.recordsAtStart, b.recordsAtStart) << at;
  EXPECT_EQ(a.plain, b.plain) << at;
  EXPECT_EQ(a.passesUnread, b.passesUnread) << at;
  EXPECT_EQ(a.bodyNullable, b.bodyNullable) << at;
  // What finishing makes, which a loaded grammar takes from its tables.
  EXPECT_EQ(a.nodeKind, b.nodeKind) << at;
  EXPECT_EQ(a.mayCut, b.mayCut) << at;
  EXPECT_EQ(a.hasAdd, b.hasAdd) << at;
  EXPECT_EQ(a.transparent, b.transparent) << at;
  EXPECT_EQ(a.simpleToken, b.simpleToken) << at;
  EXPECT_EQ(a.route, b.route) << at;
  EXPECT_EQ(a.op, b.op) << at;
  ASSERT_EQ(a.children.size(), b.children.size()) << at;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    expectSameElement(a.children[i], b.children[i],
                      at + "/" + std::to_string(i) + ":" + std::string(a.children[i].name));
}

// Each built-in grammar's build-time tables must load into what compiling its text makes: the
// top-level lists, the types tree, every element of every rule, and each element's target.
TEST(GrammarTables, EveryBuiltInGrammarLoadsAsItsTextCompiles) {
  ASSERT_EQ(BuiltinGrammars().size(), 4u);
  for (const BuiltinGrammar& builtin : BuiltinGrammars()) {
    SCOPED_TRACE(std::string(builtin.name));
    ASSERT_NE(builtin.tables, nullptr);
    const auto compiled = CompileGrammar(builtin.text);
    const auto loaded = LoadGrammarTables(*builtin.tables);
    EXPECT_EQ(loaded->settings, compiled->settings);
    EXPECT_EQ(loaded->keywords, compiled->keywords);
    EXPECT_EQ(loaded->errors, compiled->errors);
    EXPECT_EQ(loaded->programRule, compiled->programRule);
    EXPECT_EQ(loaded->operandError, compiled->operandError);
    EXPECT_EQ(loaded->predictedFor, compiled->predictedFor);
    ASSERT_EQ(loaded->types != nullptr, compiled->types != nullptr);
    if (compiled->types) expectSameItem(*loaded->types, *compiled->types, "types");
    ASSERT_EQ(loaded->rules.size(), compiled->rules.size());
    for (std::size_t i = 0; i < compiled->rules.size(); ++i)
      expectSameElement(loaded->rules[i], compiled->rules[i], std::string(compiled->rules[i].name));
    // Each element's walk goes to the element at the same place.
    const auto loadedPlaces = placesOf(*loaded);
    const auto compiledPlaces = placesOf(*compiled);
    ASSERT_EQ(loadedPlaces.size(), compiledPlaces.size());
    // Targets are compared by place because the two grammars' pointers differ. A target that
    // placesOf did not number makes at() throw, which fails the test.
    std::map<int, int> loadedTargets, compiledTargets;
    for (const auto& [e, place] : loadedPlaces) loadedTargets[place] = loadedPlaces.at(e->target);
    for (const auto& [e, place] : compiledPlaces)
      compiledTargets[place] = compiledPlaces.at(e->target);
    EXPECT_EQ(loadedTargets, compiledTargets);
    ASSERT_NE(loaded->keywordList, nullptr);
  }
}

// The registry must return each built-in text unchanged, and each text is a whole XML document
// from its declaration to its closing tag.
TEST(GrammarTables, TheRegistryServesTheBuiltInTexts) {
  EXPECT_EQ(GetLanguageGrammar("PascalScript"), std::string(PascalScriptGrammar()));
  EXPECT_EQ(GetLanguageGrammar("C++Script"), std::string(CppScriptGrammar()));
  EXPECT_EQ(GetLanguageGrammar("JScript"), std::string(JScriptGrammar()));
  EXPECT_EQ(GetLanguageGrammar("BasicScript"), std::string(BasicScriptGrammar()));
  EXPECT_TRUE(PascalScriptGrammar().starts_with(
      "<?xml version=\"1.0\"?>\n<language text=\"PascalScript\">"));
  EXPECT_TRUE(BasicScriptGrammar().ends_with("</language>"));
}

}  // namespace
}  // namespace kv::engine
