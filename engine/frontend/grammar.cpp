/*
 * Turns a grammar, given either as XML text or as prebuilt tables, into a shared Grammar: rules
 * with their element trees, keywords, error texts, tokenizer settings, prediction facts and
 * per-element walk data. CompileGrammar runs Compiler to index the rules and fill the element
 * trees, configures a tokenizer from the grammar's settings, runs Predictor to grow first sets and
 * flags to fixed points, and then lets finishElements choose each element's operation and route.
 * LoadGrammarTables copies all of those fields from the tables and only configures the tokenizer.
 * Element children and texts point into storage held by the Grammar itself (g.elements, g.texts).
 */
#include "engine/frontend/grammar.h"

#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// Grammars nest a few levels deep; anything deeper than this is not a grammar.
constexpr int kMaxGrammarDepth = 200;

// Maps a lowercased element name to its builtin kind. fill treats any name missing here as a
// reference to a rule.
const std::unordered_map<std::string, GrammarKind>& builtinKinds() {
  static const std::unordered_map<std::string, GrammarKind> kinds = {
      {"char", GrammarKind::Char},         {"keyword", GrammarKind::Keyword},
      {"ident", GrammarKind::Ident},       {"number", GrammarKind::Number},
      {"string", GrammarKind::String},     {"frstring", GrammarKind::FrString},
      {"eol", GrammarKind::Eol},           {"sequence", GrammarKind::Sequence},
      {"switch", GrammarKind::Switch},     {"optionalswitch", GrammarKind::OptionalSwitch},
      {"loop", GrammarKind::Loop},         {"optionalloop", GrammarKind::OptionalLoop},
      {"optional", GrammarKind::Optional},
  };
  return kinds;
}

// Reads the parser section, copies the types tree, indexes the rules, then fills each rule's
// element tree. The whole rule index is built before any fill, so a reference can resolve to a
// rule defined later in the document.
class Compiler {
 public:
  Compiler(const TfsXMLItem& root, Grammar& g) : root_(root), g_(g) {}

  void run() {
    int parser = root_.Find("parser");
    if (parser >= 0) readParser(root_[parser]);
    int types = root_.Find("types");
    if (types >= 0) {
      g_.types = std::make_unique<TfsXMLItem>();
      g_.types->CopyTree(&root_[types]);
    }
    // Rules are every other child; the first of a name wins.
    for (const auto& child : root_.Children()) {
      if (isRule(*child)) {
        std::string key = cp1251::lower(child->Name);
        // Keys are lowercased, so "Expr" and "expr" count as the same rule. The index stored is
        // the position in ruleItems_, which becomes the position in g_.rules.
        if (ruleIndex_.emplace(key, static_cast<int>(ruleItems_.size())).second) {
          ruleItems_.push_back(child.get());
        }
      }
    }
    // fill treats a rule's own name like any other name, so a rule "expr" would come out as a
    // reference to itself. The three fields are therefore overwritten afterwards: Rule kind, no
    // target, not plain. A rule named like a builtin (e.g. "loop") would likewise be filled with
    // that builtin's kind first.
    g_.rules.resize(ruleItems_.size());
    for (std::size_t i = 0; i < ruleItems_.size(); ++i) {
      GrammarElement& rule = g_.rules[i];
      fill(rule, *ruleItems_[i], 0);
      rule.kind = GrammarKind::Rule;
      rule.rule = -1;
      rule.plain = false;
    }
    if (errors_ != nullptr) {
      for (const auto& err : errors_->Children()) {
        // The operand error is the first error whose text equals kExpressionExpected. It stays at
        // its default when none matches, and is -1 when that error's text is empty.
        if (err->Prop("text") == msg::kExpressionExpected) {
          g_.operandError = errorIndex(err->Name);
          break;
        }
      }
    }
    // With no rule named "program" (case-insensitive), programRule keeps its default.
    auto program = ruleIndex_.find("program");
    if (program != ruleIndex_.end()) g_.programRule = program->second;
  }

 private:
  // Comparison is case-insensitive, so "Parser" and "TYPES" are excluded too.
  static bool isRule(const TfsXMLItem& item) {
    return !cp1251::sameText(item.Name, "parser") && !cp1251::sameText(item.Name, "types");
  }

  // Keyword children contribute only their names. The errors element is only remembered, and its
  // texts are copied later on demand by errorIndex. Every other child becomes a setting keyed by
  // its lowercased name with its text property.
  void readParser(const TfsXMLItem& parser) {
    for (const auto& child : parser.Children()) {
      std::string name = cp1251::lower(child->Name);
      if (name == "keywords") {
        for (const auto& kw : child->Children()) g_.keywords.push_back(kw->Name);
      } else if (name == "errors") {
        errors_ = child.get();
      } else {
        g_.settings.emplace_back(name, child->Prop("text"));
      }
    }
  }

  // Memoized by lowercased name, misses included, so each error text is pushed to g_.errors at
  // most once. A name that is absent or whose text is empty maps to -1. An element without an err
  // property also gets -1.
  int errorIndex(std::string_view errName) {
    if (errName.empty() || errors_ == nullptr) return -1;
    std::string key = cp1251::lower(errName);
    auto known = errorIndex_.find(key);
    if (known != errorIndex_.end()) return known->second;
    int at = errors_->Find(errName);
    int index = -1;
    if (at >= 0) {
      std::string text = (*errors_)[at].Prop("text");
      if (!text.empty()) {
        index = static_cast<int>(g_.errors.size());
        g_.errors.push_back(std::move(text));
      }
    }
    errorIndex_.emplace(key, index);
    return index;
  }

  // A text the grammar keeps for its elements.
  std::string_view keep(std::string text) {
    // An empty text yields an empty view without storing anything. Otherwise the view refers to
    // the string just stored in g_.texts.
    if (text.empty()) return {};
    return g_.texts.emplace_back(std::move(text));
  }

  // Recurses over the element's children, and raises the invalid-definition error beyond
  // kMaxGrammarDepth levels. Unknown names become references with rule -1.
  void fill(GrammarElement& e, const TfsXMLItem& item, int depth) {
    if (depth > kMaxGrammarDepth) raise(msg::kInvalidLanguageDefinition);
    e.name = keep(item.Name);
    std::string lname = cp1251::lower(item.Name);
    auto kind = builtinKinds().find(lname);
    if (kind != builtinKinds().end()) {
      e.kind = kind->second;
    } else {
      e.kind = GrammarKind::Reference;
      auto rule = ruleIndex_.find(lname);
      e.rule = rule == ruleIndex_.end() ? -1 : rule->second;
    }
    // Texts are uppercased and node names lowercased here, once. tokenFacts compares first
    // characters case-insensitively, and finishElement compares node against lowercase literals.
    e.text = keep(cp1251::upper(item.Prop("text")));
    e.node = keep(cp1251::lower(item.Prop("node")));
    e.add = keep(item.Prop("add"));
    e.addText = keep(item.Prop("addtext"));
    // Blanks are skipped unless skip is exactly "0", so an absent property skips them, while
    // loopSkip needs exactly "1". For example, skip="2" gives skipBlanks true and loopSkip false.
    std::string skip = item.Prop("skip");
    e.skipBlanks = skip != "0";
    e.loopSkip = skip == "1";
    e.term = item.Prop("term") == "1";
    e.error = errorIndex(item.Prop("err"));
    // Plain marks a bare named rule with nothing of its own: no node, add, error or children.
    // routeElement follows such references straight to their rule, relying on rule >= 0 checked
    // here.
    e.plain = e.kind == GrammarKind::Reference && e.rule >= 0 && e.node.empty() && e.add.empty() &&
              e.error < 0 && item.Children().empty();
    // A childless item keeps an empty children span, and the loop below does nothing.
    if (!item.Children().empty()) e.children = g_.elements.emplace_back(item.Children().size());
    for (std::size_t i = 0; i < e.children.size(); ++i) {
      fill(e.children[i], *item.Children()[i], depth + 1);
    }
  }

  const TfsXMLItem& root_;
  Grammar& g_;
  const TfsXMLItem* errors_ = nullptr;
  std::vector<const TfsXMLItem*> ruleItems_;
  std::unordered_map<std::string, int> ruleIndex_;
  std::unordered_map<std::string, int> errorIndex_;
};

// Fills the prediction fields of every element: least fixed points over the rules, which
// refer to each other (and to themselves) freely.
class Predictor {
 public:
  Predictor(Grammar& g, const TfsParser& tokenizer) : g_(g), tok_(tokenizer) {}

  // The second settle spreads the unpredictable flags set in between to every element that refers
  // to those rules.
  void run() {
    settle();
    // A rule that can reach itself without reading anything never ends on its own; such rules
    // are walked as written.
    for (std::size_t i = 0; i < g_.rules.size(); ++i) {
      if (reachesItself(static_cast<int>(i))) g_.rules[i].unpredictable = true;
    }
    settle();
  }

 private:
  void settle() {
    // Repeats full passes over the rules until none of them grows. This ends because update only
    // ever ORs bits and flags in, never removes them.
    for (bool changed = true; changed;) {
      changed = false;
      for (GrammarElement& rule : g_.rules) changed = update(rule) || changed;
    }
  }

  // Facts gathered for one element in one round, then merged into the element by update.
  struct Facts {
    CharSet first;
    bool nullable = false;
    bool bodyNullable = false;  // optional elements: the content alone may read nothing
    bool unpredictable = false;
    bool records = false;

    // Nullability is not taken from e here; callers decide how it combines for their kind.
    void add(const GrammarElement& e) {
      first |= e.first;
      unpredictable = unpredictable || e.unpredictable;
      records = records || e.recordsAtStart;
    }
    // Children walked in order: each one read while those before it may read nothing.
    void addSequence(std::span<const GrammarElement> list) {
      // For example, children [optional A, char ';'] give A's first set plus ';' and are not
      // nullable. An empty list is nullable.
      nullable = true;
      for (const GrammarElement& c : list) {
        add(c);
        if (!c.nullable) {
          nullable = false;
          break;
        }
      }
    }
  };

  bool wordStart(unsigned char c) const {
    // Zero and digits never start a word, even when listed as ident chars.
    return c != 0 && tok_.IdentChars.test(c) && !(c >= '0' && c <= '9');
  }

  Facts tokenFacts(const GrammarElement& e) const {
    Facts f;
    // Any token with an error records at its start.
    f.records = e.error >= 0;
    const auto sameFirst = [&](unsigned char c) {
      // An empty text accepts any character. Otherwise the first character must match
      // case-insensitively, e.g. text "BEGIN" admits both 'b' and 'B' where upCase maps them
      // together.
      return e.text.empty() || cp1251::upCase(c) == cp1251::upCase(e.text[0]);
    };
    switch (e.kind) {
      case GrammarKind::Char:
        // A char that does not skip blanks could start on a blank, so it is not predicted. With a
        // text of at most one character, only printable non-alphanumeric ASCII (33..126) that
        // matches it is added. A longer text adds no start characters.
        if (!e.skipBlanks) {
          f.unpredictable = true;
        } else if (e.text.size() <= 1) {
          for (int c = 33; c <= 126; ++c) {
            const auto u = static_cast<unsigned char>(c);
            const bool symbol =
                !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            if (symbol && sameFirst(u)) f.first.set(u);
          }
        }
        break;
      case GrammarKind::Keyword:
      case GrammarKind::Ident:
        // An ident may start with any word-start character. A keyword may start only with one
        // matching its text's first letter.
        for (int c = 0; c < 256; ++c) {
          const auto u = static_cast<unsigned char>(c);
          if (wordStart(u) && (e.kind == GrammarKind::Ident || sameFirst(u))) f.first.set(u);
        }
        break;
      case GrammarKind::Number:
        // Numbers start with a digit or with the first character of the hex prefix. Strings start
        // with '#' or the first quote character. These depend on the tokenizer settings captured
        // by TokenStartsOf.
        for (int c = '0'; c <= '9'; ++c) f.first.set(static_cast<unsigned char>(c));
        if (!tok_.HexSequence.empty()) f.first.set(static_cast<unsigned char>(tok_.HexSequence[0]));
        break;
      case GrammarKind::String:
        f.first.set('#');
        if (!tok_.StringQuotes.empty()) {
          f.first.set(static_cast<unsigned char>(tok_.StringQuotes[0]));
        }
        break;
      case GrammarKind::Eol:
        f.first.set('\r');
        f.first.set('\n');
        break;
      default:  // frstring reads without skipping blanks
        f.unpredictable = true;
        break;
    }
    return f;
  }

  // Recomputes e from its children and the rules it names; true when anything grew.
  bool update(GrammarElement& e) {
    // Children are updated first so this element combines their facts from the same round.
    bool changed = false;
    for (GrammarElement& c : e.children) changed = update(c) || changed;
    Facts f;
    switch (e.kind) {
      case GrammarKind::Rule:
      case GrammarKind::Sequence:
      case GrammarKind::Loop:
        // A loop is treated like a sequence: it must pass once, so it is nullable only when its
        // body is.
        f.addSequence(e.children);
        break;
      case GrammarKind::Optional:
      case GrammarKind::OptionalLoop:
        f.addSequence(e.children);
        // bodyNullable keeps whether the content alone may read nothing before the element itself
        // is made nullable.
        f.bodyNullable = f.nullable;
        f.nullable = true;
        break;
      case GrammarKind::Switch:
      case GrammarKind::OptionalSwitch:
        // A switch is nullable when any branch is, or when it has no branches. An optional switch
        // is always nullable.
        f.nullable = e.children.empty();
        for (const GrammarElement& c : e.children) {
          f.add(c);
          f.nullable = f.nullable || c.nullable;
        }
        f.bodyNullable = f.nullable;
        f.nullable = f.nullable || e.kind == GrammarKind::OptionalSwitch;
        f.records = f.records || (e.kind == GrammarKind::Switch && e.error >= 0);
        break;
      case GrammarKind::Reference: {
        if (e.rule < 0) {  // raises when reached
          f.unpredictable = true;
          break;
        }
        const GrammarElement& rule = g_.rules[static_cast<std::size_t>(e.rule)];
        f.add(rule);
        f.records = f.records || e.error >= 0;
        // Children after the reference count only if the rule may read nothing. So the reference
        // is nullable only when both the rule and its children are.
        if (rule.nullable) {
          f.addSequence(e.children);
        }
        break;
      }
      default:
        // A token's facts come from the tokenizer alone: found once, not on every round.
        if (!tokensDone_.insert(&e).second) return changed;
        f = tokenFacts(e);
        break;
    }
    // Growth is measured before merging. The merges below are ORs, so facts never shrink between
    // rounds.
    const bool grew = f.first.hasAnyNotIn(e.first) || (f.nullable && !e.nullable) ||
                      (f.unpredictable && !e.unpredictable) || (f.records && !e.recordsAtStart);
    e.first |= f.first;
    e.nullable = e.nullable || f.nullable;
    e.unpredictable = e.unpredictable || f.unpredictable;
    e.recordsAtStart = e.recordsAtStart || f.records;
    e.bodyNullable = e.bodyNullable || f.bodyNullable;
    const bool optional = e.kind == GrammarKind::Optional || e.kind == GrammarKind::OptionalLoop ||
                          e.kind == GrammarKind::OptionalSwitch;
    // Set for an optional element whose content must read something and whose start is
    // predictable, recomputed every round from the merged flags.
    e.passesUnread = optional && !e.bodyNullable && !e.unpredictable;
    return changed || grew || (f.bodyNullable && !e.bodyNullable);
  }

  // The rules that walking e may enter before anything is read.
  void startRules(const GrammarElement& e, std::vector<int>& out) const {
    // Stops after the first child that cannot read nothing, since later children are entered only
    // after input is read.
    const auto sequence = [&](std::span<const GrammarElement> list) {
      for (const GrammarElement& c : list) {
        startRules(c, out);
        if (!c.nullable) break;
      }
    };
    switch (e.kind) {
      case GrammarKind::Rule:
      case GrammarKind::Sequence:
      case GrammarKind::Loop:
      case GrammarKind::Optional:
      case GrammarKind::OptionalLoop:
        sequence(e.children);
        break;
      case GrammarKind::Switch:
      case GrammarKind::OptionalSwitch:
        for (const GrammarElement& c : e.children) startRules(c, out);
        break;
      case GrammarKind::Reference:
        if (e.rule < 0) break;
        out.push_back(e.rule);
        // A nullable rule lets the reference's own children be entered unread as well.
        if (g_.rules[static_cast<std::size_t>(e.rule)].nullable) sequence(e.children);
        break;
      default:
        break;
    }
  }

  // Depth-first search over the rules enterable without reading, starting from the rule's own
  // start rules. seen stops cycles that do not pass through the starting rule. For example, A =
  // [optional X, B] with B = [A, ';'] reaches itself through B.
  bool reachesItself(int rule) const {
    std::vector<bool> seen(g_.rules.size());
    std::vector<int> work;
    startRules(g_.rules[static_cast<std::size_t>(rule)], work);
    while (!work.empty()) {
      const int r = work.back();
      work.pop_back();
      if (r == rule) return true;
      if (seen[static_cast<std::size_t>(r)]) continue;
      seen[static_cast<std::size_t>(r)] = true;
      startRules(g_.rules[static_cast<std::size_t>(r)], work);
    }
    return false;
  }

  Grammar& g_;
  const TfsParser& tok_;
  std::unordered_set<const GrammarElement*> tokensDone_;
};

}  // namespace

// Setting names are lowercase as stored by readParser, and unknown names are ignored. A later
// duplicate overrides an earlier one. declarevars and skipeol can only switch their option off,
// with exactly "0".
void ApplyGrammarSettings(const Grammar& g, TfsParser& tokenizer, bool& needDeclarations) {
  for (const auto& [setting, text] : g.settings) {
    if (setting == "commentline1") {
      tokenizer.CommentLine1 = text;
    } else if (setting == "commentline2") {
      tokenizer.CommentLine2 = text;
    } else if (setting == "commentblock1") {
      tokenizer.CommentBlock1 = text;
    } else if (setting == "commentblock2") {
      tokenizer.CommentBlock2 = text;
    } else if (setting == "stringquotes") {
      tokenizer.StringQuotes = text;
    } else if (setting == "hexsequence") {
      tokenizer.HexSequence = text;
    } else if (setting == "identchars") {
      tokenizer.SetIdentChars(text);
    } else if (setting == "declarevars") {
      if (text == "0") needDeclarations = false;
    } else if (setting == "skipeol") {
      if (text == "0") tokenizer.SkipEOL = false;
    } else if (setting == "skipchar") {
      tokenizer.SkipChar = text;
    }
  }
}

// The three tokenizer settings that tokenFacts reads. HasTokenStarts tells whether a tokenizer
// still matches them, i.e. whether the first sets computed for the grammar still apply to it.
TokenStartSettings TokenStartsOf(const TfsParser& tokenizer) {
  return {tokenizer.IdentChars, tokenizer.HexSequence, tokenizer.StringQuotes};
}

bool HasTokenStarts(const TfsParser& tokenizer, const TokenStartSettings& settings) {
  return tokenizer.HexSequence == settings.hexSequence &&
         tokenizer.StringQuotes == settings.stringQuotes &&
         tokenizer.IdentChars == settings.identChars;
}

namespace {

// The keyword list and the settings of a fresh tokenizer configured by the grammar; the
// tokenizer is left configured for the predictions.
void prepareTokenizer(Grammar& g, TfsParser& configured) {
  // Builds the shared keyword list from the grammar's keywords before the settings, which may then
  // change identifier characters.
  auto keywords = std::make_shared<TfsKeywordList>();
  keywords->reserve(g.keywords.size());
  for (const std::string& word : g.keywords) keywords->add(word);
  g.keywordList = std::move(keywords);
  configured.SetKeywords(g.keywordList);
  // The grammar's needDeclarations receives the declarevars setting.
  ApplyGrammarSettings(g, configured, g.needDeclarations);
  g.predictedFor = TokenStartsOf(configured);
  g.scanTables = configured.MakeScanTables();
  // The grammar keeps its own copy of the configured tokenizer.
  g.configured = std::make_shared<const TfsParser>(configured);
}

class TableLoader {
 public:
  // The elements after the rules go to one block of the grammar's.
  TableLoader(const GrammarTables& t, Grammar& g) : t_(t), g_(g) {
    // The loop bound grows as it goes, so scanning follows children of children. For example,
    // ruleCount 3 and rule 2 with children 3..5 give count 6, and elements 3..5 are then scanned
    // in turn. The block holds every element after the rules.
    std::uint32_t count = t.ruleCount;
    for (std::uint32_t i = 0; i < count; ++i) {
      const GrammarTables::Element& x = t.elements[i];
      if (x.childCount > 0) count = std::max(count, x.firstChild + x.childCount);
    }
    block_ = &g.elements.emplace_back(count - t.ruleCount);
  }

  // Copies one table element and recursively its children into their slots of the block, which the
  // table lays out as consecutive indices from firstChild.
  void element(GrammarElement& e, std::uint32_t index) const {
    const GrammarTables::Element& x = t_.elements[index];
    e.kind = x.kind;
    e.skipBlanks = (x.flags & GrammarTables::kSkipBlanks) != 0;
    e.loopSkip = (x.flags & GrammarTables::kLoopSkip) != 0;
    e.term = (x.flags & GrammarTables::kTerm) != 0;
    e.plain = (x.flags & GrammarTables::kPlain) != 0;
    e.nullable = (x.flags & GrammarTables::kNullable) != 0;
    e.unpredictable = (x.flags & GrammarTables::kUnpredictable) != 0;
    e.recordsAtStart = (x.flags & GrammarTables::kRecordsAtStart) != 0;
    e.passesUnread = (x.flags & GrammarTables::kPassesUnread) != 0;
    e.bodyNullable = (x.flags & GrammarTables::kBodyNullable) != 0;
    e.rule = x.rule;
    e.error = x.error;
    e.name = t_.strings[x.name];
    e.text = t_.strings[x.text];
    e.node = t_.strings[x.node];
    e.add = t_.strings[x.add];
    e.addText = t_.strings[x.addText];
    for (std::size_t word = 0; word < 4; ++word) e.first.words[word] = x.first[word];
    e.nodeKind = static_cast<GrammarElement::NodeKind>(x.nodeKind);
    e.route = static_cast<GrammarElement::Route>(x.route);
    e.op = static_cast<GrammarElement::Op>(x.op);
    e.mayCut = (x.finish & GrammarTables::kMayCut) != 0;
    e.hasAdd = (x.finish & GrammarTables::kHasAdd) != 0;
    e.transparent = (x.finish & GrammarTables::kTransparent) != 0;
    e.simpleToken = (x.finish & GrammarTables::kSimpleToken) != 0;
    // Indices below ruleCount name rules; the rest are offsets into the block.
    e.target = x.target < t_.ruleCount ? &g_.rules[x.target] : &(*block_)[x.target - t_.ruleCount];
    if (x.childCount == 0) return;
    e.children = std::span(*block_).subspan(x.firstChild - t_.ruleCount, x.childCount);
    for (std::uint32_t i = 0; i < x.childCount; ++i) element(e.children[i], x.firstChild + i);
  }

  // Rebuilds the types tree: each item's children are the consecutive table items starting at
  // firstChild.
  void item(TfsXMLItem& into, std::uint32_t index) const {
    const GrammarTables::Item& x = t_.types[index];
    into.Data = x.data;
    into.ReserveChildren(static_cast<int>(x.childCount));
    for (std::uint32_t i = 0; i < x.childCount; ++i) {
      const GrammarTables::Item& c = t_.types[x.firstChild + i];
      item(into.Add(str(c.name), str(c.text)), x.firstChild + i);
    }
  }

  std::string str(std::uint32_t index) const { return std::string(t_.strings[index]); }

 private:
  const GrammarTables& t_;
  Grammar& g_;
  std::vector<GrammarElement>* block_;
};

// Derives the per-element walk data from the flags and texts set by the compiler and the
// predictor, recursively for all children.
void finishElement(GrammarElement& e) {
  using NodeKind = GrammarElement::NodeKind;
  e.nodeKind = e.node.empty()     ? NodeKind::None
               : e.node == "uses" ? NodeKind::Uses
               : e.node == "expr" ? NodeKind::Expr
                                  : NodeKind::Other;
  e.mayCut = e.predictable() || e.passesUnread;
  e.hasAdd = !e.add.empty();
  e.transparent = e.kind == GrammarKind::Rule && e.nodeKind == NodeKind::None && !e.hasAdd &&
                  e.children.size() == 1;
  e.simpleToken = (e.kind == GrammarKind::Char || e.kind == GrammarKind::Keyword ||
                   e.kind == GrammarKind::Ident) &&
                  e.nodeKind == NodeKind::None && e.children.empty();
  using Op = GrammarElement::Op;
  const bool bare = e.nodeKind == NodeKind::None && !e.hasAdd;
  switch (e.kind) {
    case GrammarKind::Char:
    case GrammarKind::Keyword:
    case GrammarKind::Ident:
      e.op = e.simpleToken ? Op::Token : Op::General;
      break;
    case GrammarKind::Number:
    case GrammarKind::String:
    case GrammarKind::FrString:
      e.op = Op::Text;
      break;
    case GrammarKind::Switch:
    case GrammarKind::OptionalSwitch:
      e.op = Op::Switch;
      break;
    case GrammarKind::Loop:
    case GrammarKind::OptionalLoop:
      e.op = Op::Loop;
      break;
    case GrammarKind::Optional:
      e.op = Op::Optional;
      break;
    case GrammarKind::Rule:
      // A bare rule walks its children as a series. Adding text or a uses node needs the general
      // path, and any other node gets the node operation.
      e.op = bare ? Op::Series : e.hasAdd || e.nodeKind == NodeKind::Uses ? Op::General : Op::Node;
      break;
    case GrammarKind::Sequence:
      e.op = bare ? Op::Series : Op::General;
      break;
    case GrammarKind::Reference:
      // Only a bare, resolved reference with no children of its own is checked directly.
      e.op = bare && e.rule >= 0 && e.children.empty() ? Op::Checked : Op::General;
      break;
    case GrammarKind::Eol:
      e.op = Op::General;
      break;
  }
  for (GrammarElement& c : e.children) finishElement(c);
}

// Once every element's flags are set: where a walk of each element goes.
void routeElement(Grammar& g, GrammarElement& e) {
  using Route = GrammarElement::Route;
  const auto follow = [&g](const GrammarElement* t) {
    while (t->plain) t = &g.rules[static_cast<std::size_t>(t->rule)];
    return t;
  };
  const GrammarElement* target = follow(&e);
  // A simple token keeps its route and its plain-followed target, and skips the hops below.
  Route route = e.simpleToken ? Route::Simple : Route::Direct;
  // Through rules that hold one element each, a few at a time (rules that only name each
  // other in a ring are walked frame by frame, up to the depth limit).
  for (int hops = 0; route != Route::Simple && hops < 8 && target->transparent; ++hops) {
    target = follow(&target->children.front());
    route = Route::Through;
  }
  e.route = route;
  e.target = target;
  for (GrammarElement& c : e.children) routeElement(g, c);
}

void finishElements(Grammar& g) {
  // All elements are finished before any is routed, because routing reads the transparent and
  // plain flags of other rules.
  for (GrammarElement& rule : g.rules) finishElement(rule);
  for (GrammarElement& rule : g.rules) routeElement(g, rule);
}

}  // namespace

// No predictor or finishing pass runs here; every flag, first set, route and target is read from
// the tables. Only the keyword list and the configured tokenizer are rebuilt, by prepareTokenizer.
std::shared_ptr<const Grammar> LoadGrammarTables(const GrammarTables& t) {
  auto g = std::make_shared<Grammar>();
  const TableLoader load(t, *g);
  g->settings.reserve(t.settingCount);
  for (std::uint32_t i = 0; i < t.settingCount; ++i)
    g->settings.emplace_back(load.str(t.settings[2 * i]), load.str(t.settings[2 * i + 1]));
  g->keywords.reserve(t.keywordCount);
  for (std::uint32_t i = 0; i < t.keywordCount; ++i) g->keywords.push_back(load.str(t.keywords[i]));
  g->errors.reserve(t.errorCount);
  for (std::uint32_t i = 0; i < t.errorCount; ++i) g->errors.push_back(load.str(t.errors[i]));
  g->rules.resize(t.ruleCount);
  for (std::uint32_t i = 0; i < t.ruleCount; ++i) load.element(g->rules[i], i);
  g->programRule = t.programRule;
  g->operandError = t.operandError;
  if (t.types != nullptr) {
    // The types tree's root is table item 0; item then adds its descendants.
    g->types = std::make_unique<TfsXMLItem>(load.str(t.types[0].name), load.str(t.types[0].text));
    load.item(*g->types, 0);
  }
  TfsParser configured;
  prepareTokenizer(*g, configured);
  // The elements come finished from the tables.
  return g;
}

// The order is fixed. Predictor reads the tokenizer settings that prepareTokenizer applies.
// finishElements reads the predictor's flags, e.g. passesUnread for mayCut.
std::shared_ptr<const Grammar> CompileGrammar(std::string_view xmlText) {
  TfsXMLDocument doc;
  doc.LoadFromText(xmlText);
  auto g = std::make_shared<Grammar>();
  Compiler(doc.Root(), *g).run();
  TfsParser configured;
  prepareTokenizer(*g, configured);
  Predictor(*g, configured).run();
  finishElements(*g);
  return g;
}

}  // namespace kv::engine
