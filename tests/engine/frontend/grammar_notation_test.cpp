// Reads the rule notation of the four grammars (data/grammar_rules.txt) and compares it,
// element by element, with the grammar texts the engine ships.
//
// Notation: UPPER = keyword with that text; 'c' = char, ~'c' = glued char ('at' is '@');
// name() = built-in kind; lower = rule; ( a | b ) switch; [ a | b ] optionalswitch; [ a ]
// optional; ( a b ) sequence; { a / 'c' }1+ loop with separator, }0+ optional loop, "skip"
// after it; suffixes ->add, ->add(text), :node, !n error, !nT error with term.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/frontend/languages.h"
#include "engine/frontend/xml.h"
#include "platform/cp1251.h"

namespace kv::engine {
namespace {

// One expected grammar element. name is the element name the shipped XML must have, attrs holds
// only the attributes the notation sets, and kids are the children in the order they must appear.
struct Node {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::vector<Node> kids;
};

// A recursive-descent reader for one rule body. Every private method advances the shared cursor i_
// over s_, which is a view, so the body string must outlive the reader.
class NotationReader {
 public:
  explicit NotationReader(std::string_view body) : s_(body) {}

  // Reads items until the end of the text, a character in stops, or a '}', and leaves the cursor
  // on the stop for the caller. A '}' always stops, so a loop body ends even when stops does not
  // name it. For example, sequence("|)") over "a b | c)" yields a and b and leaves the cursor on
  // '|'.
  std::vector<Node> sequence(std::string_view stops) {
    std::vector<Node> items;
    for (;;) {
      blanks();
      if (i_ >= s_.size() || stops.find(s_[i_]) != std::string_view::npos) return items;
      if (s_.compare(i_, 1, "}") == 0) return items;
      items.push_back(item());
    }
  }

  // Trailing blanks are skipped first. readNotation uses this to check that the top-level
  // sequence("") read the whole body, since that sequence also stops at a stray '}'.
  bool atEnd() {
    blanks();
    return i_ >= s_.size();
  }

 private:
  void blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }

  static bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  std::string word() {
    std::size_t start = i_;
    while (i_ < s_.size() && wordChar(s_[i_])) ++i_;
    return std::string(s_.substr(start, i_ - start));
  }

  // Each sequence stops on '|' or close, and that character is then consumed. Only close ends the
  // loop, and text that ends first throws.
  std::vector<std::vector<Node>> alternatives(char close) {
    std::vector<std::vector<Node>> alts;
    for (;;) {
      alts.push_back(sequence(std::string("|") + close));
      blanks();
      if (i_ >= s_.size()) throw std::runtime_error("unclosed group");
      if (s_[i_++] == close) return alts;
    }
  }

  Node item() {
    Node e;
    char c = s_[i_];
    // A quoted char runs to the next quote, so ~'at' becomes a char with text "@" and skip "0".
    if (c == '\'' || c == '~') {
      bool glued = c == '~';
      if (glued) ++i_;
      std::size_t end = s_.find('\'', i_ + 1);
      std::string text(s_.substr(i_ + 1, end - i_ - 1));
      i_ = end + 1;
      e.name = "char";
      e.attrs["text"] = text == "at" ? "@" : text;
      if (glued) e.attrs["skip"] = "0";
    } else if (wordChar(c)) {
      std::string w = word();
      // A word followed by "()" names a built-in kind. A capitalised word becomes a keyword with
      // lower-cased text (BEGIN gives "begin"), and any other word is a rule reference.
      if (s_.compare(i_, 2, "()") == 0) {
        i_ += 2;
        e.name = w;
      } else if (std::isupper(static_cast<unsigned char>(w[0]))) {
        e.name = "keyword";
        e.attrs["text"] = cp1251::lowerAscii(w);
      } else {
        e.name = w;
      }
    } else if (c == '(' || c == '[') {
      ++i_;
      char close = c == '(' ? ')' : ']';
      auto alts = alternatives(close);
      // Several alternatives make a switch, where single-item alternatives are kept as they are
      // and longer ones are wrapped in a sequence: "[ a | b c ]" gives optionalswitch(a,
      // sequence(b, c)). A single alternative makes a sequence or optional holding its items
      // directly.
      if (alts.size() > 1) {
        e.name = close == ')' ? "switch" : "optionalswitch";
        for (auto& alt : alts) {
          if (alt.size() == 1) {
            e.kids.push_back(std::move(alt[0]));
          } else {
            Node seq;
            seq.name = "sequence";
            seq.kids = std::move(alt);
            e.kids.push_back(std::move(seq));
          }
        }
      } else {
        e.name = close == ')' ? "sequence" : "optional";
        e.kids = std::move(alts[0]);
      }
    } else if (c == '{') {
      ++i_;
      e.kids = sequence("/");
      blanks();
      if (s_[i_] == '/') {
        ++i_;
        blanks();
        Node sep = item();
        e.attrs["text"] = sep.attrs["text"];
        blanks();
      }
      if (s_.compare(i_, 1, "}") != 0) throw std::runtime_error("unclosed loop");
      e.name = s_[i_ + 1] == '1' ? "loop" : "optionalloop";
      // Steps over "}1+" or "}0+" as three characters, and only the digit after the brace decides
      // loop or optionalloop.
      i_ += 3;
      std::size_t save = i_;
      blanks();
      // "skip" counts only as a whole word, so "{ x / ',' }1+ skip" gives a loop over x with text
      // "," and skip "1". Otherwise the cursor goes back, so suffixes are taken only when they
      // touch the closing, as for every other item.
      if (s_.compare(i_, 4, "skip") == 0 && (i_ + 4 == s_.size() || !wordChar(s_[i_ + 4]))) {
        i_ += 4;
        e.attrs["skip"] = "1";
      } else {
        i_ = save;
      }
    } else {
      throw std::runtime_error("unexpected character in notation: " + std::string(1, c));
    }
    suffixes(e);
    return e;
  }

  // Suffixes are read back to back with no blanks between. "->name" sets add, with an optional
  // "(text)" up to the next ')' for addtext. ":name" sets node only when a word character follows
  // the colon. "!12T" gives err "err12" and term "1", because the word read includes the T.
  void suffixes(Node& e) {
    for (;;) {
      if (s_.compare(i_, 2, "->") == 0) {
        i_ += 2;
        e.attrs["add"] = word();
        if (i_ < s_.size() && s_[i_] == '(') {
          std::size_t end = s_.find(')', i_);
          e.attrs["addtext"] = std::string(s_.substr(i_ + 1, end - i_ - 1));
          i_ = end + 1;
        }
      } else if (i_ < s_.size() && s_[i_] == ':' && i_ + 1 < s_.size() && wordChar(s_[i_ + 1])) {
        ++i_;
        e.attrs["node"] = word();
      } else if (i_ < s_.size() && s_[i_] == '!') {
        ++i_;
        e.attrs["err"] = "err" + word();
        if (e.attrs["err"].back() == 'T') {
          e.attrs["err"].pop_back();
          e.attrs["term"] = "1";
        }
      } else {
        return;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// One language section of the notation file. Every list keeps file order, because the test
// compares them position by position with the shipped grammar.
struct LanguageNotation {
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::string> keywords;
  std::vector<std::pair<std::string, std::string>> errors;
  std::vector<std::pair<std::string, std::string>> types;
  std::vector<Node> rules;
};

// All "name "value"" pairs of a line.
std::vector<std::pair<std::string, std::string>> quotedPairs(const std::string& line) {
  // Each quoted value takes as its name the word just before it, bounded by a space, colon or
  // semicolon: '- Settings: a "x"; b "y"' gives (a, x) and (b, y).
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t i = 0;
  while ((i = line.find('"', i)) != std::string::npos) {
    std::size_t end = line.find('"', i + 1);
    std::size_t nameEnd = line.find_last_not_of(' ', i - 1);
    std::size_t nameStart = line.find_last_of(" :;", nameEnd);
    pairs.emplace_back(line.substr(nameStart + 1, nameEnd - nameStart),
                       line.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return pairs;
}

// "== Name" starts a section and cur points at its map entry, which stays valid as later sections
// are inserted. Each other recognised line fills that section.
std::map<std::string, LanguageNotation> readNotation() {
  std::ifstream in(std::string(KVORAN_TEST_DATA) + "/grammar_rules.txt");
  std::map<std::string, LanguageNotation> langs;
  LanguageNotation* cur = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      cur = &langs[line.substr(3)];
    } else if (line.rfind("- Settings: ", 0) == 0) {
      cur->settings = quotedPairs(line);
    } else if (line.rfind("- Keywords", 0) == 0) {
      // Keywords follow the first colon and are split at commas, with leading spaces cut and a
      // final period dropped, so ": and, begin." gives "and" and "begin".
      std::stringstream list(line.substr(line.find(':') + 1));
      std::string kw;
      while (std::getline(list, kw, ',')) {
        kw.erase(0, kw.find_first_not_of(' '));
        if (!kw.empty() && kw.back() == '.') kw.pop_back();
        cur->keywords.push_back(kw);
      }
    } else if (line.rfind("- Errors: ", 0) == 0) {
      cur->errors = quotedPairs(line);
    } else if (line.rfind("- Types: ", 0) == 0) {
      std::size_t at = 0;
      const std::string marker = " stands for ";
      // Each "name stands for type" runs to the next ';' or '.', so "int stands for Integer; s
      // stands for String." gives two pairs.
      while ((at = line.find(marker, at)) != std::string::npos) {
        std::size_t nameStart = line.find_last_of(" ", at - 1) + 1;
        std::size_t typeEnd = line.find_first_of(";.", at + marker.size());
        cur->types.emplace_back(line.substr(nameStart, at - nameStart),
                                line.substr(at + marker.size(), typeEnd - at - marker.size()));
        at = typeEnd;
      }
    } else if (line.rfind("  - ", 0) == 0) {
      std::string rule = line.substr(4);
      std::size_t eq = rule.find(" = ");
      std::string head = rule.substr(0, eq);
      std::string body = rule.substr(eq + 3);
      Node r;
      // A head "name:node" adds the node attribute. A body of "(nothing)" leaves the rule
      // childless, and any other body must be read to its end.
      std::size_t colon = head.find(':');
      r.name = head.substr(0, colon);
      if (colon != std::string::npos) r.attrs["node"] = head.substr(colon + 1);
      if (body != "(nothing)") {
        NotationReader reader(body);
        r.kids = reader.sequence("");
        EXPECT_TRUE(reader.atEnd()) << rule;
      }
      cur->rules.push_back(std::move(r));
    }
  }
  return langs;
}

// Every element is checked on all of these, so an attribute the notation leaves out must read as
// empty on the shipped element.
const char* const kAttrs[] = {"text", "skip", "node", "add", "addtext", "err", "term"};

// Compares an element of the shipped grammar with the notation's; collects differences.
void compare(const TfsXMLItem& shipped, const Node& expected, const std::string& path,
             std::vector<std::string>& diffs) {
  // A name mismatch stops the descent because the children would no longer line up. Paths read
  // like "/expr/switch/keyword".
  const std::string here = path + "/" + expected.name;
  if (!cp1251::sameText(shipped.Name, expected.name)) {
    diffs.push_back(here + ": element " + shipped.Name);
    return;
  }
  for (const char* attr : kAttrs) {
    auto want = expected.attrs.find(attr);
    std::string have = shipped.Prop(attr);
    std::string wanted = want == expected.attrs.end() ? "" : want->second;
    if (std::string(attr) == "text" && expected.name == "keyword") {
      have = cp1251::lower(have);
    }
    if (have != wanted) diffs.push_back(here + ": " + attr + "=" + have + ", want " + wanted);
  }
  // Differing child counts are reported once and the children skipped, for the same reason.
  if (shipped.Count() != static_cast<int>(expected.kids.size())) {
    diffs.push_back(here + ": " + std::to_string(shipped.Count()) + " children, want " +
                    std::to_string(expected.kids.size()));
    return;
  }
  for (int i = 0; i < shipped.Count(); ++i) compare(shipped[i], expected.kids[i], here, diffs);
}

// Each of the four sections must match the grammar shipped under its name: parser keywords and
// errors in order, each setting by name, types only when listed, then the rules.
TEST(GrammarNotation, ShippedGrammarsMatchTheRuleNotation) {
  auto langs = readNotation();
  ASSERT_EQ(langs.size(), 4u);
  for (const auto& [name, want] : langs) {
    SCOPED_TRACE(name);
    TfsXMLDocument doc;
    doc.LoadFromText(GetLanguageGrammar(name));
    TfsXMLItem& root = doc.Root();
    ASSERT_EQ(root.Name, "language");

    TfsXMLItem& parser = root[root.Find("parser")];
    TfsXMLItem& keywords = parser.FindItem("keywords");
    ASSERT_EQ(keywords.Count(), static_cast<int>(want.keywords.size()));
    for (int i = 0; i < keywords.Count(); ++i) EXPECT_EQ(keywords[i].Name, want.keywords[i]);

    TfsXMLItem& errors = parser.FindItem("errors");
    ASSERT_EQ(errors.Count(), static_cast<int>(want.errors.size()));
    for (int i = 0; i < errors.Count(); ++i) {
      EXPECT_EQ(errors[i].Name, "err" + want.errors[i].first);
      EXPECT_EQ(errors[i].Prop("text"), UnescapeXMLText(want.errors[i].second));
    }

    // Counting the settings found lets the check below rule out any extra parser child.
    int settings = 0;
    for (const auto& [key, value] : want.settings) {
      int at = parser.Find(key);
      ASSERT_GE(at, 0) << key;
      EXPECT_EQ(parser[at].Prop("text"), UnescapeXMLText(value)) << key;
      ++settings;
    }
    EXPECT_EQ(parser.Count(), settings + 2);  // settings, keywords and errors only

    int types = root.Find("types");
    EXPECT_EQ(types >= 0, !want.types.empty());
    if (types >= 0) {
      ASSERT_EQ(root[types].Count(), static_cast<int>(want.types.size()));
      for (std::size_t i = 0; i < want.types.size(); ++i) {
        EXPECT_EQ(root[types][static_cast<int>(i)].Name, want.types[i].first);
        EXPECT_EQ(root[types][static_cast<int>(i)].Prop("type"), want.types[i].second);
      }
    }

    std::vector<const TfsXMLItem*> rules;
    // Every root child other than parser and types is a rule, compared in document order.
    for (const auto& child : root.Children()) {
      if (child->Name != "parser" && child->Name != "types") rules.push_back(child.get());
    }
    ASSERT_EQ(rules.size(), want.rules.size());
    std::vector<std::string> diffs;
    for (std::size_t i = 0; i < rules.size(); ++i) compare(*rules[i], want.rules[i], "", diffs);
    // Differences are gathered first so that one run reports every mismatch.
    for (const auto& d : diffs) ADD_FAILURE() << d;
  }
}

}  // namespace
}  // namespace kv::engine
