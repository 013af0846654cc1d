// The parser of routine prototypes, through which every host routine declares its name,
// parameters, defaults and result type, for example
//   "function Copy(s: String; from, count: Integer): String"
//   "procedure Inc(var i: Integer; incr: Integer = 1)"
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace kv::engine
