#include "engine/stdlib/functions.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <span>
#include <string>

#include "engine/frontend/prototype.h"
#include "engine/frontend/types.h"
#include "engine/runtime/alloc_limits.h"
#include "engine/runtime/datetext.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/ole_registry.h"
#include "engine/runtime/script.h"
#include "engine/stdlib/format.h"
#include "platform/cp1251.h"
#include "platform/date_serial.h"
#include "platform/random.h"

namespace kv::engine {

namespace {

// ---- arguments -------------------------------------------------------------------------

Variant arg(const Variant& params, int i) {
  if (!params.isArray() || i < params.arrayLowBound() || i > params.arrayHighBound())
    return Variant::null();
  return params.getElement(i);
}
std::int32_t intArg(const Variant& p, int i) {
  return arg(p, i).toInt();
}
double floatArg(const Variant& p, int i) {
  return arg(p, i).toDouble();
}
double dateArg(const Variant& p, int i) {
  return arg(p, i).toDate();
}
std::string textArg(const Variant& p, int i) {
  return arg(p, i).toString();
}

void setArg(Variant& params, int i, const Variant& v) {
  if (params.isArray() && i >= params.arrayLowBound() && i <= params.arrayHighBound())
    params.putElement(i, v);
}

// A floating result, checked as the floating-point unit with its exceptions enabled would.
Variant checked(long double r) {
  if (std::isnan(r)) raise(msg::kInvalidOp);
  const double d = static_cast<double>(r);
  if (std::isinf(d)) raise(msg::kOverflow);
  return Variant(d);
}

// A finite argument of a mathematical routine (NaN or infinity is an invalid operation).
long double mathArg(const Variant& p, int i) {
  const long double x = floatArg(p, i);
  if (!std::isfinite(x)) raise(msg::kInvalidOp);
  return x;
}

// Round and Trunc: an integer result that must fit 32 bits.
Variant integerResult(long double r) {
  if (!std::isfinite(r)) raise(msg::kInvalidOp);
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
    raise(msg::kIntOverflow);
  return Variant(static_cast<std::int32_t>(r));
}

// ---- the clock ---------------------------------------------------------------------------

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

// ---- routines ----------------------------------------------------------------------------

using Routine = Variant (*)(Variant& params);

struct Entry {
  std::string_view upperName;
  Routine fn;
};

// Conversions.
const Entry kConv[] = {
    {"INTTOSTR", [](Variant& p) { return Variant(intToStr(intArg(p, 0))); }},
    {"FLOATTOSTR", [](Variant& p) { return Variant(floatToStr(floatArg(p, 0))); }},
    {"DATETOSTR", [](Variant& p) { return Variant(dateToStr(dateArg(p, 0))); }},
    {"TIMETOSTR", [](Variant& p) { return Variant(timeToStr(dateArg(p, 0))); }},
    {"DATETIMETOSTR", [](Variant& p) { return Variant(dateTimeToStr(dateArg(p, 0))); }},
    {"STRTOINT", [](Variant& p) { return Variant(strToInt(textArg(p, 0))); }},
    {"STRTOFLOAT",
     [](Variant& p) { return Variant(static_cast<double>(strToFloat(textArg(p, 0)))); }},
    {"STRTODATE", [](Variant& p) { return Variant::fromDate(strToDate(textArg(p, 0))); }},
    {"STRTOTIME", [](Variant& p) { return Variant::fromDate(strToTime(textArg(p, 0))); }},
    {"STRTODATETIME", [](Variant& p) { return Variant::fromDate(strToDateTime(textArg(p, 0))); }},
};

const Entry kFormat[] = {
    {"FORMAT", [](Variant& p) { return Variant(formatVariants(textArg(p, 0), arg(p, 1))); }},
    {"FORMATFLOAT", [](Variant& p) { return Variant(formatFloat(textArg(p, 0), floatArg(p, 1))); }},
    {"FORMATDATETIME",
     [](Variant& p) { return Variant(formatDateTime(textArg(p, 0), dateArg(p, 1))); }},
    {"FORMATMASKTEXT",
     [](Variant& p) { return Variant(formatMaskText(textArg(p, 0), textArg(p, 1))); }},
};

const Entry kDate[] = {
    {"ENCODEDATE",
     [](Variant& p) {
       auto d = date::encodeDate(intArg(p, 0), intArg(p, 1), intArg(p, 2));
       if (!d) raise(msg::kDateEncode);
       return Variant::fromDate(*d);
     }},
    {"DECODEDATE",
     [](Variant& p) {
       const date::YMD d = date::decodeDate(dateArg(p, 0));
       setArg(p, 1, d.year);
       setArg(p, 2, d.month);
       setArg(p, 3, d.day);
       return Variant();
     }},
    {"ENCODETIME",
     [](Variant& p) {
       auto t = date::encodeTime(intArg(p, 0), intArg(p, 1), intArg(p, 2), intArg(p, 3));
       if (!t) raise(msg::kTimeEncode);
       return Variant::fromDate(*t);
     }},
    {"DECODETIME",
     [](Variant& p) {
       const date::HMS t = date::decodeTime(dateArg(p, 0));
       setArg(p, 1, t.hour);
       setArg(p, 2, t.minute);
       setArg(p, 3, t.second);
       setArg(p, 4, t.msec);
       return Variant();
     }},
    {"DATE", [](Variant&) { return Variant::fromDate(std::floor(nowSerial())); }},
    {"TIME",
     [](Variant&) {
       const double n = nowSerial();
       return Variant::fromDate(n - std::floor(n));
     }},
    {"NOW", [](Variant&) { return Variant::fromDate(nowSerial()); }},
    {"DAYOFWEEK", [](Variant& p) { return Variant(date::dayOfWeek(dateArg(p, 0))); }},
    {"ISLEAPYEAR", [](Variant& p) { return Variant(date::isLeapYear(intArg(p, 0))); }},
    // A month outside 1..12 has 0 days.
    {"DAYSINMONTH",
     [](Variant& p) { return Variant(date::daysInMonth(intArg(p, 0), intArg(p, 1))); }},
};

bool isTrimmed(unsigned char c) {
  return c <= 32;
}

const Entry kString[] = {
    {"LENGTH", [](Variant& p) { return Variant(static_cast<std::int32_t>(textArg(p, 0).size())); }},
    {"COPY",
     [](Variant& p) {
       const std::string s = textArg(p, 0);
       std::int64_t from = intArg(p, 1);
       const std::int64_t count = intArg(p, 2);
       if (from < 1) from = 1;
       const auto len = static_cast<std::int64_t>(s.size());
       if (from > len || count < 0) return Variant("");
       const std::int64_t n = count < len - from + 1 ? count : len - from + 1;
       return Variant(s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)));
     }},
    {"POS",
     [](Variant& p) {
       const std::string sub = textArg(p, 0), s = textArg(p, 1);
       if (sub.empty()) return Variant(0);
       const std::size_t at = s.find(sub);
       return Variant(at == std::string::npos ? 0 : static_cast<std::int32_t>(at) + 1);
     }},
    {"DELETE",
     [](Variant& p) {
       std::string s = textArg(p, 0);
       const std::int64_t from = intArg(p, 1);
       std::int64_t count = intArg(p, 2);
       const auto len = static_cast<std::int64_t>(s.size());
       if (from >= 1 && from <= len && count > 0) {
         if (count > len - from + 1) count = len - from + 1;
         s.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
       }
       setArg(p, 0, Variant(std::move(s)));
       return Variant();
     }},
    {"INSERT",
     [](Variant& p) {
       const std::string s = textArg(p, 0);
       std::string s2 = textArg(p, 1);
       std::int64_t pos = intArg(p, 2);
       if (pos < 1) pos = 1;
       if (pos > static_cast<std::int64_t>(s2.size()))
         pos = static_cast<std::int64_t>(s2.size()) + 1;
       s2.insert(static_cast<std::size_t>(pos - 1), s);
       setArg(p, 1, Variant(std::move(s2)));
       return Variant();
     }},
    {"UPPERCASE", [](Variant& p) { return Variant(cp1251::upper(textArg(p, 0))); }},
    {"LOWERCASE", [](Variant& p) { return Variant(cp1251::lower(textArg(p, 0))); }},
    {"TRIM",
     [](Variant& p) {
       const std::string s = textArg(p, 0);
       std::size_t b = 0, e = s.size();
       while (b < e && isTrimmed(static_cast<unsigned char>(s[b]))) ++b;
       while (e > b && isTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
       return Variant(s.substr(b, e - b));
     }},
    {"NAMECASE",
     [](Variant& p) {
       std::string s = textArg(p, 0);
       for (std::size_t i = 1; i < s.size(); ++i)
         if (s[i - 1] == ' ')
           s[i] = static_cast<char>(cp1251::upCase(static_cast<unsigned char>(s[i])));
       return Variant(std::move(s));
     }},
    {"COMPARETEXT",
     [](Variant& p) {
       const int r = cp1251::compareText(textArg(p, 0), textArg(p, 1));
       return Variant(r < 0 ? -1 : (r > 0 ? 1 : 0));
     }},
    {"CHR",
     [](Variant& p) {
       return Variant(
           std::string(1, static_cast<char>(static_cast<std::uint32_t>(intArg(p, 0)) & 0xFF)));
     }},
    // The empty text has no first character: its code reads as 0.
    {"ORD",
     [](Variant& p) {
       const std::string s = textArg(p, 0);
       return Variant(s.empty() ? 0 : static_cast<std::int32_t>(static_cast<unsigned char>(s[0])));
     }},
    // Added characters are blanks.
    {"SETLENGTH",
     [](Variant& p) {
       std::string s = textArg(p, 0);
       const std::int32_t len = intArg(p, 1);
       if (len > 0) CheckScriptSize(static_cast<std::size_t>(len));
       s.resize(len < 0 ? 0 : static_cast<std::size_t>(len), ' ');
       setArg(p, 0, Variant(std::move(s)));
       return Variant();
     }},
};

const Entry kMath[] = {
    {"ROUND",
     [](Variant& p) {
       const long double x = floatArg(p, 0);
       if (!std::isfinite(x)) raise(msg::kInvalidOp);
       return integerResult(roundHalfEven(static_cast<double>(x)));
     }},
    {"TRUNC",
     [](Variant& p) {
       return integerResult(std::trunc(static_cast<long double>(floatArg(p, 0))));
     }},
    {"INT", [](Variant& p) { return checked(std::trunc(mathArg(p, 0))); }},
    {"FRAC",
     [](Variant& p) {
       const long double x = mathArg(p, 0);
       return checked(x - std::trunc(x));
     }},
    {"SQRT",
     [](Variant& p) {
       const long double x = mathArg(p, 0);
       if (x < 0) raise(msg::kInvalidOp);
       return checked(std::sqrt(x));
     }},
    {"ABS",
     [](Variant& p) { return checked(std::fabs(static_cast<long double>(floatArg(p, 0)))); }},
    {"SIN", [](Variant& p) { return checked(std::sin(mathArg(p, 0))); }},
    {"COS", [](Variant& p) { return checked(std::cos(mathArg(p, 0))); }},
    {"ARCTAN",
     [](Variant& p) { return checked(std::atan(static_cast<long double>(floatArg(p, 0)))); }},
    {"TAN",
     [](Variant& p) {
       const long double x = mathArg(p, 0);
       const long double c = std::cos(x);
       if (c == 0) raise(msg::kZeroDivide);
       return checked(std::sin(x) / c);
     }},
    {"EXP",
     [](Variant& p) {
       const long double x = floatArg(p, 0);
       if (std::isnan(x)) raise(msg::kInvalidOp);
       return checked(std::exp(x));
     }},
    {"LN",
     [](Variant& p) {
       const long double x = floatArg(p, 0);
       if (std::isnan(x) || x < 0) raise(msg::kInvalidOp);
       if (x == 0) raise(msg::kZeroDivide);
       return checked(std::log(x));
     }},
    {"PI", [](Variant&) { return Variant(static_cast<double>(3.1415926535897932385L)); }},
};

ShowMessageHook& showMessageHook() {
  static ShowMessageHook hook;
  return hook;
}

const Entry kOther[] = {
    {"INC",
     [](Variant& p) {
       setArg(p, 0, arg(p, 0) + arg(p, 1));
       return Variant();
     }},
    {"DEC",
     [](Variant& p) {
       setArg(p, 0, arg(p, 0) - arg(p, 1));
       return Variant();
     }},
    {"RAISEEXCEPTION", [](Variant& p) -> Variant { raise(textArg(p, 0)); }},
    {"SHOWMESSAGE",
     [](Variant& p) {
       const std::string text = textArg(p, 0);
       if (showMessageHook()) {
         showMessageHook()(text);
       } else {
         const std::string utf8 = cp1251::toUtf8(text);
         std::fwrite(utf8.data(), 1, utf8.size(), stdout);
         std::fputc('\n', stdout);
         std::fflush(stdout);
       }
       return Variant();
     }},
    {"RANDOMIZE",
     [](Variant&) {
       RandomizeFromClock();
       return Variant();
     }},
    {"RANDOM", [](Variant&) { return Variant(NextRandom()); }},
    {"VALIDINT", [](Variant& p) { return Variant(tryStrToInt(varToStr(arg(p, 0))).has_value()); }},
    {"VALIDFLOAT",
     [](Variant& p) { return Variant(tryStrToFloat(varToStr(arg(p, 0))).has_value()); }},
    {"VALIDDATE",
     [](Variant& p) { return Variant(tryStrToDate(varToStr(arg(p, 0))).has_value()); }},
    {"CREATEOLEOBJECT", [](Variant& p) { return CreateOleObject(textArg(p, 0)); }},
    {"VARARRAYCREATE",
     [](Variant& p) {
       const Variant bounds = arg(p, 0);
       if (!bounds.isArray() || bounds.arrayDimCount() != 1) raise(msg::kVarArrayCreate);
       std::vector<int> values;
       for (int i = 0; i <= bounds.arrayHighBound(); ++i)
         values.push_back(i >= bounds.arrayLowBound() ? bounds.getElement(i).toInt() : 0);
       if (values.empty() || values.size() % 2 != 0) raise(msg::kVarArrayCreate);
       std::vector<ArrayBound> dims;
       for (std::size_t i = 0; i < values.size(); i += 2)
         dims.push_back({values[i], values[i + 1]});
       const std::int32_t typ = intArg(p, 1);
       if (typ < 0 || typ > 0xFFFF) raise(msg::kVarArrayCreate);
       return Variant::createArray(dims, static_cast<VarType>(typ));
     }},
    {"VARTOSTR", [](Variant& p) { return Variant(varToStr(arg(p, 0))); }},
};

struct Category {
  std::string_view name;
  std::span<const Entry> routines;
};

const Category kHandlers[] = {
    {"ctConv", kConv}, {"ctDate", kDate},   {"ctFormat", kFormat},
    {"ctMath", kMath}, {"ctOther", kOther}, {"ctString", kString},
};

// The prototypes in registration order with their categories.
struct Prototype {
  std::string_view syntax;
  std::string_view category;
};

constexpr Prototype kPrototypes[] = {
    {"function IntToStr(i: Integer): String", "ctConv"},
    {"function FloatToStr(e: Extended): String", "ctConv"},
    {"function DateToStr(e: Extended): String", "ctConv"},
    {"function TimeToStr(e: Extended): String", "ctConv"},
    {"function DateTimeToStr(e: Extended): String", "ctConv"},
    {"function VarToStr(v: Variant): String", "ctConv"},
    {"function StrToInt(s: String): Integer", "ctConv"},
    {"function StrToFloat(s: String): Extended", "ctConv"},
    {"function StrToDate(s: String): Extended", "ctConv"},
    {"function StrToTime(s: String): Extended", "ctConv"},
    {"function StrToDateTime(s: String): Extended", "ctConv"},
    {"function Format(Fmt: String; Args: array): String", "ctFormat"},
    {"function FormatFloat(Fmt: String; Value: Extended): String", "ctFormat"},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", "ctFormat"},
    {"function FormatMaskText(EditMask: string; Value: string): string", "ctFormat"},
    {"function EncodeDate(Year, Month, Day: Word): TDateTime", "ctDate"},
    {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", "ctDate"},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", "ctDate"},
    {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", "ctDate"},
    {"function Date: TDateTime", "ctDate"},
    {"function Time: TDateTime", "ctDate"},
    {"function Now: TDateTime", "ctDate"},
    {"function DayOfWeek(aDate: DateTime): Integer", "ctDate"},
    {"function IsLeapYear(Year: Word): Boolean", "ctDate"},
    {"function DaysInMonth(nYear, nMonth: Integer): Integer", "ctDate"},
    {"function Length(s: String): Integer", "ctString"},
    {"function Copy(s: String; from, count: Integer): String", "ctString"},
    {"function Pos(substr, s: String): Integer", "ctString"},
    {"procedure Delete(var s: String; from, count: Integer): String", "ctString"},
    {"procedure Insert(s: String; var s2: String; pos: Integer): String", "ctString"},
    {"function Uppercase(s: String): String", "ctString"},
    {"function Lowercase(s: String): String", "ctString"},
    {"function Trim(s: String): String", "ctString"},
    {"function NameCase(s: String): String", "ctString"},
    {"function CompareText(s, s1: String): Integer", "ctString"},
    {"function Chr(i: Integer): Char", "ctString"},
    {"function Ord(ch: Char): Integer", "ctString"},
    {"procedure SetLength(var S: String; L: Integer)", "ctString"},
    {"function Round(e: Extended): Integer", "ctMath"},
    {"function Trunc(e: Extended): Integer", "ctMath"},
    {"function Int(e: Extended): Integer", "ctMath"},
    {"function Frac(X: Extended): Extended", "ctMath"},
    {"function Sqrt(e: Extended): Extended", "ctMath"},
    {"function Abs(e: Extended): Extended", "ctMath"},
    {"function Sin(e: Extended): Extended", "ctMath"},
    {"function Cos(e: Extended): Extended", "ctMath"},
    {"function ArcTan(X: Extended): Extended", "ctMath"},
    {"function Tan(X: Extended): Extended", "ctMath"},
    {"function Exp(X: Extended): Extended", "ctMath"},
    {"function Ln(X: Extended): Extended", "ctMath"},
    {"function Pi: Extended", "ctMath"},
    {"procedure Inc(var i: Integer; incr: Integer = 1)", "ctOther"},
    {"procedure Dec(var i: Integer; decr: Integer = 1)", "ctOther"},
    {"procedure RaiseException(Param: String)", "ctOther"},
    {"procedure ShowMessage(Msg: Variant)", "ctOther"},
    {"procedure Randomize", "ctOther"},
    {"function Random: Extended", "ctOther"},
    {"function ValidInt(cInt: String): Boolean", "ctOther"},
    {"function ValidFloat(cFlt: String): Boolean", "ctOther"},
    {"function ValidDate(cDate: String): Boolean", "ctOther"},
    {"function CreateOleObject(ClassName: String): Variant", "ctOther"},
    {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", "ctOther"},
};
static_assert(std::size(kPrototypes) == 62);

struct Constant {
  std::string_view name;
  std::int32_t value;
};

constexpr Constant kConstants[] = {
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

// VarToStr is registered as a conversion but answered by the handler of "ctOther".
std::string_view handlerOf(std::string_view syntax, std::string_view category) {
  return syntax.find(" VarToStr(") != std::string_view::npos ? "ctOther" : category;
}

}  // namespace

namespace {

Routine routineOf(std::string_view category, std::string_view upperName) {
  for (const Category& c : kHandlers) {
    if (c.name != category) continue;
    for (const Entry& e : c.routines)
      if (e.upperName == upperName) return e.fn;
  }
  return nullptr;
}

}  // namespace

Variant TFunctions::Call(std::string_view category, std::string_view upperName, Variant& params) {
  const Routine fn = routineOf(category, upperName);
  return fn ? fn(params) : Variant::null();
}

TFunctions::TFunctions() {
  TfsScript* g = GlobalScript();
  if (!g) return;
  g->AddedBy = this;
  for (const Prototype& p : kPrototypes) {
    const std::string_view handler = handlerOf(p.syntax, p.category);
    // The helper always calls with its own name, so its routine is found once, here, rather
    // than by a search of the tables on every call.
    const std::unique_ptr<TfsCustomVariable> parsed = ParseRoutinePrototype(p.syntax);
    const Routine fn = routineOf(handler, cp1251::upperAscii(parsed->Name));
    TfsMethodHelper* m = g->AddMethod(
        *parsed, p.syntax,
        [fn](HandleObject*, const HostClass*, std::string_view, Variant& params) {
          return fn ? fn(params) : Variant::null();
        },
        p.category);
    // DayOfWeek's parameter type "DateTime" is no registered type name; it means the date
    // type, so that a date or a number can be passed.
    for (int i = 0; i < m->Count(); ++i) {
      if (m->Param(i)->TypeName == "DateTime") {
        m->Param(i)->TypeName = "TDateTime";
        m->Param(i)->TypeCode = TypeCodeOfName("TDateTime");
      }
    }
  }
  for (const Constant& c : kConstants) g->AddConst(c.name, "Integer", Variant(c.value));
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
