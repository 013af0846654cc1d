// A language grammar in the form the walker uses: parsed once from its XML text, with rule
// references, error texts and attribute values resolved. Immutable after construction.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/frontend/tokenizer/parser.h"
#include "engine/frontend/xml.h"

namespace kv::engine {

enum class GrammarKind : std::uint8_t {
  Rule,  // a rule definition: a direct child of the language element
  Char,
  Keyword,
  Ident,
  Number,
  String,
  FrString,
  Eol,
  Sequence,
  Switch,
  OptionalSwitch,
  Loop,
  OptionalLoop,
  Optional,
  Reference,  // a use of a rule by name
};

// A set of byte values, held as four words.
struct CharSet {
  std::uint64_t words[4] = {};
  bool operator[](unsigned char c) const { return ((words[c >> 6] >> (c & 63)) & 1) != 0; }
  bool test(unsigned char c) const { return (*this)[c]; }
  void set(unsigned char c) { words[c >> 6] |= std::uint64_t{1} << (c & 63); }
  CharSet& operator|=(const CharSet& other) {
    for (int i = 0; i < 4; ++i) words[i] |= other.words[i];
    return *this;
  }
  // Some value of this set is not in other.
  bool hasAnyNotIn(const CharSet& other) const {
    for (int i = 0; i < 4; ++i)
      if ((words[i] & ~other.words[i]) != 0) return true;
    return false;
  }
  bool operator==(const CharSet&) const = default;
};

struct GrammarElement {
  GrammarKind kind = GrammarKind::Sequence;
  bool skipBlanks = true;  // char: blanks and comments may precede it (skip is not "0")
  bool loopSkip = false;   // loop: skip="1", errors of the loop are forgotten
  bool term = false;       // the error ends a loop harmlessly
  int rule = -1;           // reference: index into Grammar::rules, -1 for an unknown name
  int error = -1;          // index into Grammar::errors, -1 for none or an empty text
  // Texts of the grammar (Grammar::texts) or of the built-in tables, which outlive it.
  std::string_view name;  // element name as written
  std::string_view text;  // text attribute, upper-cased for case-blind comparison
  std::string_view node;  // node attribute in lower case
  std::string_view add;
  std::string_view addText;
  std::span<GrammarElement> children;  // in Grammar::elements

  // What the walker may know before walking the element, for the tokenizer settings named in
  // Grammar::predictedFor. An element that cannot succeed without reading fails at once when
  // the character that starts the text (after blanks and comments) is not in first.
  CharSet first;
  bool nullable = false;        // may succeed without reading anything
  bool unpredictable = false;   // first says nothing (a token read without skipping blanks...)
  bool recordsAtStart = false;  // failing there may record an error
  // A reference with no attributes that act and no children: walking it is walking the rule.
  bool plain = false;
  // An optional element whose content must read: when the content cannot start, it passes
  // without reading anything.
  bool passesUnread = false;
  bool bodyNullable = false;  // optional elements: the content alone may read nothing
  bool predictable() const { return !nullable && !unpredictable; }

  // Made from the fields above once a grammar is loaded (FinishElements), so that the walker
  // tests a flag rather than a text on every element.
  enum class NodeKind : std::uint8_t { None, Uses, Expr, Other };
  NodeKind nodeKind = NodeKind::None;
  bool mayCut = false;  // predictable() || passesUnread: the first set decides before a walk
  bool hasAdd = false;
  // A rule definition without node or add that holds one element: walking the rule is walking
  // that element, the position and output put back when it fails.
  bool transparent = false;
  // A char, keyword or ident token without node or children: read, compared, and its add leaf
  // written without a frame of the general walk.
  bool simpleToken = false;
  // What walking the element comes to: the element itself, the rule a plain reference names,
  // or the element a chain of transparent rules ends at (route Through: the position and
  // output go back when it fails).
  enum class Route : std::uint8_t { Simple, Direct, Through };
  Route route = Route::Direct;
  const GrammarElement* target = this;
  // How the element itself is walked once reached: the kinds that neither wrap nor add, and
  // return without the general tail (alternatives, loops, optional parts, a rule or sequence
  // without node or add, a reference that only records its error), each by a walk of its own;
  // anything else by the general one.
  enum class Op : std::uint8_t {
    Token,     // char, keyword or ident without node or children
    Text,      // number, string or bracketed text
    Switch,    // switch and optionalswitch
    Loop,      // loop and optionalloop
    Optional,  // optional
    Series,    // a rule or sequence without node or add: its children in order
    Checked,   // a reference without node, add or children, with an error to record
    Node,      // a rule with a node other than uses, without add: its children, wrapped
    General,
  };
  Op op = Op::General;
};

// The tokenizer settings that decide which characters start a token.
struct TokenStartSettings {
  std::bitset<256> identChars;
  std::string hexSequence;
  std::string stringQuotes;
  bool operator==(const TokenStartSettings&) const = default;
};

struct Grammar {
  Grammar() = default;
  // The elements' texts are views of texts.
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;

  // The texts of a grammar compiled from XML that its elements name (a loaded grammar's are
  // those of its tables).
  std::deque<std::string> texts;
  // The elements of the rules' bodies, in blocks that never move: one for a grammar loaded
  // from its tables, one per list of children for one compiled from XML.
  std::deque<std::vector<GrammarElement>> elements;
  // Parser settings as (lower-case name, text) in document order.
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::string> keywords;
  // The keywords prepared once for the tokenizers of this grammar.
  std::shared_ptr<const TfsKeywordList> keywordList;
  std::vector<std::string> errors;
  std::vector<GrammarElement> rules;
  int programRule = -1;
  // The entry whose text is "Expression expected": reported for an operator whose operand
  // is missing. -1 when the grammar has none.
  int operandError = -1;
  // The types element, copied into every program; null when the grammar has none.
  std::unique_ptr<TfsXMLItem> types;
  // The settings the elements' first sets were made for: those of a fresh tokenizer
  // configured by this grammar.
  TokenStartSettings predictedFor;
  // The scan tables of that tokenizer.
  TfsScanTables scanTables;
  // That tokenizer's settings and keywords (no text), and the declaration rule, for a
  // translator to take over at once.
  std::shared_ptr<const TfsParser> configured;
  bool needDeclarations = true;
};

// Applies the grammar's parser settings to a tokenizer. needDeclarations becomes false when
// the grammar declares variables on first use and is left alone otherwise.
void ApplyGrammarSettings(const Grammar& g, TfsParser& tokenizer, bool& needDeclarations);
TokenStartSettings TokenStartsOf(const TfsParser& tokenizer);
// TokenStartsOf(tokenizer) == settings, without the copy.
bool HasTokenStarts(const TfsParser& tokenizer, const TokenStartSettings& settings);

// The compiled form of a grammar as flat tables, made at build time from the built-in grammars'
// texts (grammars/grammar_gen.cpp): what CompileGrammar makes of the text, the predictions
// included, so that a start does not parse the XML and compute the predictions again.
struct GrammarTables {
  enum Flag : std::uint16_t {
    kSkipBlanks = 1 << 0,
    kLoopSkip = 1 << 1,
    kTerm = 1 << 2,
    kPlain = 1 << 3,
    kNullable = 1 << 4,
    kUnpredictable = 1 << 5,
    kRecordsAtStart = 1 << 6,
    kPassesUnread = 1 << 7,
    kBodyNullable = 1 << 8,
  };
  // Strings are indexes into strings; the children of an element stand together.
  struct Element {
    GrammarKind kind;
    std::uint16_t flags;
    std::int32_t rule, error;
    std::uint32_t name, text, node, add, addText;
    std::uint32_t firstChild, childCount;
    std::uint64_t first[4];  // bits 0..63, 64..127...
    // The fields that finishing a grammar makes, made at build time: nodeKind, route, op as
    // their enums' values, the Finish flags, and the target as an element's index here.
    std::uint8_t nodeKind, route, op, finish;
    std::uint32_t target;
  };
  enum Finish : std::uint8_t {
    kMayCut = 1 << 0,
    kHasAdd = 1 << 1,
    kTransparent = 1 << 2,
    kSimpleToken = 1 << 3,
  };
  struct Item {  // an XML item of the types element
    std::uint32_t name, text;
    std::int32_t data;
    std::uint32_t firstChild, childCount;
  };
  const std::string_view* strings;
  const Element* elements;  // the rules first, in order
  std::uint32_t ruleCount;
  const std::uint32_t* settings;  // name and text of each setting
  std::uint32_t settingCount;
  const std::uint32_t* keywords;
  std::uint32_t keywordCount;
  const std::uint32_t* errors;
  std::uint32_t errorCount;
  std::int32_t programRule, operandError;
  const Item* types;  // the types element first; null when the grammar has none
};

// The grammar that the tables describe.
std::shared_ptr<const Grammar> LoadGrammarTables(const GrammarTables& tables);

// Parses a grammar text. Malformed XML raises "Invalid file format"; a grammar nested
// beyond reason raises "Invalid language definition". Unknown rule names are kept as
// unresolved references and raise only when the walker reaches them.
std::shared_ptr<const Grammar> CompileGrammar(std::string_view xmlText);

}  // namespace kv::engine
