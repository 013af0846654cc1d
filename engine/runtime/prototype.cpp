/*
 * Turns a routine prototype into a TfsCustomVariable with one TfsParamItem per parameter. A
 * Scanner, a copy of one shared tokenizer bound to shared scan tables, reads words, symbols,
 * numbers and strings. ParseRoutinePrototype reads the kind and name, takes the result type after
 * the last ':', then loops over parameter groups of names, a type and an optional default. Every
 * fault goes through fail, which raises an invalid-prototype error.
 */
#include "engine/runtime/prototype.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/frontend/tokenizer/parser.h"
#include "engine/runtime/script.h"
#include "engine/runtime/types.h"
#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// The default tokenizer reads the prototype: Pascal words, comments, quotes and "$" hex.
// Start-up parses several hundred prototypes, so the settings and their scan tables are made
// once and each scanner starts from a copy.
const TfsParser& defaultTokenizer() {
  static const TfsParser tokenizer;
  return tokenizer;
}

const TfsScanTables& defaultScanTables() {
  // These tables are built once from the shared tokenizer, and every Scanner's frozen_ refers to
  // them.
  static const TfsScanTables tables = defaultTokenizer().MakeScanTables();
  return tables;
}

class Scanner {
 public:
  // parser_ is declared before frozen_, so it is copied from the shared tokenizer before frozen_
  // binds to it; the text is set last.
  explicit Scanner(std::string_view text)
      : parser_(defaultTokenizer()), frozen_(parser_, &defaultScanTables()) {
    parser_.SetText(text);
  }

  int position() const { return parser_.Position(); }
  void setPosition(int p) { parser_.SetPosition(p); }
  // Only a position beyond Size counts as the end; a position equal to Size does not.
  bool atEnd() const { return parser_.Position() > parser_.Size(); }
  void skipBlanks() { parser_.SkipBlanks(); }
  std::string readWord() { return parser_.ReadWord(); }
  // One punctuation character without a skip of blanks; 0 when none.
  char readSymbol() {
    const std::string symbol = parser_.ReadSymbol();
    return symbol.empty() ? 0 : symbol[0];
  }
  std::string readNumber() { return parser_.ReadNumber(); }
  std::string readString() { return parser_.ReadString(); }

 private:
  TfsParser parser_;
  TfsParser::Frozen frozen_;
};

[[noreturn]] void fail(std::string_view prototype, std::string_view what) {
  raise(msg::kInvalidPrototype, what, prototype);
}

// The identifier after the last ':' of the text: a function's result type.
std::string resultTypeName(std::string_view prototype) {
  // rfind picks the last ':', passing over those in the parameter list: in "function F(a:
  // Integer): String" it finds the one before String.
  const std::size_t colon = prototype.rfind(':');
  if (colon == std::string_view::npos) fail(prototype, "function without a result type");
  Scanner s(prototype.substr(colon + 1));
  const std::string name = s.readWord();
  if (name.empty()) fail(prototype, "result type expected");
  return name;
}

// A default value after '=': a number (an optional '-' in front), a string, or a constant of
// GlobalScript (an unknown name gives null). A constant keeps its static type: nil is a
// Variant, so a class-typed parameter may default to it.
struct DefaultValue {
  Variant value = Variant::null();
  std::optional<TfsTypeCode> typeCode;
};

DefaultValue readDefault(Scanner& s, std::string_view prototype) {
  s.skipBlanks();
  // The mark lets text with no leading '-' be read again from its start, so "-5" reaches
  // LiteralToVariant as "-5" and "5" as "5".
  const int mark = s.position();
  bool negative = false;
  if (s.readSymbol() == '-')
    negative = true;
  else
    s.setPosition(mark);
  if (std::string number = s.readNumber(); !number.empty())
    return {LiteralToVariant((negative ? "-" : "") + number), std::nullopt};
  if (negative) fail(prototype, "number expected after '-'");
  if (std::string quoted = s.readString(); !quoted.empty())
    return {LiteralToVariant(quoted), std::nullopt};
  const std::string name = s.readWord();
  if (name.empty()) fail(prototype, "default value expected");
  // With no global script the name counts as unknown, giving the null default with no type code.
  TfsScript* global = GlobalScript();
  TfsCustomVariable* item = global ? global->Find(name) : nullptr;
  if (item == nullptr) return {};
  return {item->GetValue(), item->TypeCode};
}

void addParameterGroup(TfsCustomVariable& routine, const std::vector<std::string>& names,
                       std::string_view typeName, bool byRef, const DefaultValue& def) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    // Only the last name of a group takes the default, and only a non-null default makes it
    // optional: in "a, b: Integer = 1" a is required and b defaults to 1.
    const bool optional = last && !def.value.isNull();
    auto param = std::make_unique<TfsParamItem>(names[i], TypeCodeOfName(typeName),
                                                std::string(typeName), optional, byRef);
    if (last) {
      param->DefValue = def.value;
      param->DefTypeCode = def.typeCode;
    }
    routine.AddParam(std::move(param));
  }
}

}  // namespace

std::unique_ptr<TfsCustomVariable> ParseRoutinePrototype(std::string_view prototype) {
  Scanner s(prototype);
  const std::string kind = s.readWord();
  if (kind.empty()) fail(prototype, "routine kind expected");
  // Any kind word other than function, compared ignoring ASCII case, gives a routine without a
  // result type.
  const bool isFunction = cp1251::sameTextAscii(kind, "function");
  const std::string name = s.readWord();
  if (name.empty()) fail(prototype, "routine name expected");

  const std::string typeName = isFunction ? resultTypeName(prototype) : std::string();
  auto routine = std::make_unique<TfsCustomVariable>(name, TypeCodeOfName(typeName), typeName);

  s.skipBlanks();
  // Without '(' the routine has no parameters, as in "procedure Beep".
  if (s.readSymbol() != '(') return routine;

  for (;;) {
    bool byRef = false;
    std::vector<std::string> names;
    bool typed = false;
    // Names and modifiers up to ':' (or a ';' that drops the group, or the closing ')').
    for (;;) {
      const std::string word = s.readWord();
      // var marks every name of the group as by reference; const is read and dropped.
      if (cp1251::sameTextAscii(word, "var"))
        byRef = true;
      else if (!word.empty() && !cp1251::sameTextAscii(word, "const"))
        names.push_back(word);
      s.skipBlanks();
      const int mark = s.position();
      const char symbol = s.readSymbol();
      if (symbol == ',') continue;
      if (symbol == ':') {
        typed = true;
        break;
      }
      if (symbol == ';') break;
      if (symbol == ')') {
        // An empty list "()" ends here with no parameters; names still waiting for a type fail.
        if (!names.empty()) fail(prototype, "':' expected");
        return routine;
      }
      if (symbol == 0 && !word.empty() && !s.atEnd()) continue;  // a blank before a name
      s.setPosition(mark);
      fail(prototype, s.atEnd() ? "')' expected" : "parameter name expected");
    }
    if (typed) {
      const std::string paramType = s.readWord();
      if (paramType.empty()) fail(prototype, "parameter type expected");
      s.skipBlanks();
      const int mark = s.position();
      DefaultValue defValue;
      if (s.readSymbol() == '=')
        defValue = readDefault(s, prototype);
      else
        s.setPosition(mark);
      addParameterGroup(*routine, names, paramType, byRef, defValue);
    }
    s.skipBlanks();
    const char next = s.readSymbol();
    // After a typed group this reads the ';' before the next group or the ')' that ends the list;
    // the end of the text fails.
    if (next == ')') return routine;
    if (next == 0 && s.atEnd()) fail(prototype, "')' expected");
  }
}

const TypeNameCache::Type& TypeNameCache::of(std::string_view typeName) {
  // A linear search by name text; a new name gets its text and type code once and is appended.
  for (const auto& [name, type] : seen_)
    if (name == typeName) return type;
  seen_.emplace_back(typeName, Type{ItemText(typeName), TypeCodeOfName(typeName)});
  return seen_.back().second;
}

std::optional<TfsRoutineHeader> ReadRoutineHeader(std::string_view prototype) {
  const std::optional<RoutineHead> head = ReadRoutineHead(prototype);
  if (!head) return std::nullopt;
  // The views into the prototype are copied into owned strings.
  return TfsRoutineHeader{std::string(head->name), std::string(head->typeName)};
}

}  // namespace kv::engine
