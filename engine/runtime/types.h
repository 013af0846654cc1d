// Type names, type compatibility, literal conversion, and tagged argument records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/values/type_codes.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {

class TfsCustomVariable;

// A type code and a type name; only the first 32 characters of the name take part in the
// compatibility test.
struct TypeDescriptor {
  TfsTypeCode code;
  std::string_view name;
};

// The code of the item called name in GlobalScript (case-blind); tcClass for any other name,
// the empty one included.
TfsTypeCode TypeCodeOfName(std::string_view name);
// True when both names are host classes of GlobalScript and the source's class is the
// target's or descends from it.
bool ClassInheritsFrom(std::string_view targetName, std::string_view sourceName);
// True when a value of the source type may be stored into, or combined with, the target type.
bool TypesCompatible(const TypeDescriptor& target, const TypeDescriptor& source);
// TypesCompatible of the two items' types, except that an Integer variable refuses a Float.
bool CanAssign(const TfsCustomVariable& variable, const TfsCustomVariable& expression);

// Null for the empty text; a String for a quoted literal ('abc'); an Integer for a number
// that reads as a 32-bit integer and for a hexadecimal one ("$FF", "0xFF": its low 32 bits);
// a Float for a decimal integer outside 32 bits and for any other number (with '.' as the
// decimal separator, whatever the settings say). Another text raises "'%s' is not a valid
// floating point value".
Variant LiteralToVariant(std::string_view text);

// Tagged argument records: the arguments of the formatting routine and of host events, one
// kind and its value each. Values are held in the record itself.
enum class ArgKind : std::uint8_t { Integer, Boolean, Char, Extended, String, Object, Variant };

struct ArgRec {
  ArgKind kind = ArgKind::Integer;
  std::int32_t vInteger = 0;  // Integer, Object (a handle id)
  bool vBoolean = false;
  char vChar = 0;
  long double vExtended = 0;
  std::string vString;
  Variant vVariant;
};

inline constexpr std::size_t kArgRecCount = 32;
using ArgRecTable = std::array<ArgRec, kArgRecCount>;

Variant ArgRecToVariant(const ArgRec& rec);
// Resets all 32 entries to Integer 0, then fills entries 0.. from the array's elements (at
// most 32, read from the array's low bound): integer kinds as Integer, float kinds (single,
// double, currency, date) as Extended, texts as String (whole, not cut), Booleans as Boolean;
// any other element (empty, null, an interface, an array) leaves its entry Integer 0.
// A value that is no array fills nothing.
void VariantsToArgRecs(const Variant& args, ArgRecTable& table);
// Releases what VariantsToArgRecs put into the table.
void FreeArgRecs(ArgRecTable& table);

}  // namespace kv::engine
