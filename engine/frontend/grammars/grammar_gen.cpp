// Writes the built-in grammars as C++ source: each grammar's text, and its compiled form as
// the flat tables of GrammarTables (what CompileGrammar makes of the text, the predictions
// included), so that the program loads a grammar without parsing it.
//
//   grammar_gen OUTPUT.cpp NAME=FILE.xml...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frontend/grammar.h"

namespace {

using namespace kv::engine;

// Makes a C++ string literal. Quotes and backslashes are escaped. Each line end closes the literal
// and opens another on the next line, which the compiler joins back. Other control and non-ASCII
// bytes become three-digit octal escapes, which, unlike hex escapes, never absorb a digit that
// follows them.
std::string literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n\"\n    \"";
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// One string table is shared by every grammar written, while each grammar's arrays carry their own
// prefix. stringTable therefore comes only after every write, as main does.
class Writer {
 public:
  explicit Writer(std::string prefix) : prefix_(std::move(prefix)) {}

  std::uint32_t str(std::string_view s) {
    // The same text always gets the same index, so a repeated name costs one entry.
    auto [it, added] = index_.emplace(std::string(s), static_cast<std::uint32_t>(strings_.size()));
    if (added) strings_.emplace_back(s);
    return it->second;
  }

  std::string write(const Grammar& g) {
    std::ostringstream out;
    // The rules first, then each element's children together, in the order they are met.
    std::vector<const GrammarElement*> order;
    for (const GrammarElement& rule : g.rules) order.push_back(&rule);
    std::vector<std::size_t> firstChildren;
    // order grows while it is walked, breadth first. firstChildren[i] is taken before element i's
    // children are appended, so the children of each element are contiguous and start there. With
    // rules R0 and R1, and R0 having children a and b, the order is R0 R1 a b, firstChildren[0] is
    // 2, and R1 gets 4 with no children. The rules keep the indices 0 to rules.size()-1.
    for (std::size_t i = 0; i < order.size(); ++i) {
      firstChildren.push_back(order.size());
      for (const GrammarElement& c : order[i]->children) order.push_back(&c);
    }
    std::map<const GrammarElement*, std::size_t> indexOf;
    // Lets e.target be written as an index. indexOf.at throws std::out_of_range for a target that
    // is not listed, and main reports that as a failure of the grammar.
    for (std::size_t i = 0; i < order.size(); ++i) indexOf[order[i]] = i;
    std::ostringstream elements;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const GrammarElement& e = *order[i];
      const std::size_t firstChild = firstChildren[i];
      unsigned flags = 0;
      const std::pair<bool, GrammarTables::Flag> bits[] = {
          {e.skipBlanks, GrammarTables::kSkipBlanks},
          {e.loopSkip, GrammarTables::kLoopSkip},
          {e.term, GrammarTables::kTerm},
          {e.plain, GrammarTables::kPlain},
          {e.nullable, GrammarTables::kNullable},
          {e.unpredictable, GrammarTables::kUnpredictable},
          {e.recordsAtStart, GrammarTables::kRecordsAtStart},
          {e.passesUnread, GrammarTables::kPassesUnread},
          {e.bodyNullable, GrammarTables::kBodyNullable}};
      for (const auto& [on, flag] : bits)
        if (on) flags |= flag;
      // Byte b of the first set becomes bit b % 64 of word b / 64; byte 65 is bit 1 of word 1.
      std::uint64_t first[4] = {};
      for (std::size_t b = 0; b < 256; ++b)
        if (e.first.test(static_cast<unsigned char>(b)))
          first[b / 64] |= std::uint64_t{1} << (b % 64);
      elements << "    {GrammarKind(" << static_cast<int>(e.kind) << "), " << flags << ", "
               << e.rule << ", " << e.error << ", " << str(e.name) << ", " << str(e.text) << ", "
               << str(e.node) << ", " << str(e.add) << ", " << str(e.addText) << ", " << firstChild
               << ", " << e.children.size() << ", {";
      // The u suffix makes each word an unsigned literal, so values with the top bit set are
      // valid.
      for (int w = 0; w < 4; ++w) elements << (w ? ", " : "") << first[w] << "u";
      // What finishing the loaded grammar would make of the element, made here once.
      unsigned finish = 0;
      const std::pair<bool, GrammarTables::Finish> finishBits[] = {
          {e.mayCut, GrammarTables::kMayCut},
          {e.hasAdd, GrammarTables::kHasAdd},
          {e.transparent, GrammarTables::kTransparent},
          {e.simpleToken, GrammarTables::kSimpleToken}};
      for (const auto& [on, flag] : finishBits)
        if (on) finish |= flag;
      elements << "}, " << static_cast<int>(e.nodeKind) << ", " << static_cast<int>(e.route) << ", "
               << static_cast<int>(e.op) << ", " << finish << ", " << indexOf.at(e.target)
               << "},\n";
    }
    out << "constexpr GrammarTables::Element " << prefix_ << "Elements[] = {\n"
        << elements.str() << "};\n";

    // A trailing 0 keeps each array from being empty, since a zero-length array is not valid C++.
    // The real counts go to Tables separately, and Settings holds name, text pairs, so its count
    // is half its length.
    auto list = [&](const char* name, const std::vector<std::uint32_t>& v) {
      out << "constexpr std::uint32_t " << prefix_ << name << "[] = {";
      for (std::uint32_t x : v) out << x << ", ";
      out << "0};\n";
    };
    std::vector<std::uint32_t> settings, keywords, errors;
    for (const auto& [name, text] : g.settings) {
      settings.push_back(str(name));
      settings.push_back(str(text));
    }
    for (const std::string& k : g.keywords) keywords.push_back(str(k));
    for (const std::string& e : g.errors) errors.push_back(str(e));
    list("Settings", settings);
    list("Keywords", keywords);
    list("Errors", errors);

    bool types = g.types != nullptr;
    if (types) {
      std::vector<const TfsXMLItem*> items{g.types.get()};
      out << "constexpr GrammarTables::Item " << prefix_ << "Types[] = {\n";
      for (std::size_t i = 0; i < items.size(); ++i) {
        const TfsXMLItem& item = *items[i];
        // Items are flattened breadth first as the elements are. The fourth field is items.size()
        // before this item's children are appended, which makes it the index of its first child,
        // and the fifth is how many children it has.
        out << "    {" << str(item.Name) << ", " << str(item.Text()) << ", " << item.Data << ", "
            << items.size() << ", " << item.Children().size() << "},\n";
        for (const auto& c : item.Children()) items.push_back(c.get());
      }
      out << "};\n";
    }
    // kStrings is emitted by stringTable ahead of every grammar's tables in main's output.
    out << "constexpr GrammarTables " << prefix_ << "Tables{kStrings, " << prefix_ << "Elements, "
        << g.rules.size() << ", " << prefix_ << "Settings, " << g.settings.size() << ", " << prefix_
        << "Keywords, " << g.keywords.size() << ", " << prefix_ << "Errors, " << g.errors.size()
        << ", " << g.programRule << ", " << g.operandError << ", "
        << (types ? prefix_ + "Types" : "nullptr") << "};\n\n";
    return out.str();
  }

  std::string stringTable() const {
    std::string out = "constexpr std::string_view kStrings[] = {\n";
    for (const std::string& s : strings_)
      out += "    std::string_view(" + literal(s) + ", " + std::to_string(s.size()) + "),\n";
    return out + "};\n\n";
  }

  void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }

 private:
  std::string prefix_;
  std::vector<std::string> strings_;
  std::map<std::string, std::uint32_t> index_;
};

}  // namespace

int main(int argc, char** argv) {
  // Exits with 64 on too few arguments or an argument without '=', and with 1 on an unreadable
  // file, a grammar that fails to compile or a failed output.
  if (argc < 3) return 64;
  Writer writer("");
  std::string texts, tables, entries;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos) return 64;
    const std::string name = arg.substr(0, eq);
    std::ifstream in(arg.substr(eq + 1), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "grammar_gen: cannot read %s\n", arg.c_str() + eq + 1);
      return 1;
    }
    // Binary mode keeps the file's bytes exactly; the text's length is written out explicitly with
    // it.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Prefixes follow the argument position, k0, k1 and so on, so grammar names need not be
    // identifiers.
    const std::string prefix = "k" + std::to_string(i - 2);
    try {
      const auto grammar = CompileGrammar(text);
      writer.setPrefix(prefix);
      tables += writer.write(*grammar);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "grammar_gen: %s: %s\n", name.c_str(), e.what());
      return 1;
    }
    texts += "constexpr char " + prefix + "Text[] = " + literal(text) + ";\n";
    entries += "    {" + literal(name) + ", std::string_view(" + prefix + "Text, " +
               std::to_string(text.size()) + "), &" + prefix + "Tables},\n";
  }
  // The output is opened only after every grammar has compiled, so any earlier failure leaves the
  // output file untouched.
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  // Texts, then the string table, then the tables, then kBuiltins: each constexpr object is
  // defined before it is used.
  const std::string source =
      "// Generated by grammar_gen from the grammars' XML files.\n"
      "#include \"engine/frontend/languages.h\"\n\n"
      "namespace kv::engine {\nnamespace {\n\n" +
      texts + "\n" + writer.stringTable() + tables + "constexpr BuiltinGrammar kBuiltins[] = {\n" +
      entries +
      "};\n\n}  // namespace\n\n"
      "std::span<const BuiltinGrammar> BuiltinGrammars() {\n  return kBuiltins;\n}\n\n"
      "}  // namespace kv::engine\n";
  std::fputs(source.c_str(), out);
  // Buffered write errors may surface only at fclose, so its result decides the exit code.
  return std::fclose(out) == 0 ? 0 : 1;
}
