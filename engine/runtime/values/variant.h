// The script value: a tagged value of the platform's Variant kinds, with the conversion,
// arithmetic and comparison rules that every operator and helper of the engine uses.
//
// A Variant is 16 bytes: a type code and an 8-byte payload. Numbers, dates and Booleans live
// in the payload; texts, arrays and dispatch interfaces are shared, counted objects that are
// copied when a shared one is written (copy on write). Copies of those kinds cost one count.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/values/refcounted.h"

namespace kv::engine {

// The platform's Variant type codes and flags. ORDER VarType: kVarTypes below.
using VarType = std::uint16_t;
inline constexpr VarType varEmpty = 0;
inline constexpr VarType varNull = 1;
inline constexpr VarType varSmallint = 2;
inline constexpr VarType varInteger = 3;
inline constexpr VarType varSingle = 4;
inline constexpr VarType varDouble = 5;
inline constexpr VarType varCurrency = 6;
inline constexpr VarType varDate = 7;
inline constexpr VarType varOleStr = 8;
inline constexpr VarType varDispatch = 9;
inline constexpr VarType varError = 10;
inline constexpr VarType varBoolean = 11;
inline constexpr VarType varVariant = 12;
inline constexpr VarType varUnknown = 13;
inline constexpr VarType varShortInt = 16;
inline constexpr VarType varByte = 17;
inline constexpr VarType varWord = 18;
inline constexpr VarType varLongWord = 19;
inline constexpr VarType varInt64 = 20;
inline constexpr VarType varStrArg = 72;
inline constexpr VarType varString = 0x100;
inline constexpr VarType varAny = 0x101;
inline constexpr VarType varTypeMask = 0xFFF;
inline constexpr VarType varArray = 0x2000;
inline constexpr VarType varByRef = 0x4000;

// What a value of each type code may do. ORDER VarType: one row per type code, in code order;
// a code without a row (a flag, an unknown code) may do neither.
struct VarTypeTraits {
  VarType type;
  bool serialisable;  // crosses to a peer of the automation bus (IsSerialisable)
  bool arrayElement;  // an array may be made of it (createArray)
};
inline constexpr VarTypeTraits kVarTypes[] = {
    {varEmpty, true, false},   {varNull, true, false},     {varSmallint, true, true},
    {varInteger, true, true},  {varSingle, true, true},    {varDouble, true, true},
    {varCurrency, true, true}, {varDate, true, true},      {varOleStr, true, true},
    {varDispatch, true, true}, {varError, true, true},     {varBoolean, true, true},
    {varVariant, false, true}, {varUnknown, false, false}, {varShortInt, true, true},
    {varByte, true, true},     {varWord, true, true},      {varLongWord, true, true},
    {varInt64, true, true},    {varStrArg, false, false},  {varString, true, false},
    {varAny, false, false},
};
constexpr bool varTypesInCodeOrder() {
  for (std::size_t i = 1; i < std::size(kVarTypes); ++i)
    if (kVarTypes[i - 1].type >= kVarTypes[i].type) return false;
  return true;
}
static_assert(varTypesInCodeOrder(), "kVarTypes: one row per code, in code order");
// The row of a type code, or a row that allows nothing.
constexpr VarTypeTraits varTypeTraits(VarType t) {
  for (const VarTypeTraits& row : kVarTypes)
    if (row.type == t) return row;
  return {t, false, false};
}

// The category of a value for operators and comparisons.
enum class VarCategory : std::uint8_t {
  Null,
  Integer,
  Float,
  Currency,
  String,
  Boolean,
  Date,
  Invalid,  // empty, dispatch, error, unknown and arrays
};

enum class BinOp : std::uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, Shl, Shr, And, Or, Xor };
enum class CmpOp : std::uint8_t { Gt, Lt, Le, Ge, Ne, Eq };

class Dispatch;  // engine/runtime/values/dispatch.h

// One dimension of an array: its low and high bound (high = low - 1 for no elements).
struct ArrayBound {
  int low = 0;
  int high = -1;
};

class Variant {
 public:
  // Constructors of the common kinds; the other kinds have named factories below.
  Variant() noexcept : type_(varEmpty), heap_(false) { u_.i64 = 0; }
  Variant(bool b) noexcept : type_(varBoolean), heap_(false) {  // NOLINT
    static_assert(std::endian::native == std::endian::little);
    u_.i64 = b ? 1 : 0;  // u_.b with the rest zero, in one store (see setIntPayload)
  }
  Variant(std::int32_t i) noexcept : type_(varInteger), heap_(false) {  // NOLINT
    setIntPayload(i);
  }
  Variant(double d) noexcept : type_(varDouble), heap_(false) { u_.d = d; }  // NOLINT
  Variant(std::string_view s);                                               // NOLINT: varString
  Variant(const std::string& s) : Variant(std::string_view(s)) {}            // NOLINT
  Variant(std::string&& s);                                                  // NOLINT
  Variant(const char* s) : Variant(s ? std::string_view(s) : std::string_view()) {}  // NOLINT
  Variant(IntrusivePtr<Dispatch> d);  // NOLINT: varDispatch (a null pointer is a nil interface)

  static Variant null() noexcept {
    Variant v;
    v.type_ = varNull;
    return v;
  }
  static Variant fromSmallint(std::int16_t i) noexcept { return numeric(varSmallint, i); }
  static Variant fromShortInt(std::int8_t i) noexcept { return numeric(varShortInt, i); }
  static Variant fromByte(std::uint8_t i) noexcept { return numeric(varByte, i); }
  static Variant fromWord(std::uint16_t i) noexcept { return numeric(varWord, i); }
  static Variant fromLongWord(std::uint32_t i) noexcept { return numeric(varLongWord, i); }
  static Variant fromInt64(std::int64_t i) noexcept { return numeric(varInt64, i); }
  static Variant fromSingle(float f) noexcept {
    Variant v;
    v.type_ = varSingle;
    v.u_.f = f;
    return v;
  }
  // Currency: a fixed-point number with four decimals, given scaled by 10000.
  static Variant fromCurrencyScaled(std::int64_t scaled) noexcept {
    return numeric(varCurrency, scaled);
  }
  // Rounds to four decimals (ties to even); raises "Invalid variant type conversion" when
  // the value does not fit.
  static Variant fromCurrency(double value);
  static Variant fromDate(double serial) noexcept {
    Variant v(serial);
    v.type_ = varDate;
    return v;
  }
  static Variant fromOleStr(std::string_view s);
  static Variant fromError(std::int32_t code) noexcept { return numeric(varError, code); }

  // A new array with the given dimensions and element type (varVariant, varInteger, ...).
  // Elements start as the element type's zero (empty for varVariant). Raises "Error creating
  // variant array" for no dimensions, more than 64, bad bounds or an unsupported type.
  static Variant createArray(std::span<const ArrayBound> bounds, VarType elementType);
  static Variant createArray(std::initializer_list<ArrayBound> bounds, VarType elementType) {
    return createArray(std::span<const ArrayBound>(bounds.begin(), bounds.size()), elementType);
  }
  // A one-dimensional Variant array 0..n-1 holding the values (the platform's VarArrayOf).
  static Variant arrayOf(std::vector<Variant> values);

  Variant(const Variant& o) noexcept : type_(o.type_), heap_(o.heap_), u_(o.u_) {
    if (heap_ && u_.obj) u_.obj->addRef();
  }
  Variant(Variant&& o) noexcept : type_(o.type_), heap_(o.heap_), u_(o.u_) {
    o.type_ = varEmpty;
    o.heap_ = false;
  }
  // The old payload is released only after the new one is in place: the source may live
  // inside the object released (an element of the array this value held).
  Variant& operator=(const Variant& o) noexcept {
    const VarType t = o.type_;
    const bool h = o.heap_;
    const Payload u = o.u_;
    if (h && u.obj) u.obj->addRef();
    assignRaw(t, h, u);
    return *this;
  }
  Variant& operator=(Variant&& o) noexcept {
    const VarType t = o.type_;
    const bool h = o.heap_;
    const Payload u = o.u_;
    o.type_ = varEmpty;
    o.heap_ = false;
    assignRaw(t, h, u);
    return *this;
  }
  ~Variant() {
    if (heap_ && u_.obj) u_.obj->release();
  }
  void swap(Variant& o) noexcept {
    std::swap(type_, o.type_);
    std::swap(heap_, o.heap_);
    std::swap(u_, o.u_);
  }

  // The platform's type code: the kind, or varArray | element type for an array.
  VarType type() const noexcept { return type_; }
  VarCategory category() const noexcept;
  bool isEmpty() const noexcept { return type_ == varEmpty; }
  bool isNull() const noexcept { return type_ == varNull; }
  bool isArray() const noexcept { return (type_ & varArray) != 0; }
  bool isString() const noexcept { return type_ == varString || type_ == varOleStr; }
  bool isNativeString() const noexcept { return type_ == varString; }
  bool isDispatch() const noexcept { return type_ == varDispatch; }
  bool isBoolean() const noexcept { return type_ == varBoolean; }
  // One of the integer kinds (small integer to int64).
  bool isInteger() const noexcept;
  // Single, double, currency or date.
  bool isFloat() const noexcept;

  // Direct payload access, valid only for the matching kind.
  std::int32_t rawInt() const noexcept { return u_.i32; }
  double rawDouble() const noexcept { return u_.d; }
  bool rawBool() const noexcept { return u_.b; }
  std::int64_t rawCurrencyScaled() const noexcept { return u_.i64; }
  // The text of a string kind; the empty text for any other kind.
  const std::string& str() const noexcept;
  // The interface of a dispatch value, nullptr for any other kind or a nil interface.
  Dispatch* dispatch() const noexcept;

  // Conversions by the engine's rules: a value of the wanted kind as it is; floats round to
  // the nearest integer, ties to even; true counts -1; empty gives 0, '' or false; texts read
  // by the engine's format settings; null and every failure raise "Invalid variant type
  // conversion".
  // The commonest kinds are read inline; the rest go through the full conversion.
  std::int32_t toInt() const { return type_ == varInteger ? u_.i32 : toIntSlow(); }
  std::int64_t toInt64() const;
  double toDouble() const;
  bool toBool() const { return type_ == varBoolean ? u_.b : toBoolSlow(); }
  std::string toString() const;
  double toDate() const;  // day count; texts read as date and/or time
  std::int64_t toCurrencyScaled() const;
  // A value converted to the kind (a simple kind); raises as the conversions above.
  Variant convertTo(VarType type) const;

  // Arrays. Dimensions count from 1. On a value that is no array these raise "Variant is not
  // an array"; an index outside the bounds raises "Variant array index out of bounds".
  int arrayDimCount() const;
  int arrayLowBound(int dim = 1) const;
  int arrayHighBound(int dim = 1) const;
  VarType arrayElementType() const;
  std::size_t arrayElementCount() const;
  Variant getElement(std::span<const int> indices) const;
  Variant getElement(int index) const { return getElement(std::span<const int>(&index, 1)); }
  // Writes one element, converted to the element type; a shared array is copied first.
  void putElement(std::span<const int> indices, const Variant& value);
  void putElement(int index, const Variant& value) {
    putElement(std::span<const int>(&index, 1), value);
  }
  // The elements in storage order (the first index varies fastest); for a Variant array the
  // mutable form copies a shared array first. Raises "Variant is not an array".
  std::span<const Variant> arrayElements() const;
  std::span<Variant> mutableArrayElements();
  // The element of an array of one dimension, read in place: nullptr when this is no such array
  // or the index is outside its bounds (getElement then raises what applies).
  const Variant* findElement(std::int32_t index) const noexcept;
  // putElement on an array of one dimension of its own whose element type is the value's (or
  // Variant), written in place; false, with nothing changed, for anything else.
  bool putElementInPlace(std::int32_t index, const Variant& value) noexcept;
  // The same for an array of as many dimensions as indexes.
  const Variant* findElement(std::span<const std::int32_t> indices) const noexcept;
  bool putElementInPlace(std::span<const std::int32_t> indices, const Variant& value) noexcept;
  // The same by the first indexes, as many as the array has dimensions (the rule of a Variant's
  // element, whose further indexes are not read): nullptr or false when this is no array, it
  // has more dimensions than indexes are given, or an index is outside its bounds.
  const Variant* findLeadingElement(std::span<const std::int32_t> indices) const noexcept;
  bool putLeadingElementInPlace(std::span<const std::int32_t> indices,
                                const Variant& value) noexcept;

  // A native text becomes an OLE text sharing the same characters; other kinds stay.
  void markOleStr() noexcept {
    if (type_ == varString) type_ = varOleStr;
  }

  // Mutable text of a string kind: copies a shared text first. Raises "Invalid variant type
  // conversion" on any other kind.
  std::string& mutableStr();

  // this := this op b in place (op "+", "-" or "*") when the fast path of quickArith takes the
  // two kinds; false, with nothing changed, for every other case (which takes the full rules).
  template <BinOp Op>
  bool quickAssign(const Variant& b) noexcept;
  // this := this op b with the integer shortcut's wrap (WrappedIntegerOp), in place, for two
  // plain integers; false, with nothing changed, for any other kinds.
  template <BinOp Op>
  bool wrappedAssign(const Variant& b) noexcept;
  // this := the Integer i: in place when this holds no counted object (a loop's counter),
  // else as the assignment of Variant(i).
  void setInteger(std::int32_t i) noexcept {
    if (heap_) [[unlikely]] {
      *this = Variant(i);
      return;
    }
    type_ = varInteger;
    setIntPayload(i);
  }

 private:
  // An integer payload with its upper half zero, written as one store: two stores of different
  // widths (the zero, then the integer) make the next whole read of the payload, such as a
  // copy, wait until both have landed; in a loop that is most of a pass.
  void setIntPayload(std::int32_t i) noexcept {
    static_assert(std::endian::native == std::endian::little);
    u_.i64 = static_cast<std::int64_t>(static_cast<std::uint32_t>(i));
  }
  template <class T>
  static Variant numeric(VarType t, T value) noexcept {
    Variant v;
    v.type_ = t;
    if constexpr (sizeof(T) == 8)
      v.u_.i64 = static_cast<std::int64_t>(value);
    else
      v.setIntPayload(static_cast<std::int32_t>(value));
    return v;
  }
  friend struct VariantAccess;
  std::int32_t toIntSlow() const;
  bool toBoolSlow() const;

  union Payload {
    std::int32_t i32;
    std::int64_t i64;
    double d;
    float f;
    bool b;
    RefCounted* obj;
  };
  void assignRaw(VarType t, bool h, Payload u) noexcept {
    RefCounted* old = heap_ ? u_.obj : nullptr;
    type_ = t;
    heap_ = h;
    u_ = u;
    if (old) old->release();
  }

  VarType type_;
  bool heap_;  // payload is a counted object (obj may be nullptr for '' and nil)
  Payload u_;
};

static_assert(sizeof(Variant) == 16, "the script value stays two words");

// The shared object of an array value, in this header so that the element reads and writes of
// a loop are inline (findElement, putElementInPlace).
struct VariantArrayRep final : RefCounted {
  VarType elementType = varVariant;
  std::vector<ArrayBound> bounds;
  std::vector<Variant> items;

  // The place of the indexes in the items (the first index varies fastest), or -1 when their
  // count is not the dimensions' or one is outside its bounds.
  std::ptrdiff_t offsetOf(std::span<const std::int32_t> indices) const noexcept {
    if (indices.size() != bounds.size()) return -1;
    std::int64_t offset = 0;
    std::int64_t stride = 1;
    for (std::size_t d = 0; d < indices.size(); ++d) {
      const ArrayBound& b = bounds[d];
      if (indices[d] < b.low || indices[d] > b.high) return -1;
      offset += (std::int64_t{indices[d]} - b.low) * stride;
      stride *= std::int64_t{b.high} - b.low + 1;
    }
    return static_cast<std::ptrdiff_t>(offset);
  }
  // The element is written as it is: the array is not shared and the value of its type.
  bool takesInPlace(const Variant& value) const noexcept {
    return refCount() == 1 && (elementType == value.type() || elementType == varVariant);
  }
};

inline const Variant* Variant::findElement(std::int32_t index) const noexcept {
  if (!isArray()) return nullptr;
  const auto* a = static_cast<const VariantArrayRep*>(u_.obj);
  if (a->bounds.size() != 1) return nullptr;
  const ArrayBound& b = a->bounds.front();
  if (index < b.low || index > b.high) return nullptr;
  return &a->items[static_cast<std::size_t>(std::int64_t{index} - b.low)];
}

inline bool Variant::putElementInPlace(std::int32_t index, const Variant& value) noexcept {
  if (!isArray()) return false;
  auto* a = static_cast<VariantArrayRep*>(u_.obj);
  if (a->bounds.size() != 1 || !a->takesInPlace(value)) return false;
  const ArrayBound& b = a->bounds.front();
  if (index < b.low || index > b.high) return false;
  a->items[static_cast<std::size_t>(std::int64_t{index} - b.low)] = value;
  return true;
}

inline const Variant* Variant::findElement(std::span<const std::int32_t> indices) const noexcept {
  if (!isArray()) return nullptr;
  const auto* a = static_cast<const VariantArrayRep*>(u_.obj);
  const std::ptrdiff_t offset = a->offsetOf(indices);
  return offset < 0 ? nullptr : &a->items[static_cast<std::size_t>(offset)];
}

inline bool Variant::putElementInPlace(std::span<const std::int32_t> indices,
                                       const Variant& value) noexcept {
  if (!isArray()) return false;
  auto* a = static_cast<VariantArrayRep*>(u_.obj);
  if (!a->takesInPlace(value)) return false;
  const std::ptrdiff_t offset = a->offsetOf(indices);
  if (offset < 0) return false;
  a->items[static_cast<std::size_t>(offset)] = value;
  return true;
}

inline const Variant* Variant::findLeadingElement(
    std::span<const std::int32_t> indices) const noexcept {
  if (!isArray()) return nullptr;
  const auto* a = static_cast<const VariantArrayRep*>(u_.obj);
  const std::size_t dims = a->bounds.size();
  if (dims == 0 || dims > indices.size()) return nullptr;
  const std::ptrdiff_t offset = a->offsetOf(indices.first(dims));
  return offset < 0 ? nullptr : &a->items[static_cast<std::size_t>(offset)];
}

inline bool Variant::putLeadingElementInPlace(std::span<const std::int32_t> indices,
                                              const Variant& value) noexcept {
  if (!isArray()) return false;
  auto* a = static_cast<VariantArrayRep*>(u_.obj);
  const std::size_t dims = a->bounds.size();
  if (dims == 0 || dims > indices.size() || !a->takesInPlace(value)) return false;
  const std::ptrdiff_t offset = a->offsetOf(indices.first(dims));
  if (offset < 0) return false;
  a->items[static_cast<std::size_t>(offset)] = value;
  return true;
}

// Operators of the engine (see the category rules in variant.cpp).
Variant binaryOp(BinOp op, const Variant& a, const Variant& b);
// target := target op b, joining texts in place when target holds a text of its own (the
// compound assignment of a loop that builds a text).
void binaryOpAssign(BinOp op, Variant& target, const Variant& b);
// text := text + more as "+" joins two texts: "Out of memory" past the longest text.
void appendText(std::string& text, std::string_view more);
Variant negate(const Variant& a);
Variant logicalNot(const Variant& a);
// -1, 0 or 1; null equals null and is less than any other value.
int compare(const Variant& a, const Variant& b);
bool compareOpSlow(CmpOp op, const Variant& a, const Variant& b);
template <class T>
[[gnu::always_inline]] inline bool compareNumbers(CmpOp op, T x, T y) {
  switch (op) {
    case CmpOp::Gt:
      return x > y;
    case CmpOp::Lt:
      return x < y;
    case CmpOp::Le:
      return x <= y;
    case CmpOp::Ge:
      return x >= y;
    case CmpOp::Ne:
      return x != y;
    case CmpOp::Eq:
      break;
  }
  return x == y;
}
inline bool compareOp(CmpOp op, const Variant& a, const Variant& b) {
  // Two plain integers, the common case of loops and tests, inline; a double with a double or
  // a plain integer compares as two doubles, as the float rule does (a NaN takes the rule,
  // which raises).
  const VarType ta = a.type(), tb = b.type();
  if (ta == varInteger && tb == varInteger) return compareNumbers(op, a.rawInt(), b.rawInt());
  if ((ta == varDouble || ta == varInteger) && (tb == varDouble || tb == varInteger)) {
    const double x = ta == varDouble ? a.rawDouble() : a.rawInt();
    const double y = tb == varDouble ? b.rawDouble() : b.rawInt();
    if (!std::isnan(x) && !std::isnan(y)) return compareNumbers(op, x, y);
  }
  return compareOpSlow(op, a, b);
}

// The result of quickArith: an integer or a double.
struct QuickResult {
  bool isInteger;
  std::int32_t i;
  double d;
};

// The one fast path of "+", "-" and "*", taken by the operators below, by quickAssign and so by
// every expression node and compound assignment: two plain integers whose result fits in 32
// bits, or a double with a double or a plain integer whose result is finite. Anything else
// gives false and takes the full rules of binaryOp, which recompute an integer overflow as a
// float and raise the errors. Always inlined: it is the inner step of loops and counters.
template <BinOp Op>
[[gnu::always_inline]] inline bool quickArith(const Variant& a, const Variant& b,
                                              QuickResult& out) noexcept {
  static_assert(Op == BinOp::Add || Op == BinOp::Sub || Op == BinOp::Mul);
  const VarType ta = a.type(), tb = b.type();
  if (ta == varInteger && tb == varInteger) {
    const bool overflow = Op == BinOp::Add ? __builtin_add_overflow(a.rawInt(), b.rawInt(), &out.i)
                          : Op == BinOp::Sub
                              ? __builtin_sub_overflow(a.rawInt(), b.rawInt(), &out.i)
                              : __builtin_mul_overflow(a.rawInt(), b.rawInt(), &out.i);
    out.isInteger = true;
    return !overflow;
  }
  if ((ta != varDouble && ta != varInteger) || (tb != varDouble && tb != varInteger)) return false;
  const double x = ta == varDouble ? a.rawDouble() : a.rawInt();
  const double y = tb == varDouble ? b.rawDouble() : b.rawInt();
  out.d = Op == BinOp::Add ? x + y : Op == BinOp::Sub ? x - y : x * y;
  out.isInteger = false;
  return std::isfinite(out.d);
}

// a op b by the rules, the fast path first.
template <BinOp Op>
inline Variant arithmeticOp(const Variant& a, const Variant& b) {
  QuickResult r;
  if (quickArith<Op>(a, b, r)) return r.isInteger ? Variant(r.i) : Variant(r.d);
  return binaryOp(Op, a, b);
}

// The integer shortcut of "+", "-" and "*" (also of the compound assignments whose two
// operands are declared Integer): 32 bits that wrap around, as compiled code computes them;
// scripts build hashes and checksums on it. Done on unsigned values, where wrapping is defined.
template <BinOp Op>
inline std::int32_t WrappedIntegerOp(std::int32_t a, std::int32_t b) noexcept {
  static_assert(Op == BinOp::Add || Op == BinOp::Sub || Op == BinOp::Mul);
  const auto x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
  const std::uint32_t r = Op == BinOp::Add ? x + y : Op == BinOp::Sub ? x - y : x * y;
  return static_cast<std::int32_t>(r);
}

template <BinOp Op>
[[gnu::always_inline]] inline bool Variant::quickAssign(const Variant& b) noexcept {
  QuickResult r;
  if (!quickArith<Op>(*this, b, r)) return false;
  // Taken only for a plain integer or double: the payload is replaced as it stands.
  if (r.isInteger) {
    setIntPayload(r.i);
  } else {
    type_ = varDouble;
    u_.d = r.d;
  }
  return true;
}

template <BinOp Op>
[[gnu::always_inline]] inline bool Variant::wrappedAssign(const Variant& b) noexcept {
  if (type_ != varInteger || b.type_ != varInteger) return false;
  setIntPayload(WrappedIntegerOp<Op>(u_.i32, b.u_.i32));
  return true;
}

inline Variant operator+(const Variant& a, const Variant& b) {
  return arithmeticOp<BinOp::Add>(a, b);
}
inline Variant operator-(const Variant& a, const Variant& b) {
  return arithmeticOp<BinOp::Sub>(a, b);
}
inline Variant operator*(const Variant& a, const Variant& b) {
  return arithmeticOp<BinOp::Mul>(a, b);
}
// "/" of two plain numbers (integers or doubles) whose quotient is finite, inline, as the float
// rule gives it; anything else, a zero divisor among them, takes the rules.
inline Variant divideOp(const Variant& a, const Variant& b) {
  const VarType ta = a.type(), tb = b.type();
  if ((ta == varDouble || ta == varInteger) && (tb == varDouble || tb == varInteger)) {
    const double x = ta == varDouble ? a.rawDouble() : a.rawInt();
    const double y = tb == varDouble ? b.rawDouble() : b.rawInt();
    if (y != 0) {
      const double r = x / y;
      if (std::isfinite(r)) return Variant(r);
    }
  }
  return binaryOp(BinOp::Div, a, b);
}
inline Variant operator/(const Variant& a, const Variant& b) {
  return divideOp(a, b);
}
inline Variant operator-(const Variant& a) {
  return negate(a);
}
inline bool operator==(const Variant& a, const Variant& b) {
  return compareOp(CmpOp::Eq, a, b);
}

// Any value as text, the null value as the empty text (the platform's VarToStr).
std::string varToStr(const Variant& v);

// Round to the nearest integer, ties to even, as every float-to-integer conversion does.
double roundHalfEven(double x) noexcept;

}  // namespace kv::engine
