/*
 * Implements the script value: construction, kind queries, conversions between kinds, variant
 * arrays, and the binary, comparison and unary operators. Texts and arrays live in
 * reference-counted reps that copies of a value share. mutableStr and ownArray copy a shared rep
 * before any write, so other holders keep their contents. Conversions dispatch on category():
 * integers read through integerPayload, floats round half to even, currency is an int64 scaled by
 * 10000, and texts are parsed. binaryOp picks a rule from kCombine by the categories of both
 * operands, and each rule hands operators it does not handle to the float or integer rule.
 */
#include "engine/runtime/values/variant.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/datetext.h"
#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/integer_division.h"
#include "engine/runtime/values/numtext.h"
#include "platform/cp1251.h"

namespace kv::engine {

// Overflow raises the integer-overflow message; anything else raises division by zero.
void RaiseIntegerDivision(bool overflow) {
  raise(overflow ? msg::kIntOverflow : msg::kDivByZero);
}

namespace {

// The constructors make one only for non-empty text, so an empty text is a null rep; mutableStr
// may still create an empty one to write into.
struct StringRep final : RefCounted {
  explicit StringRep(std::string t) : text(std::move(t)) {}
  std::string text;
};

using ArrayRep = VariantArrayRep;

// Returned by str() for non-texts and null reps, so str() can hand out a reference without
// allocating.
const std::string kEmptyText;

[[noreturn]] void castError() {
  raise(msg::kInvalidVarCast);
}
[[noreturn]] void opError() {
  raise(msg::kInvalidVarOp);
}

// Currency 1.5 is stored as 15000 and 0.0001 as 1.
constexpr std::int64_t kCurrencyScale = 10000;

bool fitsInt32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

// Integer kinds whose values need 64 bits.
bool isWideInteger(VarType t) {
  // varLongWord counts as wide because its top value, 4294967295, does not fit the int32 that
  // narrow arithmetic produces.
  return t == varInt64 || t == varLongWord;
}

std::int64_t doubleToInt64(double d) {
  // NaN and infinities raise invalid cast; finite values round ties to even first, so 2.5 gives 2
  // and 3.5 gives 4.
  if (!std::isfinite(d)) castError();
  const double r = roundHalfEven(d);
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) castError();
  return static_cast<std::int64_t>(r);
}

// Currency scaled by 10000, rounded ties to even, as a 128-bit division does it.
std::int64_t roundedDiv(__int128 num, __int128 den) {
  // A positive divisor makes the remainder's sign follow num, which the tie test relies on.
  if (den < 0) num = -num, den = -den;
  __int128 q = num / den;
  __int128 r = num % den;
  if (r < 0) r = -r;
  const __int128 twice = 2 * r;
  // 35000/10000 gives q 3 and remainder 5000, an exact tie with odd q, so q becomes 4. -35000
  // gives q -3 and remainder 5000 after the sign flip, so q becomes -4. 25000 stays 2.
  if (twice > den || (twice == den && (q & 1) != 0)) q += (num < 0) ? -1 : 1;
  // Only a 128-bit numerator can leave the int64 range, e.g. a product of two large currencies;
  // that raises overflow.
  if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
    raise(msg::kOverflow);
  return static_cast<std::int64_t>(q);
}

// Declared early because its body needs VariantAccess, which is defined below.
ArrayRep* arrayRep(const Variant& v);

}  // namespace

// Gives the implementation access to the payload without widening the public interface.
struct VariantAccess {
  // A non-heap value gives null, so an integer payload is never read as a pointer.
  static RefCounted* obj(const Variant& v) { return v.heap_ ? v.u_.obj : nullptr; }
  static float single(const Variant& v) { return v.u_.f; }
  static std::int64_t i64(const Variant& v) { return v.u_.i64; }
  // The value takes a reference of its own; a caller's IntrusivePtr to a fresh rep releases its
  // reference when it goes out of scope, leaving the value as the only holder.
  static Variant fromObj(VarType t, RefCounted* o) {
    Variant v;
    v.type_ = t;
    v.heap_ = true;
    v.u_.obj = o;
    if (o) o->addRef();
    return v;
  }
};

namespace {

ArrayRep* arrayRep(const Variant& v) {
  if (!v.isArray()) raise(msg::kVarNotArray);
  return static_cast<ArrayRep*>(VariantAccess::obj(v));
}

// The integer value of any integer kind, without conversion.
std::int64_t integerPayload(const Variant& v) {
  // Recasts the stored int to each kind's width and sign, so varByte, varWord and varLongWord
  // never read negative, while varShortInt and varSmallint keep their sign. Only varInt64 reads
  // the 64-bit payload.
  switch (v.type()) {
    case varSmallint:
      return static_cast<std::int16_t>(v.rawInt());
    case varShortInt:
      return static_cast<std::int8_t>(v.rawInt());
    case varByte:
      return static_cast<std::uint8_t>(v.rawInt());
    case varWord:
      return static_cast<std::uint16_t>(v.rawInt());
    case varLongWord:
      return static_cast<std::uint32_t>(v.rawInt());
    case varInt64:
      return VariantAccess::i64(v);
    default:
      return v.rawInt();
  }
}

}  // namespace

// ---- construction ---------------------------------------------------------------------

Variant::Variant(std::string_view s) : type_(varString), heap_(true) {
  // Empty text keeps a null rep, which str() reads as kEmptyText.
  u_.obj = nullptr;
  if (!s.empty()) {
    u_.obj = new StringRep(std::string(s));
    u_.obj->addRef();
  }
}

Variant::Variant(std::string&& s) : type_(varString), heap_(true) {
  u_.obj = nullptr;
  if (!s.empty()) {
    u_.obj = new StringRep(std::move(s));
    u_.obj->addRef();
  }
}

// Adds a reference of its own; d's reference goes when d is destroyed at the end of the call.
Variant::Variant(IntrusivePtr<Dispatch> d) : type_(varDispatch), heap_(true) {
  u_.obj = d.get();
  if (u_.obj) u_.obj->addRef();
}

// Same storage as a native text with only the tag changed, so str() reads both kinds alike.
Variant Variant::fromOleStr(std::string_view s) {
  Variant v(s);
  v.type_ = varOleStr;
  return v;
}

Variant Variant::fromCurrency(double value) {
  // 922337203685477.5807 is the int64 maximum divided by 10000, so larger magnitudes cannot be
  // scaled.
  if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.5807) castError();
  // Scale through long double so that values such as 1.15 keep their four decimals.
  const long double scaled = static_cast<long double>(value) * kCurrencyScale;
  long double r = std::floor(scaled);
  const long double diff = scaled - r;
  // Ties go to even on the scaled value: a scaled 2.5 stays 2 and 3.5 becomes 4.
  if (diff > 0.5L || (diff == 0.5L && std::fmod(r, 2.0L) != 0)) r += 1;
  // Rounding can still carry a value just under the first limit past the int64 range, so the range
  // is checked again.
  if (r >= 9223372036854775807.0L || r <= -9223372036854775808.0L) castError();
  return fromCurrencyScaled(static_cast<std::int64_t>(r));
}

namespace {

// The element value a new array starts with: Empty for variants, a null dispatch, False, error 0.
// Every other kind takes integer 0 converted to the element type.
Variant zeroOf(VarType t) {
  switch (t) {
    case varVariant:
      return Variant();
    case varOleStr:
      return Variant::fromOleStr("");
    case varDispatch:
      return Variant(IntrusivePtr<Dispatch>());
    case varBoolean:
      return Variant(false);
    case varError:
      return Variant::fromError(0);
    default:
      return Variant(0).convertTo(t);
  }
}

// The largest element count an array may have: its elements stay within the cap of every
// value a script sizes; more is refused rather than exhausting memory.
constexpr std::size_t kMaxArrayElements = kMaxScriptValueBytes / sizeof(Variant);

}  // namespace

Variant Variant::createArray(std::span<const ArrayBound> bounds, VarType elementType) {
  // At most 64 dimensions, and the element type must be one that varTypeTraits marks as an array
  // element.
  if (bounds.empty() || bounds.size() > 64 || !varTypeTraits(elementType).arrayElement)
    raise(msg::kVarArrayCreate);
  // An empty dimension empties the array whatever the others span, in any order.
  bool empty = false;
  for (const ArrayBound& b : bounds) {
    // Computed in 64 bits, so low INT_MIN with high INT_MAX gives 2^32 instead of wrapping.
    const std::int64_t n = std::int64_t{b.high} - b.low + 1;
    if (n < 0) raise(msg::kVarArrayCreate);
    empty = empty || n == 0;
  }
  std::size_t count = empty ? 0 : 1;
  for (const ArrayBound& b : bounds) {
    if (empty) break;
    const auto n = static_cast<std::size_t>(std::int64_t{b.high} - b.low + 1);
    // Tested before the multiply so count never wraps: bounds 0..9 and 1..3 give 10 × 3 = 30
    // elements if 30 stays within the cap.
    if (count > kMaxArrayElements / n) raise(msg::kVarArrayCreate);
    count *= n;
  }
  if (count > kMaxArrayElements) raise(msg::kVarArrayCreate);
  auto rep = makeIntrusive<ArrayRep>();
  rep->elementType = elementType;
  rep->bounds.assign(bounds.begin(), bounds.end());
  rep->items.assign(count, zeroOf(elementType));
  // The tag combines varArray with the element type.
  return VariantAccess::fromObj(varArray | elementType, rep.get());
}

Variant Variant::arrayOf(std::vector<Variant> values) {
  auto rep = makeIntrusive<ArrayRep>();
  rep->elementType = varVariant;
  // An empty vector gives the bounds 0..-1, an array with no elements.
  rep->bounds.push_back({0, static_cast<int>(values.size()) - 1});
  rep->items = std::move(values);
  return VariantAccess::fromObj(varArray | varVariant, rep.get());
}

// ---- kinds -----------------------------------------------------------------------------

VarCategory Variant::category() const noexcept {
  // varEmpty, varDispatch, varError and arrays all fall into Invalid; the conversions then treat
  // varEmpty in their default branches.
  switch (type_) {
    case varNull:
      return VarCategory::Null;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return VarCategory::Integer;
    case varSingle:
    case varDouble:
      return VarCategory::Float;
    case varCurrency:
      return VarCategory::Currency;
    case varDate:
      return VarCategory::Date;
    case varString:
    case varOleStr:
      return VarCategory::String;
    case varBoolean:
      return VarCategory::Boolean;
    default:
      return VarCategory::Invalid;
  }
}

bool Variant::isInteger() const noexcept {
  return category() == VarCategory::Integer;
}

bool Variant::isFloat() const noexcept {
  // Unlike category(), currency and date count as floating here.
  return type_ == varSingle || type_ == varDouble || type_ == varCurrency || type_ == varDate;
}

const std::string& Variant::str() const noexcept {
  if (isString() && u_.obj) return static_cast<StringRep*>(u_.obj)->text;
  return kEmptyText;
}

Dispatch* Variant::dispatch() const noexcept {
  if (type_ == varDispatch && u_.obj) return static_cast<Dispatch*>(u_.obj);
  return nullptr;
}

std::string& Variant::mutableStr() {
  // A non-text raises invalid cast. A null rep gets a fresh empty one, and a rep shared with other
  // values is copied first so they keep their text.
  if (!isString()) castError();
  if (!u_.obj) {
    u_.obj = new StringRep(std::string());
    u_.obj->addRef();
  } else if (u_.obj->refCount() > 1) {
    RefCounted* copy = new StringRep(static_cast<StringRep*>(u_.obj)->text);
    copy->addRef();
    u_.obj->release();
    u_.obj = copy;
  }
  return static_cast<StringRep*>(u_.obj)->text;
}

// ---- conversions -----------------------------------------------------------------------

std::int64_t Variant::toInt64() const {
  switch (category()) {
    case VarCategory::Integer:
      return integerPayload(*this);
    case VarCategory::Boolean:
      // True converts to -1, as the platform's booleans do.
      return u_.b ? -1 : 0;
    case VarCategory::Float:
    case VarCategory::Date:
      return doubleToInt64(type_ == varSingle ? u_.f : u_.d);
    case VarCategory::Currency:
      // Currency rounds ties to even: 2.5 (25000) gives 2.
      return roundedDiv(u_.i64, kCurrencyScale);
    case VarCategory::String: {
      // Integer text, with '$' or '0x' hex, is tried first. Then number text, which may have
      // thousand separators, is rounded half to even: "1,234.5" gives 1234.
      if (auto i = tryStrToInt64(str())) return *i;
      if (auto d = readNumberText(str())) return doubleToInt64(*d);
      castError();
    }
    default:
      if (type_ == varEmpty) return 0;
      castError();
  }
}

std::int32_t Variant::toIntSlow() const {
  // varInteger skips the 64-bit path; every other kind must land in the int32 range or raise.
  if (type_ == varInteger) return u_.i32;
  const std::int64_t v = toInt64();
  if (!fitsInt32(v)) castError();
  return static_cast<std::int32_t>(v);
}

double Variant::toDouble() const {
  switch (category()) {
    case VarCategory::Integer:
      return static_cast<double>(integerPayload(*this));
    case VarCategory::Boolean:
      return u_.b ? -1.0 : 0.0;
    case VarCategory::Float:
    case VarCategory::Date:
      return type_ == varSingle ? u_.f : u_.d;
    case VarCategory::Currency:
      // The division is done in long double before narrowing to double.
      return static_cast<double>(static_cast<long double>(u_.i64) / kCurrencyScale);
    case VarCategory::String:
      if (auto d = readNumberText(str())) return *d;
      castError();
    default:
      if (type_ == varEmpty) return 0.0;
      castError();
  }
}

bool Variant::toBoolSlow() const {
  switch (category()) {
    case VarCategory::Boolean:
      return u_.b;
    case VarCategory::Integer:
      return integerPayload(*this) != 0;
    case VarCategory::Float:
    case VarCategory::Date:
      return (type_ == varSingle ? u_.f : u_.d) != 0;
    case VarCategory::Currency:
      return u_.i64 != 0;
    case VarCategory::String: {
      const std::string& s = str();
      // "True" and "False" match ASCII case-blind; any other text must read as a number, and a
      // nonzero number is true.
      if (cp1251::sameTextAscii(s, "True")) return true;
      if (cp1251::sameTextAscii(s, "False")) return false;
      if (auto d = readNumberText(s)) return *d != 0;
      castError();
    }
    default:
      if (type_ == varEmpty) return false;
      castError();
  }
}

std::string Variant::toString() const {
  switch (type_) {
    case varEmpty:
      return {};
    case varString:
    case varOleStr:
      return str();
    case varBoolean:
      return u_.b ? "True" : "False";
    case varSingle:
      // A single prints with 7 significant digits, a double with 15 through floatToStr. Null and
      // non-integer kinds raise here; varToStr handles Null.
      return floatToStrF(u_.f, FloatFormat::General, 7, 0);
    case varDouble:
      return floatToStr(u_.d);
    case varCurrency:
      return currToStr(u_.i64);
    case varDate:
      return dateTimeToStr(u_.d);
    default:
      if (category() == VarCategory::Integer) return intToStr(integerPayload(*this));
      castError();
  }
}

double Variant::toDate() const {
  if (isString()) {
    // Text is read as a date or time first and only then as a plain day count.
    if (auto d = tryStrToDateTime(str())) return *d;
    if (auto d = readNumberText(str())) return *d;
    castError();
  }
  return toDouble();
}

std::int64_t Variant::toCurrencyScaled() const {
  switch (category()) {
    case VarCategory::Currency:
      return u_.i64;
    case VarCategory::Integer: {
      const std::int64_t i = integerPayload(*this);
      // The bound is int64 max / 10000, about 922337203685477; larger integers raise before the
      // multiply could overflow.
      if (i > std::numeric_limits<std::int64_t>::max() / kCurrencyScale ||
          i < std::numeric_limits<std::int64_t>::min() / kCurrencyScale)
        castError();
      return i * kCurrencyScale;
    }
    default:
      // Other kinds go through a double and fromCurrency's rounding, ties to even on the fourth
      // decimal.
      return fromCurrency(toDouble()).u_.i64;
  }
}

Variant Variant::convertTo(VarType t) const {
  // The same type, or varVariant, gives a copy sharing any rep.
  if (t == type_ || t == varVariant) return *this;
  auto ranged = [&](std::int64_t lo, std::int64_t hi) {
    const std::int64_t v = toInt64();
    // Range checks follow the 64-bit value: 300 to varByte raises invalid cast, as does -1 to
    // varWord.
    if (v < lo || v > hi) castError();
    return v;
  };
  switch (t) {
    case varEmpty:
      return Variant();
    case varNull:
      return Variant::null();
    case varSmallint:
      return fromSmallint(static_cast<std::int16_t>(ranged(-32768, 32767)));
    case varInteger:
      return Variant(toInt());
    case varShortInt:
      return fromShortInt(static_cast<std::int8_t>(ranged(-128, 127)));
    case varByte:
      return fromByte(static_cast<std::uint8_t>(ranged(0, 255)));
    case varWord:
      return fromWord(static_cast<std::uint16_t>(ranged(0, 65535)));
    case varLongWord:
      return fromLongWord(static_cast<std::uint32_t>(ranged(0, 4294967295LL)));
    case varInt64:
      return fromInt64(toInt64());
    case varSingle: {
      const double d = toDouble();
      if (std::fabs(d) > std::numeric_limits<float>::max()) castError();
      return fromSingle(static_cast<float>(d));
    }
    case varDouble:
      return Variant(toDouble());
    case varCurrency:
      return fromCurrencyScaled(toCurrencyScaled());
    case varDate:
      return fromDate(toDate());
    case varString:
      return Variant(toString());
    case varOleStr:
      return fromOleStr(toString());
    case varBoolean:
      return Variant(toBool());
    case varDispatch:
      // Only Empty converts to a dispatch, giving a null one.
      if (type_ == varEmpty) return Variant(IntrusivePtr<Dispatch>());
      castError();
    default:
      castError();
  }
}

// ---- arrays ----------------------------------------------------------------------------

int Variant::arrayDimCount() const {
  return static_cast<int>(arrayRep(*this)->bounds.size());
}

int Variant::arrayLowBound(int dim) const {
  const ArrayRep* a = arrayRep(*this);
  if (dim < 1 || dim > static_cast<int>(a->bounds.size())) raise(msg::kVarArrayBounds);
  return a->bounds[dim - 1].low;
}

int Variant::arrayHighBound(int dim) const {
  const ArrayRep* a = arrayRep(*this);
  if (dim < 1 || dim > static_cast<int>(a->bounds.size())) raise(msg::kVarArrayBounds);
  return a->bounds[dim - 1].high;
}

VarType Variant::arrayElementType() const {
  return arrayRep(*this)->elementType;
}

std::size_t Variant::arrayElementCount() const {
  return arrayRep(*this)->items.size();
}

namespace {

std::size_t elementOffset(const ArrayRep& a, std::span<const int> indices) {
  // The count of indices must match the count of dimensions.
  if (indices.size() != a.bounds.size()) raise(msg::kVarArrayBounds);
  if (indices.size() == 1) {
    const ArrayBound& b = a.bounds[0];
    if (indices[0] < b.low || indices[0] > b.high) raise(msg::kVarArrayBounds);
    return static_cast<std::size_t>(std::int64_t{indices[0]} - b.low);
  }
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (std::size_t d = 0; d < indices.size(); ++d) {
    const ArrayBound& b = a.bounds[d];
    if (indices[d] < b.low || indices[d] > b.high) raise(msg::kVarArrayBounds);
    // The first dimension varies fastest. With bounds 0..9 and 1..3, indices (2, 3) give 2 + (3 -
    // 1) × 10 = 22.
    offset += static_cast<std::size_t>(std::int64_t{indices[d]} - b.low) * stride;
    stride *= static_cast<std::size_t>(std::int64_t{b.high} - b.low + 1);
  }
  return offset;
}

// Makes the array of v its own, copying a shared one.
ArrayRep* ownArray(Variant& v) {
  ArrayRep* a = arrayRep(v);
  // A rep shared with another value is copied and v rebound to the copy, so writes never show
  // through other copies.
  if (a->refCount() > 1) {
    auto copy = makeIntrusive<ArrayRep>();
    copy->elementType = a->elementType;
    copy->bounds = a->bounds;
    copy->items = a->items;
    v = VariantAccess::fromObj(v.type(), copy.get());
    a = copy.get();
  }
  return a;
}

}  // namespace

Variant Variant::getElement(std::span<const int> indices) const {
  const ArrayRep* a = arrayRep(*this);
  return a->items[elementOffset(*a, indices)];
}

void Variant::putElement(std::span<const int> indices, const Variant& value) {
  // The index is checked and the value converted before ownArray, so a bad index or a failed
  // conversion raises without copying a shared array.
  const std::size_t offset = elementOffset(*arrayRep(*this), indices);
  const VarType et = arrayRep(*this)->elementType;
  Variant converted = value.convertTo(et);
  ArrayRep* a = ownArray(*this);
  a->items[offset] = std::move(converted);
}

std::span<const Variant> Variant::arrayElements() const {
  return arrayRep(*this)->items;
}

std::span<Variant> Variant::mutableArrayElements() {
  // Unshares the array first, so writes through the span reach this value only.
  return ownArray(*this)->items;
}

// ---- operators -------------------------------------------------------------------------

namespace {

using C = VarCategory;

// Category of a binary operation: rows the left value, columns the right value, in the order
// Null, Integer, Float, Currency, String, Boolean, Date, Invalid.
constexpr C kCombine[8][8] = {
    /* Null     */ {C::Null, C::Null, C::Null, C::Null, C::Null, C::Null, C::Null, C::Invalid},
    /* Integer  */
    {C::Null, C::Integer, C::Float, C::Currency, C::Float, C::Integer, C::Date, C::Invalid},
    /* Float    */
    {C::Null, C::Float, C::Float, C::Currency, C::Float, C::Float, C::Date, C::Invalid},
    /* Currency */
    {C::Null, C::Currency, C::Currency, C::Currency, C::Currency, C::Currency, C::Date, C::Invalid},
    /* String   */
    {C::Null, C::Float, C::Float, C::Currency, C::String, C::Boolean, C::Date, C::Invalid},
    /* Boolean  */
    {C::Null, C::Integer, C::Float, C::Currency, C::Boolean, C::Boolean, C::Date, C::Invalid},
    /* Date     */ {C::Null, C::Date, C::Date, C::Date, C::Date, C::Date, C::Date, C::Invalid},
    /* Invalid  */
    {C::Invalid, C::Invalid, C::Invalid, C::Invalid, C::Invalid, C::Invalid, C::Invalid,
     C::Invalid},
};

C combine(const Variant& a, const Variant& b) {
  // Indexes kCombine by category, relying on VarCategory numbering Null to Invalid as 0 to 7, the
  // table's order.
  return kCombine[static_cast<int>(a.category())][static_cast<int>(b.category())];
}

// A floating result, checked as the floating-point unit with its exceptions enabled would.
double checkedFloat(double r) {
  // NaN raises invalid operation and infinity raises overflow, so no script value ever holds
  // either from arithmetic.
  if (std::isnan(r)) raise(msg::kInvalidOp);
  if (std::isinf(r)) raise(msg::kOverflow);
  return r;
}

double floatArith(BinOp op, double x, double y) {
  switch (op) {
    case BinOp::Add:
      return checkedFloat(x + y);
    case BinOp::Sub:
      return checkedFloat(x - y);
    case BinOp::Mul:
      return checkedFloat(x * y);
    default:  // Div
      // 0/0 and NaN/0 raise invalid operation; any other x/0 raises division by zero.
      if (y == 0) raise(x == 0 || std::isnan(x) ? msg::kInvalidOp : msg::kZeroDivide);
      return checkedFloat(x / y);
  }
}

Variant floatRule(BinOp op, const Variant& a, const Variant& b);

Variant integerRule(BinOp op, const Variant& a, const Variant& b) {
  // "/" always goes to the float rule: 7/2 gives 3.5.
  if (op == BinOp::Div) return floatRule(op, a, b);
  // Narrow operands still compute in 64 bits, so an int32 overflow shows up in the fit test below.
  const bool wide = isWideInteger(a.type()) || isWideInteger(b.type());
  const std::int64_t x = wide ? a.toInt64() : a.toInt();
  const std::int64_t y = wide ? b.toInt64() : b.toInt();
  auto result = [wide](std::int64_t r) {
    return wide ? Variant::fromInt64(r) : Variant(static_cast<std::int32_t>(r));
  };
  std::int64_t r = 0;
  switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul: {
      bool overflow = op == BinOp::Add   ? __builtin_add_overflow(x, y, &r)
                      : op == BinOp::Sub ? __builtin_sub_overflow(x, y, &r)
                                         : __builtin_mul_overflow(x, y, &r);
      if (!wide) overflow = overflow || !fitsInt32(r);
      // Overflow falls back to a double instead of raising: MaxInt + 1 gives 2147483648.0.
      if (overflow) return Variant(floatArith(op, static_cast<double>(x), static_cast<double>(y)));
      return result(r);
    }
    case BinOp::IntDiv:
      if (wide) return Variant::fromInt64(IntegerDivision<BinOp::IntDiv>(x, y));
      return Variant(IntegerDivision<BinOp::IntDiv>(static_cast<std::int32_t>(x),
                                                    static_cast<std::int32_t>(y)));
    case BinOp::Mod:
      if (wide) return Variant::fromInt64(IntegerDivision<BinOp::Mod>(x, y));
      return Variant(
          IntegerDivision<BinOp::Mod>(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
    case BinOp::Shl:
    case BinOp::Shr: {
      if (wide) {
        const auto ux = static_cast<std::uint64_t>(x);
        // The shift count is masked: shl 65 on int64 shifts by 1. Shr is logical, so the sign bit
        // is not copied.
        const unsigned n = static_cast<unsigned>(y) & 63u;
        return Variant::fromInt64(static_cast<std::int64_t>(op == BinOp::Shl ? ux << n : ux >> n));
      }
      const auto ux = static_cast<std::uint32_t>(x);
      // The 32-bit shift count is masked to 0..31: 1 shl 33 gives 2.
      const unsigned n = static_cast<unsigned>(y) & 31u;
      return Variant(static_cast<std::int32_t>(op == BinOp::Shl ? ux << n : ux >> n));
    }
    case BinOp::And:
      return result(x & y);
    case BinOp::Or:
      return result(x | y);
    default:  // Xor
      return result(x ^ y);
  }
}

Variant floatRule(BinOp op, const Variant& a, const Variant& b) {
  switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::Div:
      // Texts read as numbers here: the day-count reading belongs to the date rule alone.
      return Variant(floatArith(op, a.toDouble(), b.toDouble()));
    default:
      return integerRule(op, a, b);
  }
}

Variant currencyRule(BinOp op, const Variant& a, const Variant& b) {
  switch (op) {
    case BinOp::Add:
    case BinOp::Sub: {
      std::int64_t r = 0;
      const std::int64_t x = a.toCurrencyScaled(), y = b.toCurrencyScaled();
      if (op == BinOp::Add ? __builtin_add_overflow(x, y, &r) : __builtin_sub_overflow(x, y, &r))
        raise(msg::kOverflow);
      return Variant::fromCurrencyScaled(r);
    }
    case BinOp::Mul:
      // Both values are scaled, so the product carries the scale twice and one division removes
      // it: 1.5 × 2 is 15000 × 20000 / 10000 = 30000, which is 3.
      return Variant::fromCurrencyScaled(roundedDiv(
          static_cast<__int128>(a.toCurrencyScaled()) * b.toCurrencyScaled(), kCurrencyScale));
    case BinOp::Div: {
      const std::int64_t x = a.toCurrencyScaled(), y = b.toCurrencyScaled();
      if (y == 0) raise(x == 0 ? msg::kInvalidOp : msg::kZeroDivide);
      // The numerator is rescaled before dividing to keep four decimals: 1 / 3 is 10000 × 10000 /
      // 30000 = 3333.
      return Variant::fromCurrencyScaled(roundedDiv(static_cast<__int128>(x) * kCurrencyScale, y));
    }
    default:
      return integerRule(op, a, b);
  }
}

// A script that joins texts without end meets the cap of script-sized values and fails with
// the platform's out-of-memory error while the process still has room to report it.
constexpr std::size_t kMaxJoinedLength = kMaxScriptValueBytes;

Variant stringRule(BinOp op, const Variant& a, const Variant& b) {
  // Only "+" joins; "-" and the rest read both texts as numbers.
  if (op != BinOp::Add) return floatRule(op, a, b);
  if (a.str().size() + b.str().size() > kMaxJoinedLength) raise(msg::kOutOfMemory);
  std::string joined;
  joined.reserve(a.str().size() + b.str().size());
  joined.append(a.str()).append(b.str());
  // The result takes the left operand's kind of text.
  return a.isNativeString() ? Variant(std::move(joined)) : Variant::fromOleStr(joined);
}

Variant booleanRule(BinOp op, const Variant& a, const Variant& b) {
  switch (op) {
    case BinOp::And:
      // Both operands are converted before the test, so a text that is not a boolean raises even
      // on the right.
      return Variant(a.toBool() && b.toBool());
    case BinOp::Or:
      return Variant(a.toBool() || b.toBool());
    case BinOp::Xor:
      return Variant(a.toBool() != b.toBool());
    default:
      return floatRule(op, a, b);
  }
}

Variant dateRule(BinOp op, const Variant& a, const Variant& b) {
  if (op == BinOp::Add) return Variant::fromDate(floatArith(op, a.toDate(), b.toDate()));
  if (op == BinOp::Sub) {
    const double r = floatArith(op, a.toDate(), b.toDate());
    // A date minus a date is a plain day count; any other mix stays a date.
    return a.type() == varDate && b.type() == varDate ? Variant(r) : Variant::fromDate(r);
  }
  return floatRule(op, a, b);
}

}  // namespace

Variant binaryOp(BinOp op, const Variant& a, const Variant& b) {
  // "+", "-" and "*" of plain integers and doubles took quickArith before they came here; two
  // plain integers go straight to their rule, and "/" of plain numbers skips the type table.
  if (a.type() == varInteger && b.type() == varInteger) return integerRule(op, a, b);
  if (op == BinOp::Div) {
    const bool da = a.type() == varDouble, db = b.type() == varDouble;
    // Plain integers and doubles divide directly; the float rule would convert them to the same
    // doubles.
    if ((da || a.type() == varInteger) && (db || b.type() == varInteger))
      return Variant(
          floatArith(op, da ? a.rawDouble() : a.rawInt(), db ? b.rawDouble() : b.rawInt()));
  }
  switch (combine(a, b)) {
    case C::Null:
      return Variant::null();
    case C::Integer:
      return integerRule(op, a, b);
    case C::Float:
      return floatRule(op, a, b);
    case C::Currency:
      return currencyRule(op, a, b);
    case C::String:
      return stringRule(op, a, b);
    case C::Boolean:
      return booleanRule(op, a, b);
    case C::Date:
      return dateRule(op, a, b);
    default:
      opError();
  }
}

void binaryOpAssign(BinOp op, Variant& target, const Variant& b) {
  // Appends in place instead of building a new value. mutableStr unshares the target's text first,
  // and the target keeps its own kind of text.
  if (op == BinOp::Add && target.isString() && b.isString()) {
    // stringRule's join: its limit, its kind of text (the target's), its characters.
    std::string& text = target.mutableStr();
    appendText(text, b.str());
    return;
  }
  target = binaryOp(op, target, b);
}

void appendText(std::string& text, std::string_view more) {
  // The same cap as stringRule, so a join grown in place fails at the same length.
  if (text.size() + more.size() > kMaxJoinedLength) raise(msg::kOutOfMemory);
  text.append(more);
}

namespace {

template <class T>
int threeWay(T x, T y) {
  return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

int compare(const Variant& a, const Variant& b) {
  // Two plain integers, the common case of loops and tests, without the type table.
  if (a.type() == varInteger && b.type() == varInteger) return threeWay(a.rawInt(), b.rawInt());
  // Two texts (a character read against a constant, in a scan) without it either.
  if (a.isString() && b.isString()) return threeWay(a.str().compare(b.str()), 0);
  const C combined = combine(a, b);
  switch (combined) {
    case C::Null:
      // Null sorts below everything: two nulls are equal, a null on the left gives -1 and one on
      // the right gives 1.
      if (a.isNull()) return b.isNull() ? 0 : -1;
      return 1;
    case C::Integer:
      return threeWay(a.toInt64(), b.toInt64());
    case C::Float:
    case C::Date: {
      const bool dates = combined == C::Date;
      const double x = dates ? a.toDate() : a.toDouble(), y = dates ? b.toDate() : b.toDouble();
      // NaN raises instead of comparing unordered.
      if (std::isnan(x) || std::isnan(y)) raise(msg::kInvalidOp);
      return threeWay(x, y);
    }
    case C::Currency:
      return threeWay(a.toCurrencyScaled(), b.toCurrencyScaled());
    case C::String: {
      // Texts compare byte by byte, so case matters and "B" sorts before "a".
      const int r = a.str().compare(b.str());  // char_traits<char> compares unsigned bytes
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case C::Boolean:
      return threeWay(a.toBool(), b.toBool());
    default:
      opError();
  }
}

bool compareOpSlow(CmpOp op, const Variant& a, const Variant& b) {
  const int r = compare(a, b);
  switch (op) {
    case CmpOp::Gt:
      return r > 0;
    case CmpOp::Lt:
      return r < 0;
    case CmpOp::Le:
      return r <= 0;
    case CmpOp::Ge:
      return r >= 0;
    case CmpOp::Ne:
      return r != 0;
    default:
      return r == 0;
  }
}

Variant negate(const Variant& a) {
  switch (a.category()) {
    case C::Null:
      return Variant::null();
    case C::Integer:
      if (isWideInteger(a.type()))
        return Variant::fromInt64(
            static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a.toInt64())));
      // The lowest int32, -2147483648, negates to itself.
      return Variant(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a.toInt())));
    case C::Float:
      if (a.type() == varSingle) return Variant::fromSingle(-VariantAccess::single(a));
      return Variant(-a.rawDouble());
    case C::String:
      // Text reads as a number and yields a double.
      return Variant(-a.toDouble());
    case C::Currency:
      return Variant::fromCurrencyScaled(
          static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a.rawCurrencyScaled())));
    case C::Boolean:
      // True negates to 1 and False to 0, since True counts as -1.
      return Variant(a.rawBool() ? 1 : 0);
    case C::Date:
      return Variant::fromDate(-a.rawDouble());
    default:
      opError();
  }
}

Variant logicalNot(const Variant& a) {
  switch (a.category()) {
    case C::Boolean:
      return Variant(!a.rawBool());
    case C::Null:
      return Variant::null();
    case C::Invalid:
      opError();
    default:
      // Non-booleans take a bitwise not: not 0 gives -1 and not 5 gives -6. Texts and floats
      // convert to integers first.
      if (isWideInteger(a.type())) return Variant::fromInt64(~a.toInt64());
      return Variant(~a.toInt());
  }
}

std::string varToStr(const Variant& v) {
  // Null gives empty text, where toString would raise invalid cast.
  return v.isNull() ? std::string() : v.toString();
}

double roundHalfEven(double x) noexcept {
  if (!std::isfinite(x)) return x;
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, since floor -3 is
  // odd.
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

}  // namespace kv::engine
