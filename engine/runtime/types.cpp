/*
 * Resolves type names against the global script, decides whether a value of one type may be stored
 * into another, turns literal text into Variants, and moves values between Variants and the fixed
 * table of tagged argument records. TypesCompatible settles the class and enum cases through
 * ClassInheritsFrom and a case-blind name test, both on the first 32 characters of the names;
 * CanAssign adds one refusal on top of it. LiteralToVariant tries a short digits-only reader first
 * and falls back to readLiteral, which tries readInt64, then readFloat, and raises otherwise.
 */
#include "engine/runtime/types.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

TfsTypeCode TypeCodeOfName(std::string_view name) {
  // The empty name is answered without looking at the global script.
  if (name.empty()) return tcClass;
  // The code of what Find sees, without making an item that is still deferred.
  const TfsScript* global = GlobalScript();
  // With no global script, or a name it does not know, the code falls back to tcClass.
  return global ? global->FindTypeCode(name).value_or(tcClass) : tcClass;
}

bool ClassInheritsFrom(std::string_view targetName, std::string_view sourceName) {
  const TfsScript* global = GlobalScript();
  if (!global) return false;
  const TfsClassVariable* target = global->FindClass(targetName);
  const TfsClassVariable* source = global->FindClass(sourceName);
  // Both names must resolve; the source's class is asked about the target's, so swapping the
  // arguments changes the answer.
  return target && source && source->ClassRef->inheritsFrom(*target->ClassRef);
}

namespace {

// Two names that share their first 32 characters count as the same type.
constexpr std::size_t kTypeNameLimit = 32;

std::string_view significant(std::string_view name) {
  return name.substr(0, kTypeNameLimit);
}

}  // namespace

bool TypesCompatible(const TypeDescriptor& target, const TypeDescriptor& source) {
  const TfsTypeCode s = source.code;
  switch (target.code) {
    case tcInteger:
      // An Integer target takes a Float source here; only CanAssign refuses that pairing for
      // storing.
      return s == tcInteger || s == tcFloat || s == tcVariant || s == tcEnum;
    case tcBoolean:
      return s == tcBoolean || s == tcVariant;
    case tcFloat:
      return s == tcInteger || s == tcFloat || s == tcVariant;
    case tcChar:
    case tcString:
      return s == tcChar || s == tcString || s == tcVariant;
    case tcClass:
      return s == tcVariant || (s == tcClass && ClassInheritsFrom(significant(target.name),
                                                                  significant(source.name)));
    case tcArray:
      return s == tcArray || s == tcVariant;
    case tcVariant:
      return true;
    case tcEnum:
      // Enum names are matched case-blind by the cp1251 rules.
      return s == tcInteger || s == tcVariant ||
             (s == tcEnum && cp1251::sameText(significant(target.name), significant(source.name)));
    case tcConstructor:
      // A constructor matches nothing, not even a Variant.
      return false;
  }
  return false;
}

bool CanAssign(const TfsCustomVariable& variable, const TfsCustomVariable& expression) {
  // For example, an Integer variable given a Float expression is refused, although TypesCompatible
  // alone would accept it.
  if (variable.TypeCode == tcInteger && expression.TypeCode == tcFloat) return false;
  return TypesCompatible({variable.TypeCode, variable.TypeName},
                         {expression.TypeCode, expression.TypeName});
}

namespace {

// A 64-bit integer with an optional sign and a "$" or "0x" prefix; false when the whole text
// is not one.
bool readInt64(std::string_view text, std::int64_t& value, bool& hex) {
  bool negative = false;
  // The sign is taken before the prefix, so "-$FF" reads as a number.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  hex = false;
  if (!text.empty() && text[0] == '$') {
    text.remove_prefix(1);
    base = 16;
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // A sign or prefix with nothing after it is not a number.
  if (text.empty()) return false;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // Any trailing character rejects the whole text, so "12ab" is not an integer.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  hex = base == 16;
  // Only decimal text is range-checked; a negative magnitude may reach 2^63, so
  // "-9223372036854775808" fits, while hexadecimal text may use all 64 bits.
  if (!hex && magnitude > (negative ? std::uint64_t{1} << 63 : std::uint64_t{INT64_MAX}))
    return false;
  // The negation is done on the unsigned magnitude, so a magnitude of 2^63 becomes INT64_MIN
  // without signed overflow.
  value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

// A decimal number with '.' as the separator and an optional exponent.
bool readFloat(std::string_view text, double& value) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // Requiring a digit or '.' first keeps the "inf" and "nan" forms, which from_chars would accept,
  // out.
  if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.'))
    return false;
  auto [end, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // A value too large for a double, such as "1e999", is not a float here.
  if (ec == std::errc::result_out_of_range) return false;
  if (ec != std::errc() || end != body.data() + body.size()) return false;
  if (negative) value = -value;
  return std::isfinite(value);
}

}  // namespace

namespace {

// Powers of ten held exactly by a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number of the commonest literal forms read without the general readers: up to nine
// digits (an Integer), or digits, '.' and digits with at most fifteen digits in all (a Float:
// both the digits as an integer and the power of ten are exact doubles, so their quotient is
// the correctly rounded value, the one the general reader gives). Kind 0 for any other form.
struct PlainNumber {
  int kind = 0;  // 1: the Integer whole, 2: the Float value
  std::int32_t whole = 0;
  double value = 0;
};

PlainNumber readPlainNumber(std::string_view text) {
  // Sixteen characters are the most that fifteen digits and one '.' can take; longer text goes to
  // the general readers.
  if (text.size() > 16) return {};
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint64_t digits = 0;
  // The unsigned subtraction wraps characters below '0' to large values, so only '0' to '9' pass
  // the test.
  for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p)
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  const std::size_t whole = static_cast<std::size_t>(p - text.data());
  if (p == end) {
    // Nine digits are at most 999999999, which fits an Integer; ten may not.
    if (whole > 9) return {};
    return {1, static_cast<std::int32_t>(digits), 0};
  }
  // A digit must come before the '.' and one after it, so ".5" and "5." take the general path.
  if (whole == 0 || *p != '.' || ++p == end) return {};
  const char* const fraction = p;
  for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p)
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  const std::size_t places = static_cast<std::size_t>(p - fraction);
  if (p != end || whole + places > 15) return {};
  // Worked example: "3.25" gives digits 325 and places 2, so the value is 325 / 1e2 = 3.25.
  return {2, 0, static_cast<double>(digits) / kExactPowersOfTen[places]};
}

// Every other literal form: strings, signs, hexadecimal numbers, long numbers, exponents.
[[gnu::noinline]] Variant readLiteral(std::string_view text) {
  // The first and last characters are dropped without checking that the last is a quote; a lone
  // "'" gives the empty text.
  if (text[0] == '\'') return Variant(text.size() >= 2 ? text.substr(1, text.size() - 2) : "");
  std::int64_t i = 0;
  bool hex = false;
  if (readInt64(text, i, hex)) {
    // Hexadecimal keeps its low 32 bits, so "$FFFFFFFF" becomes -1.
    if (hex) return Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(i)));
    if (i >= INT32_MIN && i <= INT32_MAX) return Variant(static_cast<std::int32_t>(i));
    // For example, "3000000000" is outside 32 bits and becomes a Float.
    return Variant(static_cast<double>(i));
  }
  double d = 0;
  if (readFloat(text, d)) return Variant(d);
  raise(msg::kInvalidFloat, text);
}

}  // namespace

Variant LiteralToVariant(std::string_view text) {
  if (text.empty()) return Variant::null();
  if (const PlainNumber plain = readPlainNumber(text); plain.kind != 0)
    return plain.kind == 1 ? Variant(plain.whole) : Variant(plain.value);
  return readLiteral(text);
}

Variant ArgRecToVariant(const ArgRec& rec) {
  switch (rec.kind) {
    case ArgKind::Integer:
    case ArgKind::Object:
      // An Object record carries its handle id in vInteger, read the same way as an Integer.
      return Variant(rec.vInteger);
    case ArgKind::Boolean:
      return Variant(rec.vBoolean);
    case ArgKind::Char:
      // A Char becomes a one-character String.
      return Variant(std::string_view(&rec.vChar, 1));
    case ArgKind::Extended:
      // The long double is narrowed to a double.
      return Variant(static_cast<double>(rec.vExtended));
    case ArgKind::String:
      return Variant(rec.vString);
    case ArgKind::Variant:
      return rec.vVariant;
  }
  // A kind outside the listed ones gives Null.
  return Variant::null();
}

void VariantsToArgRecs(const Variant& args, ArgRecTable& table) {
  // The reset comes first, so entries past the array's length are left as Integer 0.
  for (ArgRec& rec : table) rec = ArgRec{};
  // Only a one-dimensional array is read.
  if (!args.isArray() || args.arrayDimCount() != 1) return;
  const int low = args.arrayLowBound();
  const int high = args.arrayHighBound();
  // The element at the low bound lands in entry 0, and the loop stops at 32 entries, however long
  // the array is.
  for (int i = low; i <= high && static_cast<std::size_t>(i - low) < kArgRecCount; ++i) {
    const Variant element = args.getElement(i);
    ArgRec& rec = table[static_cast<std::size_t>(i - low)];
    switch (element.type()) {
      case varSmallint:
      case varInteger:
      case varByte:
      case varShortInt:
      case varWord:
        rec.kind = ArgKind::Integer;
        rec.vInteger = element.toInt();
        break;
      case varLongWord:
      case varInt64: {
        // Wider integers keep their value: as Integer when they fit, else as a float.
        const std::int64_t wide = element.toInt64();
        if (wide >= INT32_MIN && wide <= INT32_MAX) {
          rec.kind = ArgKind::Integer;
          rec.vInteger = static_cast<std::int32_t>(wide);
        } else {
          rec.kind = ArgKind::Extended;
          // For example, 5000000000 is stored as Extended.
          rec.vExtended = static_cast<long double>(wide);
        }
        break;
      }
      case varSingle:
      case varDouble:
      // Currency and date values arrive as their double value.
      case varCurrency:
      case varDate:
        rec.kind = ArgKind::Extended;
        rec.vExtended = element.toDouble();
        break;
      case varOleStr:
      case varString:
        rec.kind = ArgKind::String;
        rec.vString = element.str();
        break;
      case varBoolean:
        rec.kind = ArgKind::Boolean;
        rec.vBoolean = element.rawBool();
        break;
      case varVariant:
        rec.kind = ArgKind::Variant;
        rec.vVariant = element;
        break;
      default:
        break;  // stays Integer 0
    }
  }
}

void FreeArgRecs(ArgRecTable& table) {
  // Resetting every entry releases the texts and Variants the records held.
  for (ArgRec& rec : table) rec = ArgRec{};
}

}  // namespace kv::engine
