#include "engine/frontend/grammar.h"

#include <unordered_map>

#include "engine/runtime/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// Grammars nest a few levels deep; anything deeper than this is not a grammar.
constexpr int kMaxGrammarDepth = 200;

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
        if (ruleIndex_.emplace(key, static_cast<int>(ruleItems_.size())).second) {
          ruleItems_.push_back(child.get());
        }
      }
    }
    g_.rules.resize(ruleItems_.size());
    for (std::size_t i = 0; i < ruleItems_.size(); ++i) {
      GrammarElement& rule = g_.rules[i];
      fill(rule, *ruleItems_[i], 0);
      rule.kind = GrammarKind::Rule;
    }
    if (errors_ != nullptr) {
      for (const auto& err : errors_->Children()) {
        if (err->Prop("text") == "Expression expected") {
          g_.operandError = errorIndex(err->Name);
          break;
        }
      }
    }
    auto program = ruleIndex_.find("program");
    if (program != ruleIndex_.end()) g_.programRule = program->second;
  }

 private:
  static bool isRule(const TfsXMLItem& item) {
    return !cp1251::sameText(item.Name, "parser") && !cp1251::sameText(item.Name, "types");
  }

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

  void fill(GrammarElement& e, const TfsXMLItem& item, int depth) {
    if (depth > kMaxGrammarDepth) raise(kInvalidLanguageDefinition);
    e.name = item.Name;
    std::string lname = cp1251::lower(item.Name);
    auto kind = builtinKinds().find(lname);
    if (kind != builtinKinds().end()) {
      e.kind = kind->second;
    } else {
      e.kind = GrammarKind::Reference;
      auto rule = ruleIndex_.find(lname);
      e.rule = rule == ruleIndex_.end() ? -1 : rule->second;
    }
    e.text = cp1251::upper(item.Prop("text"));
    e.node = cp1251::lower(item.Prop("node"));
    e.add = item.Prop("add");
    e.addText = item.Prop("addtext");
    std::string skip = item.Prop("skip");
    e.skipBlanks = skip != "0";
    e.loopSkip = skip == "1";
    e.term = item.Prop("term") == "1";
    e.error = errorIndex(item.Prop("err"));
    e.children.resize(item.Children().size());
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

}  // namespace

std::shared_ptr<const Grammar> CompileGrammar(std::string_view xmlText) {
  TfsXMLDocument doc;
  doc.LoadFromText(xmlText);
  auto g = std::make_shared<Grammar>();
  Compiler(doc.Root(), *g).run();
  auto keywords = std::make_shared<TfsKeywordList>();
  for (const std::string& word : g->keywords) keywords->add(word);
  g->keywordList = std::move(keywords);
  return g;
}

}  // namespace kv::engine
