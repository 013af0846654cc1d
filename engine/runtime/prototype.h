// The parser of routine prototypes, through which every host routine declares its name,
// parameters, defaults and result type, for example
//   "function Copy(s: String; from, count: Integer): String"
//   "procedure Inc(var i: Integer; incr: Integer = 1)"
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/items.h"

namespace kv::engine {

// A routine description: Name is the routine's name, TypeCode and TypeName its result type
// (tcClass and an empty name for a routine without a result), and the parameters one
// TfsParamItem each, in declaration order, with their by-reference flags and defaults.
// A malformed prototype raises ScriptError "Invalid routine prototype: ..." naming the fault.
std::unique_ptr<TfsCustomVariable> ParseRoutinePrototype(std::string_view prototype);

// The name and result type name (empty for a procedure) that ParseRoutinePrototype gives, read
// without the tokenizer; nothing when the prototype's head is not plain ASCII words (the full
// parse then decides, and raises where it is malformed).
struct TfsRoutineHeader {
  std::string Name;
  std::string TypeName;
};
std::optional<TfsRoutineHeader> ReadRoutineHeader(std::string_view prototype);

// The same as pieces of the prototype's text. It needs nothing at run time, so a host's table
// of prototypes can be read while the program is built.
struct RoutineHead {
  std::string_view name;
  std::string_view typeName;
};
constexpr std::optional<RoutineHead> ReadRoutineHead(std::string_view prototype);

// One shared text and type code per type name, for a host that registers many routines or
// constants of a few types: the code is what TypeCodeOfName gives, asked once per name. The
// names must outlive the cache (a host's static tables).
class TypeNameCache {
 public:
  struct Type {
    ItemText text;
    TfsTypeCode code;
  };
  const Type& of(std::string_view typeName);

 private:
  std::vector<std::pair<std::string_view, Type>> seen_;
};

namespace head_detail {

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
constexpr bool isWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool isWordChar(char c) {
  return isWordStart(c) || (c >= '0' && c <= '9');
}
// The ASCII word at i after blanks; i moves past it. Empty when none starts there.
constexpr std::string_view plainWord(std::string_view text, std::size_t& i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  const std::size_t start = i;
  if (i < text.size() && isWordStart(text[i]))
    while (i < text.size() && isWordChar(text[i])) ++i;
  return text.substr(start, i - start);
}
// ASCII letters compared case-blind (the keywords are ASCII).
constexpr bool sameKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char a = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] + 32) : word[i];
    if (a != keyword[i]) return false;
  }
  return true;
}

}  // namespace head_detail

constexpr std::optional<RoutineHead> ReadRoutineHead(std::string_view prototype) {
  using namespace head_detail;
  std::size_t i = 0;
  const std::string_view kind = plainWord(prototype, i);
  const bool isFunction = sameKeyword(kind, "function");
  if (!isFunction && !sameKeyword(kind, "procedure")) return std::nullopt;
  const std::string_view name = plainWord(prototype, i);
  if (name.empty()) return std::nullopt;
  // What follows the name must end it as the tokenizer ends a word.
  if (i < prototype.size() && !isBlank(prototype[i]) && prototype[i] != '(' &&
      prototype[i] != ':' && prototype[i] != ';')
    return std::nullopt;
  if (!isFunction) return RoutineHead{name, {}};
  const std::size_t colon = prototype.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::size_t j = colon + 1;
  const std::string_view type = plainWord(prototype, j);
  if (type.empty() || (j < prototype.size() && !isBlank(prototype[j]) && prototype[j] != ';'))
    return std::nullopt;
  return RoutineHead{name, type};
}

}  // namespace kv::engine
