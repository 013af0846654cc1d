/*
 * Converts script Variants to and from the WireValue tree that the bus layer carries, and refuses
 * any value or wire form outside the codec's rules with AutomationError TypeMismatch. ToWire and
 * FromWire only start the recursive toWire and fromWire at depth 0; each level adds one, and both
 * refuse a tree deeper than kMaxWireDepth. payloadOf is the single table tying a simple type code
 * to its payload letter, and both directions consult it, so the letters written and the letters
 * checked always agree. Objects cross through an ObjectPaths: without one, every object leaves as
 * "/" and every path other than "/" is refused on the way in.
 */
#include "app/automation/value_codec.h"

#include <cmath>

#include "app/automation/automation_errors.h"
#include "platform/cp1251.h"

namespace kv::app::automation {

using engine::Variant;

namespace {

// Every refusal in this file passes through here, so each one carries the same status and the
// "Type mismatch: " prefix.
[[noreturn]] void mismatch(const char* why) {
  throw AutomationError(OleStatus::TypeMismatch, std::string("Type mismatch: ") + why);
}

// The payload letter of each simple type code; 0 for a code the bus does not carry.
char payloadOf(std::uint16_t type) {
  // Letters are shared: empty and null travel as 's' with an empty text, which fromWire checks;
  // single, double and date all travel as 'd'; currency and int64 both travel as 'x'.
  switch (type) {
    case engine::varEmpty:
    case engine::varNull:
    case engine::varOleStr:
    case engine::varString:
      return 's';
    case engine::varSmallint:
      return 'n';
    case engine::varInteger:
      return 'i';
    case engine::varSingle:
    case engine::varDouble:
    case engine::varDate:
      return 'd';
    case engine::varCurrency:
      return 'x';
    case engine::varDispatch:
      return 'o';
    case engine::varBoolean:
      return 'b';
    case engine::varShortInt:
      return 'n';
    case engine::varByte:
      return 'y';
    case engine::varWord:
      return 'q';
    case engine::varLongWord:
      return 'u';
    case engine::varInt64:
      return 'x';
    default:
      return 0;
  }
}

// An array's element code may be variant or any carried simple code except empty, null and
// dispatch.
bool validElementType(std::uint16_t t) {
  return t == engine::varVariant || (payloadOf(t) != 0 && t != engine::varEmpty &&
                                     t != engine::varNull && t != engine::varDispatch);
}

WireValue toWire(const Variant& v, ObjectPaths* objects, int depth) {
  if (depth > kMaxWireDepth) mismatch("too deep");
  WireValue w;
  const engine::VarType t = v.type();
  if (v.isArray()) {
    std::uint16_t element = static_cast<std::uint16_t>(v.arrayElementType());
    // An engine string array leaves under the OLE string code, so a receiver sees one text code
    // for either string kind.
    if (element == engine::varString) element = engine::varOleStr;
    w.type = static_cast<std::uint16_t>(engine::varArray | element);
    w.payload = 'a';
    const int dims = v.arrayDimCount();
    // The Variant bound queries count dimensions from 1, and the bounds go out in dimension order.
    for (int d = 1; d <= dims; ++d) w.bounds.emplace_back(v.arrayLowBound(d), v.arrayHighBound(d));
    for (const Variant& e : v.arrayElements()) w.elements.push_back(toWire(e, objects, depth + 1));
    return w;
  }
  const char letter = payloadOf(static_cast<std::uint16_t>(t));
  if (!letter) mismatch("a value the bus does not carry");
  // A scalar engine string is likewise sent under the OLE string code.
  w.type = static_cast<std::uint16_t>(t == engine::varString ? engine::varOleStr : t);
  w.payload = letter;
  switch (t) {
    case engine::varEmpty:
    case engine::varNull:
      break;
    case engine::varOleStr:
    case engine::varString:
      w.text = cp1251::toUtf8(v.str());
      break;
    case engine::varSingle:
    case engine::varDouble:
    case engine::varDate:
      w.real = v.toDouble();
      break;
    case engine::varCurrency:
      // Currency is sent as its raw scaled integer, the same form that fromCurrencyScaled takes
      // back, rather than as a double.
      w.integer = v.rawCurrencyScaled();
      break;
    case engine::varBoolean:
      w.integer = v.rawBool() ? 1 : 0;
      break;
    case engine::varDispatch: {
      engine::Dispatch* d = v.dispatch();
      // A nil object, or a call without ObjectPaths, gives "/".
      w.text = d && objects ? objects->exportObject(engine::DispatchPtr(d)) : std::string("/");
      break;
    }
    // Smallint, integer, shortint, byte, word, longword and int64 all travel in the 64-bit integer
    // field; fromWire checks the range for each code.
    default:
      w.integer = v.toInt64();
      break;
  }
  return w;
}

// The check comes before the narrowing casts in fromWire, so 300 sent as a byte is refused instead
// of wrapping to 44.
std::int64_t checkedInteger(const WireValue& w, std::int64_t low, std::int64_t high) {
  if (w.integer < low || w.integer > high) mismatch("a number outside its type");
  return w.integer;
}

Variant fromWire(const WireValue& w, ObjectPaths* objects, int depth) {
  if (depth > kMaxWireDepth) mismatch("too deep");
  // The varArray bit marks an array; the remaining bits are the element code.
  if (w.type & engine::varArray) {
    const std::uint16_t element = w.type & ~engine::varArray;
    if (!validElementType(element) || w.payload != 'a') mismatch("a bad array");
    if (w.bounds.empty() || w.bounds.size() > kMaxWireDimensions) mismatch("bad dimensions");
    std::vector<engine::ArrayBound> bounds;
    // An empty dimension makes the array empty wherever it stands among the dimensions.
    bool empty = false;
    // A dimension may be empty (high equal to low minus 1) but never smaller: (1,0) is accepted
    // and (1,-1) is refused. Widening to 64 bits keeps low minus 1 from overflowing when low is
    // INT32_MIN.
    for (const auto& [low, high] : w.bounds) {
      if (static_cast<std::int64_t>(high) < static_cast<std::int64_t>(low) - 1)
        mismatch("bad bounds");
      empty = empty || std::int64_t(high) == std::int64_t(low) - 1;
      bounds.push_back({low, high});
    }
    std::uint64_t count = empty ? 0 : 1;
    for (const auto& [low, high] : w.bounds) {
      if (empty) break;
      // Each factor is at most 2^32 and the product stays at most the element count.
      count *= static_cast<std::uint64_t>(std::int64_t(high) - low + 1);
      if (count > w.elements.size()) mismatch("bounds unlike the elements");
    }
    // This catches a product smaller than the element count. For example, bounds (0,1),(0,2) give
    // 2 and then 6, so exactly 6 elements must follow.
    if (count != w.elements.size()) mismatch("bounds unlike the elements");
    Variant array = Variant::createArray(bounds, element == engine::varOleStr
                                                     ? engine::varOleStr
                                                     : static_cast<engine::VarType>(element));
    // The index starts at every lower bound and advances like an odometer with the first dimension
    // fastest: for bounds (0,1),(0,2) the elements land at (0,0),(1,0),(0,1),(1,1),(0,2),(1,2).
    std::vector<int> index(bounds.size());
    for (std::size_t d = 0; d < bounds.size(); ++d) index[d] = bounds[d].low;
    for (const WireValue& e : w.elements) {
      Variant value = fromWire(e, objects, depth + 1);
      // In a typed array each element must carry the array's own code; an OLE string array also
      // takes the engine string kind.
      if (element != engine::varVariant && value.type() != element &&
          !(element == engine::varOleStr && value.isString()))
        mismatch("an element unlike its array");
      array.putElement(index, value);
      for (std::size_t d = 0; d < index.size(); ++d) {
        if (index[d] < bounds[d].high) {
          ++index[d];
          break;
        }
        index[d] = bounds[d].low;
      }
    }
    return array;
  }
  const char letter = payloadOf(w.type);
  if (!letter) mismatch("an unknown type code");
  // The payload letter must be exactly the one payloadOf gives the code.
  if (w.payload != letter) mismatch("a payload unlike its type");
  switch (w.type) {
    case engine::varEmpty:
    case engine::varNull:
      if (!w.text.empty()) mismatch("a payload unlike its type");
      return w.type == engine::varNull ? Variant::null() : Variant();
    case engine::varOleStr:
    case engine::varString:
      return Variant(cp1251::fromUtf8(w.text));
    case engine::varSmallint:
      return Variant::fromSmallint(
          static_cast<std::int16_t>(checkedInteger(w, INT16_MIN, INT16_MAX)));
    case engine::varInteger:
      return Variant(static_cast<std::int32_t>(checkedInteger(w, INT32_MIN, INT32_MAX)));
    case engine::varSingle:
      // Finite values beyond the largest finite float are refused; infinities and NaN pass to the
      // cast unchanged.
      if (std::isfinite(w.real) && std::fabs(w.real) > 3.4028234663852886e38)
        mismatch("a number outside its type");
      return Variant::fromSingle(static_cast<float>(w.real));
    case engine::varDouble:
      return Variant(w.real);
    case engine::varDate:
      return Variant::fromDate(w.real);
    case engine::varCurrency:
      return Variant::fromCurrencyScaled(w.integer);
    case engine::varBoolean:
      // Any nonzero integer reads as true.
      return Variant(w.integer != 0);
    case engine::varShortInt:
      return Variant::fromShortInt(static_cast<std::int8_t>(checkedInteger(w, INT8_MIN, INT8_MAX)));
    case engine::varByte:
      return Variant::fromByte(static_cast<std::uint8_t>(checkedInteger(w, 0, UINT8_MAX)));
    case engine::varWord:
      return Variant::fromWord(static_cast<std::uint16_t>(checkedInteger(w, 0, UINT16_MAX)));
    case engine::varLongWord:
      return Variant::fromLongWord(static_cast<std::uint32_t>(checkedInteger(w, 0, UINT32_MAX)));
    case engine::varInt64:
      return Variant::fromInt64(w.integer);
    case engine::varDispatch: {
      // "/" is nil, and it is accepted even without ObjectPaths.
      if (w.text == "/") return Variant(engine::DispatchPtr());
      engine::DispatchPtr d = objects ? objects->importObject(w.text) : engine::DispatchPtr();
      if (!d) mismatch("an object path not exported here");
      return Variant(std::move(d));
    }
    default:
      mismatch("an unknown type code");
  }
}

}  // namespace

WireValue ToWire(const Variant& value, ObjectPaths* objects) {
  return toWire(value, objects, 0);
}

Variant FromWire(const WireValue& wire, ObjectPaths* objects) {
  return fromWire(wire, objects, 0);
}

}  // namespace kv::app::automation
