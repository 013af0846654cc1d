#include "engine/stdlib/functions.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/runtime/prototype.h"
#include "engine/runtime/script.h"
#include "engine/runtime/types.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/binding.h"
#include "engine/runtime/values/datetext.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/name_key.h"
#include "engine/runtime/values/numtext.h"
#include "engine/runtime/values/ole_registry.h"
#include "engine/stdlib/extended_math.h"
#include "engine/stdlib/extended_trig.h"
#include "engine/stdlib/format.h"
#include "platform/cp1251.h"
#include "platform/date_serial.h"
#include "platform/random.h"

namespace kv::engine {

namespace {

// ---- arguments -------------------------------------------------------------------------

// A call of a library routine: conversion errors are the engine's own, unprefixed, and a
// procedure returns the unassigned value.
struct LibraryCall {
  std::string_view name;
  std::span<Variant> params;

  static constexpr bool kNamedArgumentErrors = false;
  static Variant procedureResult() { return Variant(); }
};

using binding::DateArg;
using binding::InOut;
using binding::Out;
using Binding = binding::Binding<LibraryCall>;

template <class F>
constexpr Binding bind(F f) {
  return binding::bind<LibraryCall>(f);
}

// A floating result, checked as the floating-point unit with its exceptions enabled would.
Variant checked(long double r) {
  if (std::isnan(r)) raise(msg::kInvalidOp);
  const double d = static_cast<double>(r);
  if (std::isinf(d)) raise(msg::kOverflow);
  return Variant(d);
}

// A finite argument of a mathematical routine (NaN or infinity is an invalid operation).
long double finite(double x) {
  if (!std::isfinite(x)) raise(msg::kInvalidOp);
  return x;
}

// ---- the clock -------------------------------------------------------------------------

double nowSerial() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tmv{};
  localtime_r(&t, &tmv);
  const int ms =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return *date::encodeDate(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday) +
         *date::encodeTime(tmv.tm_hour, tmv.tm_min, tmv.tm_sec, ms);
}

// ---- routines --------------------------------------------------------------------------

ShowMessageHook& showMessageHook() {
  static ShowMessageHook hook;
  return hook;
}

// One row a routine: its prototype, letter for letter as registered, its category and what it
// does, in registration order. The prototype's name and parameters come from the prototype
// parser; the binding reads the same parameters, by position.
struct Routine {
  std::string_view prototype;
  std::string_view category;
  Binding binding;
  TfsMethodHelper::NumericForm numeric = nullptr;
  TfsMethodHelper::TextForm texts = nullptr;
};

// ---- the routines of texts -------------------------------------------------------------

// The text form of a routine of texts with an Integer result (TfsMethodHelper::Texts): the
// routine's own computation on the texts as they stand.
template <auto F, std::size_t N>
std::int32_t textForm(std::span<const std::string_view> texts) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return F(texts[I]...);
  }
  (std::make_index_sequence<N>{});
}

// The routines of texts with an Integer result, each written once for its binding and its
// text form.
constexpr auto kLength = [](std::string_view s) { return static_cast<std::int32_t>(s.size()); };
constexpr auto kPos = [](std::string_view sub, std::string_view s) -> std::int32_t {
  if (sub.empty()) return 0;
  const std::size_t at = s.find(sub);
  return at == std::string::npos ? 0 : static_cast<std::int32_t>(at) + 1;
};
constexpr auto kCompareText = [](std::string_view s, std::string_view s1) -> std::int32_t {
  const int r = cp1251::compareText(s, s1);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
};
// The empty text has no first character: its code reads as 0.
constexpr auto kOrd = [](std::string_view s) {
  return s.empty() ? 0 : static_cast<std::int32_t>(static_cast<unsigned char>(s[0]));
};

// ---- the numeric routines --------------------------------------------------------------

// What a numeric routine gives: its result, or the error it raises (then value is unused). Each
// routine is written once, for its binding and for its numeric form, without the Variant or the
// throw on the numeric form's way.
template <class T>
struct NumericResult {
  T value;
  const std::string_view* error = nullptr;
};

NumericResult<double> failed(const std::string_view& message) {
  return {0, &message};
}

// A floating result, checked as the floating-point unit with its exceptions enabled would.
NumericResult<double> checkedResult(double r) {
  if (std::isnan(r)) return failed(msg::kInvalidOp);
  if (std::isinf(r)) return failed(msg::kOverflow);
  return {r};
}

// Round and Trunc: an integer result that must fit 32 bits.
NumericResult<std::int32_t> integerOf(double r) {
  if (!std::isfinite(r)) return {0, &msg::kInvalidOp};
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
    return {0, &msg::kIntOverflow};
  return {static_cast<std::int32_t>(r)};
}

// NaN or infinity is an invalid operation for every one of them but Abs.
constexpr auto kRound = [](double e) { return integerOf(roundHalfEven(e)); };
// The truncation of a double is exact, in doubles as in extended.
constexpr auto kTrunc = [](double e) { return integerOf(std::trunc(e)); };

constexpr auto kSqrt = [](double e) {
  if (!std::isfinite(e) || e < 0) return failed(msg::kInvalidOp);
  // In extended, rounded twice, which next to a midpoint of two doubles differs from the double's
  // own root; the double's root with a test for those cases was no faster.
  return checkedResult(static_cast<double>(std::sqrt(static_cast<long double>(e))));
};
constexpr auto kAbs = [](double e) { return checkedResult(std::fabs(e)); };
constexpr auto kSin = [](double e) {
  return std::isfinite(e) ? checkedResult(ExtendedSin(e)) : failed(msg::kInvalidOp);
};
constexpr auto kCos = [](double e) {
  return std::isfinite(e) ? checkedResult(ExtendedCos(e)) : failed(msg::kInvalidOp);
};
constexpr auto kExp = [](double x) {
  return std::isnan(x) ? failed(msg::kInvalidOp) : checkedResult(ExtendedExp(x));
};
constexpr auto kLn = [](double x) {
  if (std::isnan(x) || x < 0) return failed(msg::kInvalidOp);
  if (x == 0) return failed(msg::kZeroDivide);
  return checkedResult(ExtendedLn(x));
};

// The binding of a numeric routine: its result as a Variant, or its error raised.
template <auto F>
constexpr Binding bindNumeric() {
  return bind([](double x) {
    const auto r = F(x);
    if (r.error) raise(*r.error);
    return Variant(r.value);
  });
}

// The numeric form of a routine of one number (TfsMethodHelper::Numeric): the routine's own
// computation, its result read as a plain number; false where it raises.
template <auto F>
bool numericForm(const QuickResult& x, QuickResult& out) {
  const auto r = F(x.isInteger ? static_cast<double>(x.i) : x.d);
  if (r.error) [[unlikely]]
    return false;
  if constexpr (std::is_same_v<decltype(r.value), std::int32_t>) {
    out.isInteger = true;
    out.i = r.value;
  } else {
    out.isInteger = false;
    out.d = r.value;
  }
  return true;
}

constexpr Routine kRoutines[] = {
    // Conversions.
    {"function IntToStr(i: Integer): String", "ctConv",
     bind([](std::int32_t i) { return intToStr(i); })},
    {"function FloatToStr(e: Extended): String", "ctConv",
     bind([](double e) { return floatToStr(e); })},
    {"function DateToStr(e: Extended): String", "ctConv",
     bind([](DateArg e) { return dateToStr(e); })},
    {"function TimeToStr(e: Extended): String", "ctConv",
     bind([](DateArg e) { return timeToStr(e); })},
    {"function DateTimeToStr(e: Extended): String", "ctConv",
     bind([](DateArg e) { return dateTimeToStr(e); })},
    {"function VarToStr(v: Variant): String", "ctConv",
     bind([](const Variant& v) { return varToStr(v); })},
    {"function StrToInt(s: String): Integer", "ctConv",
     bind([](std::string_view s) { return strToInt(s); })},
    {"function StrToFloat(s: String): Extended", "ctConv",
     bind([](std::string_view s) { return static_cast<double>(strToFloat(s)); })},
    {"function StrToDate(s: String): Extended", "ctConv",
     bind([](std::string_view s) { return Variant::fromDate(strToDate(s)); })},
    {"function StrToTime(s: String): Extended", "ctConv",
     bind([](std::string_view s) { return Variant::fromDate(strToTime(s)); })},
    {"function StrToDateTime(s: String): Extended", "ctConv",
     bind([](std::string_view s) { return Variant::fromDate(strToDateTime(s)); })},

    // Formatting.
    {"function Format(Fmt: String; Args: array): String", "ctFormat",
     bind([](std::string_view fmt, const Variant& args) { return formatVariants(fmt, args); })},
    {"function FormatFloat(Fmt: String; Value: Extended): String", "ctFormat",
     bind([](std::string_view fmt, double value) { return formatFloat(fmt, value); })},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", "ctFormat",
     bind([](std::string_view fmt, DateArg dateTime) { return formatDateTime(fmt, dateTime); })},
    {"function FormatMaskText(EditMask: string; Value: string): string", "ctFormat",
     bind([](std::string_view editMask, std::string_view value) {
       return formatMaskText(editMask, value);
     })},

    // Dates.
    {"function EncodeDate(Year, Month, Day: Word): TDateTime", "ctDate",
     bind([](std::int32_t year, std::int32_t month, std::int32_t day) {
       auto d = date::encodeDate(year, month, day);
       if (!d) raise(msg::kDateEncode);
       return Variant::fromDate(*d);
     })},
    {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", "ctDate",
     bind([](DateArg serial, Out<std::int32_t>& year, Out<std::int32_t>& month,
             Out<std::int32_t>& day) {
       const date::YMD d = date::decodeDate(serial);
       year.value = d.year;
       month.value = d.month;
       day.value = d.day;
     })},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", "ctDate",
     bind([](std::int32_t hour, std::int32_t min, std::int32_t sec, std::int32_t msec) {
       auto t = date::encodeTime(hour, min, sec, msec);
       if (!t) raise(msg::kTimeEncode);
       return Variant::fromDate(*t);
     })},
    {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", "ctDate",
     bind([](DateArg serial, Out<std::int32_t>& hour, Out<std::int32_t>& min,
             Out<std::int32_t>& sec, Out<std::int32_t>& msec) {
       const date::HMS t = date::decodeTime(serial);
       hour.value = t.hour;
       min.value = t.minute;
       sec.value = t.second;
       msec.value = t.msec;
     })},
    {"function Date: TDateTime", "ctDate",
     bind([] { return Variant::fromDate(std::floor(nowSerial())); })},
    {"function Time: TDateTime", "ctDate", bind([] {
       const double n = nowSerial();
       return Variant::fromDate(n - std::floor(n));
     })},
    {"function Now: TDateTime", "ctDate", bind([] { return Variant::fromDate(nowSerial()); })},
    {"function DayOfWeek(aDate: DateTime): Integer", "ctDate",
     bind([](DateArg aDate) { return static_cast<std::int32_t>(date::dayOfWeek(aDate)); })},
    {"function IsLeapYear(Year: Word): Boolean", "ctDate",
     bind([](std::int32_t year) { return date::isLeapYear(year); })},
    // A month outside 1..12 has 0 days.
    {"function DaysInMonth(nYear, nMonth: Integer): Integer", "ctDate",
     bind([](std::int32_t nYear, std::int32_t nMonth) {
       return static_cast<std::int32_t>(date::daysInMonth(nYear, nMonth));
     })},

    // Strings.
    {"function Length(s: String): Integer", "ctString", bind(kLength), nullptr,
     textForm<+kLength, 1>},
    {"function Copy(s: String; from, count: Integer): String", "ctString",
     bind([](std::string_view s, std::int32_t fromArg, std::int32_t countArg) {
       std::int64_t from = fromArg;
       const std::int64_t count = countArg;
       if (from < 1) from = 1;
       const auto len = static_cast<std::int64_t>(s.size());
       if (from > len || count < 0) return std::string();
       const std::int64_t n = count < len - from + 1 ? count : len - from + 1;
       return std::string(
           s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)));
     })},
    {"function Pos(substr, s: String): Integer", "ctString", bind(kPos), nullptr,
     textForm<+kPos, 2>},
    // Delete and Insert return nothing although their prototypes name a result type.
    {"procedure Delete(var s: String; from, count: Integer): String", "ctString",
     bind([](InOut<std::string>& s, std::int32_t fromArg, std::int32_t countArg) {
       const std::int64_t from = fromArg;
       std::int64_t count = countArg;
       const auto len = static_cast<std::int64_t>(s.value.size());
       if (from >= 1 && from <= len && count > 0) {
         if (count > len - from + 1) count = len - from + 1;
         s.value.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
       }
     })},
    {"procedure Insert(s: String; var s2: String; pos: Integer): String", "ctString",
     bind([](std::string_view s, InOut<std::string>& s2, std::int32_t posArg) {
       std::int64_t pos = posArg;
       if (pos < 1) pos = 1;
       if (pos > static_cast<std::int64_t>(s2.value.size()))
         pos = static_cast<std::int64_t>(s2.value.size()) + 1;
       s2.value.insert(static_cast<std::size_t>(pos - 1), s);
     })},
    {"function Uppercase(s: String): String", "ctString",
     bind([](std::string_view s) { return cp1251::upper(s); })},
    {"function Lowercase(s: String): String", "ctString",
     bind([](std::string_view s) { return cp1251::lower(s); })},
    {"function Trim(s: String): String", "ctString", bind([](std::string_view s) {
       const auto trimmed = [](unsigned char c) { return c <= 32; };
       std::size_t b = 0, e = s.size();
       while (b < e && trimmed(static_cast<unsigned char>(s[b]))) ++b;
       while (e > b && trimmed(static_cast<unsigned char>(s[e - 1]))) --e;
       return std::string(s.substr(b, e - b));
     })},
    {"function NameCase(s: String): String", "ctString", bind([](std::string s) {
       for (std::size_t i = 1; i < s.size(); ++i)
         if (s[i - 1] == ' ')
           s[i] = static_cast<char>(cp1251::upCase(static_cast<unsigned char>(s[i])));
       return s;
     })},
    {"function CompareText(s, s1: String): Integer", "ctString", bind(kCompareText), nullptr,
     textForm<+kCompareText, 2>},
    {"function Chr(i: Integer): Char", "ctString", bind([](std::int32_t i) {
       return std::string(1, static_cast<char>(static_cast<std::uint32_t>(i) & 0xFF));
     })},
    {"function Ord(ch: Char): Integer", "ctString", bind(kOrd), nullptr, textForm<+kOrd, 1>},
    // Added characters are blanks.
    {"procedure SetLength(var S: String; L: Integer)", "ctString",
     bind([](InOut<std::string>& s, std::int32_t len) {
       if (len > 0) CheckScriptSize(static_cast<std::size_t>(len));
       s.value.resize(len < 0 ? 0 : static_cast<std::size_t>(len), ' ');
     })},

    // Mathematics.
    {"function Round(e: Extended): Integer", "ctMath", bindNumeric<kRound>(), numericForm<kRound>},
    {"function Trunc(e: Extended): Integer", "ctMath", bindNumeric<kTrunc>(), numericForm<kTrunc>},
    {"function Int(e: Extended): Integer", "ctMath",
     bind([](double e) { return checked(std::trunc(finite(e))); })},
    {"function Frac(X: Extended): Extended", "ctMath", bind([](double xArg) {
       const long double x = finite(xArg);
       return checked(x - std::trunc(x));
     })},
    {"function Sqrt(e: Extended): Extended", "ctMath", bindNumeric<kSqrt>(), numericForm<kSqrt>},
    {"function Abs(e: Extended): Extended", "ctMath", bindNumeric<kAbs>(), numericForm<kAbs>},
    {"function Sin(e: Extended): Extended", "ctMath", bindNumeric<kSin>(), numericForm<kSin>},
    {"function Cos(e: Extended): Extended", "ctMath", bindNumeric<kCos>(), numericForm<kCos>},
    {"function ArcTan(X: Extended): Extended", "ctMath",
     bind([](double x) { return checked(std::atan(static_cast<long double>(x))); })},
    {"function Tan(X: Extended): Extended", "ctMath", bind([](double xArg) {
       const long double x = finite(xArg);
       const long double c = std::cos(x);
       if (c == 0) raise(msg::kZeroDivide);
       return checked(std::sin(x) / c);
     })},
    {"function Exp(X: Extended): Extended", "ctMath", bindNumeric<kExp>(), numericForm<kExp>},
    {"function Ln(X: Extended): Extended", "ctMath", bindNumeric<kLn>(), numericForm<kLn>},
    {"function Pi: Extended", "ctMath",
     bind([] { return static_cast<double>(3.1415926535897932385L); })},

    // Others.
    {"procedure Inc(var i: Integer; incr: Integer = 1)", "ctOther",
     bind([](InOut<Variant>& i, const Variant& incr) { i.value = i.value + incr; })},
    {"procedure Dec(var i: Integer; decr: Integer = 1)", "ctOther",
     bind([](InOut<Variant>& i, const Variant& decr) { i.value = i.value - decr; })},
    {"procedure RaiseException(Param: String)", "ctOther",
     bind([](std::string param) { raise(param); })},
    {"procedure ShowMessage(Msg: Variant)", "ctOther", bind([](std::string_view text) {
       if (showMessageHook()) {
         showMessageHook()(text);
       } else {
         const std::string utf8 = cp1251::toUtf8(text);
         std::fwrite(utf8.data(), 1, utf8.size(), stdout);
         std::fputc('\n', stdout);
         std::fflush(stdout);
       }
     })},
    {"procedure Randomize", "ctOther", bind([] { RandomizeFromClock(); })},
    {"function Random: Extended", "ctOther", bind([] { return NextRandom(); })},
    {"function ValidInt(cInt: String): Boolean", "ctOther",
     bind([](const Variant& v) { return tryStrToInt(varToStr(v)).has_value(); })},
    {"function ValidFloat(cFlt: String): Boolean", "ctOther",
     bind([](const Variant& v) { return tryStrToFloat(varToStr(v)).has_value(); })},
    {"function ValidDate(cDate: String): Boolean", "ctOther",
     bind([](const Variant& v) { return tryStrToDate(varToStr(v)).has_value(); })},
    {"function CreateOleObject(ClassName: String): Variant", "ctOther",
     bind([](std::string_view className) { return CreateOleObject(className); })},
    // The bounds are checked before Typ is read.
    {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", "ctOther",
     bind([](const Variant& bounds, const Variant& typArg) {
       if (!bounds.isArray() || bounds.arrayDimCount() != 1) raise(msg::kVarArrayCreate);
       std::vector<int> values;
       for (int i = 0; i <= bounds.arrayHighBound(); ++i)
         values.push_back(i >= bounds.arrayLowBound() ? bounds.getElement(i).toInt() : 0);
       if (values.empty() || values.size() % 2 != 0) raise(msg::kVarArrayCreate);
       std::vector<ArrayBound> dims;
       for (std::size_t i = 0; i < values.size(); i += 2)
         dims.push_back({values[i], values[i + 1]});
       const std::int32_t typ = typArg.toInt();
       if (typ < 0 || typ > 0xFFFF) raise(msg::kVarArrayCreate);
       return Variant::createArray(dims, static_cast<VarType>(typ));
     })},
};
static_assert(std::size(kRoutines) == 62);

constexpr bool everyCategoryKnown() {
  for (const Routine& r : kRoutines) {
    bool known = false;
    for (std::string_view c : TFunctions::kCategories) known = known || c == r.category;
    if (!known) return false;
  }
  return true;
}
static_assert(everyCategoryKnown());

constexpr IntegerConstant kConstants[] = {
    {"varEmpty", varEmpty},       {"varNull", varNull},         {"varSmallint", varSmallint},
    {"varInteger", varInteger},   {"varSingle", varSingle},     {"varDouble", varDouble},
    {"varCurrency", varCurrency}, {"varDate", varDate},         {"varOleStr", varOleStr},
    {"varDispatch", varDispatch}, {"varError", varError},       {"varBoolean", varBoolean},
    {"varVariant", varVariant},   {"varUnknown", varUnknown},   {"varShortInt", varShortInt},
    {"varByte", varByte},         {"varWord", varWord},         {"varLongWord", varLongWord},
    {"varInt64", varInt64},       {"varStrArg", varStrArg},     {"varString", varString},
    {"varAny", varAny},           {"varTypeMask", varTypeMask}, {"varArray", varArray},
    {"varByRef", varByRef},
};
static_assert(std::size(kConstants) == 25);

// The routines' descriptions, each read at its first request, once per process: a start
// reads only the prototypes of the routines its scripts use.
const TfsCustomVariable& describedRoutine(std::size_t index) {
  static std::mutex mutex;
  static std::array<std::unique_ptr<TfsCustomVariable>, std::size(kRoutines)> parsed;
  const std::lock_guard lock(mutex);
  std::unique_ptr<TfsCustomVariable>& slot = parsed.at(index);
  if (!slot) {
    slot = ParseRoutinePrototype(kRoutines[index].prototype);
    // DayOfWeek's parameter type "DateTime" is no registered type name; it means the date
    // type, so that a date or a number can be passed.
    for (int i = 0; i < slot->Count(); ++i) {
      if (slot->Param(i)->TypeName == "DateTime") {
        slot->Param(i)->TypeName = "TDateTime";
        slot->Param(i)->TypeCode = TypeCodeOfName("TDateTime");
      }
    }
  }
  return *slot;
}

}  // namespace

std::size_t StandardRoutineCount() {
  return std::size(kRoutines);
}

namespace {

// The name and result type of every routine, read from its prototype while the program is
// built (every head is plain).
constexpr auto kHeads = [] {
  std::array<RoutineHead, std::size(kRoutines)> heads{};
  for (std::size_t i = 0; i < std::size(kRoutines); ++i)
    heads[i] = ReadRoutineHead(kRoutines[i].prototype).value();
  return heads;
}();

Variant callRoutine(const void* routine, std::string_view name, std::span<Variant> params) {
  LibraryCall frame{name, params};
  return static_cast<const Routine*>(routine)->binding.call(frame);
}

// The names are hashed while the program is built, by the ASCII fold.
static_assert([] {
  for (const RoutineHead& head : kHeads)
    for (char c : head.name)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}());

// The routines and constants as rows of GlobalScript: each becomes its item when a script first
// names it or a listing first reaches it.
class RoutineRows final : public TfsDeferredItems {
 public:
  std::string_view Name(std::size_t row) const override { return kHeads[row].name; }
  std::uint32_t Hash(std::size_t row) const override { return FoldedHashAscii(kHeads[row].name); }
  TfsTypeCode TypeCode(std::size_t row) const override {
    return TypeCodeOfName(kHeads[row].typeName);
  }
  std::unique_ptr<TfsCustomVariable> Make(std::size_t row, const TfsScript&) const override {
    const Routine& r = kRoutines[row];
    // The routines read their arguments by position: a call needs no parameter array.
    TfsMethodCallEvent event = TfsPositionalCall{&callRoutine, &r};
    // The parameters come from the description at their first use.
    auto m = std::make_unique<TfsMethodHelper>(ItemText(kHeads[row].name),
                                               ItemText(kHeads[row].typeName),
                                               TypeCodeOfName(kHeads[row].typeName), r.prototype,
                                               std::move(event), &describedRoutine, row);
    m->Description = m->Name;
    m->Category = std::string(r.category);
    m->Numeric = r.numeric;
    m->Texts = r.texts;
    return m;
  }
};

}  // namespace

TfsTypeCode IntegerConstantRows::TypeCode(std::size_t) const {
  return TypeCodeOfName("Integer");
}

std::unique_ptr<TfsCustomVariable> IntegerConstantRows::Make(std::size_t row,
                                                             const TfsScript&) const {
  auto c = std::make_unique<TfsVariable>(std::string(table_[row].name), TypeCodeOfName("Integer"),
                                         "Integer");
  c->Value = Variant(table_[row].value);
  c->IsReadOnly = true;
  return c;
}

TFunctions::TFunctions() {
  TfsScript* g = GlobalScript();
  if (!g) return;
  g->AddedBy = this;
  g->AddDeferred(std::make_shared<RoutineRows>(), std::size(kRoutines));
  // As AddConst: a name the chain already knows is not added.
  g->AddDeferred(std::make_shared<IntegerConstantRows>(kConstants), std::size(kConstants), true);
  g->AddedBy = nullptr;
}

TFunctions::~TFunctions() {
  if (TfsScript* g = GlobalScript()) g->RemoveItems(this);
}

std::unique_ptr<EngineService> StartStandardLibrary() {
  return std::make_unique<TFunctions>();
}

void SetShowMessageHook(ShowMessageHook hook) {
  showMessageHook() = std::move(hook);
}

}  // namespace kv::engine
