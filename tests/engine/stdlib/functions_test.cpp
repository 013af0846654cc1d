/*
 * Exercises the standard routine library that a TFunctions registration adds to the global script,
 * driving each routine the way an access path would. The `call` helper fills every declared
 * parameter with either an argument or its default, reads the routine's value, then snapshots all
 * parameters so by-reference write-backs can be checked. Other checks cover how routines and
 * constants are registered, deferred prototype reading, per-routine results, and how each failure
 * maps to its script error message. Several tests touch process-wide state: the global script, the
 * random seed, the show-message hook and the ProgId registry. The hook and registry tests put that
 * state back before they finish.
 */
#include "engine/stdlib/functions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/items.h"
#include "engine/runtime/prototype.h"
#include "engine/runtime/script.h"
#include "engine/runtime/types.h"
#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "platform/random.h"

namespace kv::engine {
namespace {

// Non-finite inputs used to check how the math routines classify overflow and invalid operations.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Holds one invocation's outcome: the routine's value and every parameter's value read after it
// ran.
struct CallResult {
  Variant result;
  std::vector<Variant> params;  // the parameters after the call (by-reference write-backs)
};

// Calls a library routine as an access path does: arguments into the parameters, the
// declared defaults for the rest, then the routine's value.
CallResult call(std::string_view name, std::vector<Variant> args = {}) {
  // An unknown name throws std::runtime_error, not ScriptError, so errorOf lets it escape and the
  // test fails outright.
  TfsCustomVariable* item = GlobalScript()->FindLocal(name);
  if (!item) throw std::runtime_error("no routine " + std::string(name));
  // Every parameter is assigned on every call, so nothing is left over from an earlier call; Inc
  // with {5} resets its second parameter to the declared default 1.
  for (int i = 0; i < item->Count(); ++i) {
    TfsParamItem* p = item->Param(i);
    p->SetValue(static_cast<std::size_t>(i) < args.size() ? args[static_cast<std::size_t>(i)]
                                                          : p->DefValue);
  }
  // Parameters are read only after GetValue has run the routine, so var parameters such as
  // Delete's string or DecodeDate's outputs show their updated values.
  CallResult r{item->GetValue(), {}};
  for (int i = 0; i < item->Count(); ++i) r.params.push_back(item->Param(i)->GetValue());
  return r;
}

// Shorthand for when only the routine's value matters.
Variant value(std::string_view name, std::vector<Variant> args = {}) {
  return call(name, std::move(args)).result;
}

// Returns the ScriptError text, or an empty string when the call succeeds;
// NumericFormsAgreeWithTheirBindings relies on empty meaning success. Other exception types are
// not caught here.
std::string errorOf(std::string_view name, std::vector<Variant> args) {
  try {
    call(name, std::move(args));
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "";
}

// Builds an array variant, used for Format's argument list and VarArrayCreate's bounds.
Variant arr(std::vector<Variant> v) {
  return Variant::arrayOf(std::move(v));
}

TEST(TFunctions, RegistersRoutinesAndConstantsInOrder) {
  TfsScript* g = GlobalScript();
  ASSERT_NE(g, nullptr);
  std::vector<TfsMethodHelper*> routines;
  std::vector<TfsCustomVariable*> constants;
  const void* tag = nullptr;
  // Routines are the method helpers with a non-null AddedBy; `tag` ends up as the AddedBy of the
  // last one found.
  for (int i = 0; i < g->Count(); ++i) {
    auto* m = dynamic_cast<TfsMethodHelper*>(g->Items(i));
    if (m && m->AddedBy) {
      tag = m->AddedBy;
      routines.push_back(m);
    }
  }
  // Constants are the non-routine items registered under that same tag.
  for (int i = 0; i < g->Count(); ++i)
    if (g->Items(i)->AddedBy == tag && !dynamic_cast<TfsMethodHelper*>(g->Items(i)))
      constants.push_back(g->Items(i));
  // Exact counts, so adding or dropping any registration changes these checks.
  ASSERT_EQ(routines.size(), 62u);
  ASSERT_EQ(constants.size(), 25u);
  EXPECT_EQ(routines[0]->Name, "IntToStr");
  EXPECT_EQ(routines[0]->Category, "ctConv");
  EXPECT_EQ(routines[0]->Description, "IntToStr");
  EXPECT_EQ(routines[11]->Name, "Format");
  EXPECT_EQ(routines[11]->Category, "ctFormat");
  EXPECT_EQ(routines[22]->Name, "DayOfWeek");
  EXPECT_EQ(routines[61]->Name, "VarArrayCreate");
  EXPECT_EQ(routines[61]->Category, "ctOther");
  EXPECT_EQ(routines[61]->Syntax, "function VarArrayCreate(Bounds: Array; Typ: Integer): Variant");
  EXPECT_EQ(constants[0]->Name, "varEmpty");
  EXPECT_EQ(constants[19]->Name, "varStrArg");
  EXPECT_EQ(constants[19]->GetValue().toInt(), 72);
  EXPECT_EQ(constants[24]->Name, "varByRef");
  EXPECT_EQ(constants[24]->GetValue().toInt(), 16384);
  EXPECT_TRUE(constants[24]->IsReadOnly);
  EXPECT_EQ(constants[24]->TypeName, "Integer");
  // Parameters as the prototypes declare them.
  TfsCustomVariable* inc = g->FindLocal("Inc");
  ASSERT_EQ(inc->Count(), 2);
  EXPECT_TRUE(inc->Param(0)->IsVarParam);
  EXPECT_TRUE(inc->Param(1)->IsOptional);
  EXPECT_EQ(inc->Param(1)->DefValue.toInt(), 1);
  EXPECT_TRUE(g->FindLocal("DecodeTime")->Param(4)->IsVarParam);
}

// The routines read their parameters at the first use: each must describe itself exactly as
// the full reading of its prototype does (DayOfWeek's "DateTime" read as the date type),
// whether a parameter or the result type is asked first, in two registrations.
TEST(TFunctions, DeferredParametersMatchTheFullReading) {
  // Each round makes a fresh registration, so reading prototypes on demand is checked on more than
  // one registered copy.
  for (int round = 0; round < 2; ++round) {
    TFunctions extra;
    TfsScript* g = GlobalScript();
    std::vector<TfsMethodHelper*> routines;
    for (int i = 0; i < g->Count(); ++i)
      if (auto* m = dynamic_cast<TfsMethodHelper*>(g->Items(i)); m && m->AddedBy == &extra)
        routines.push_back(m);
    ASSERT_EQ(routines.size(), StandardRoutineCount());
    for (std::size_t i = 0; i < routines.size(); ++i) {
      TfsMethodHelper& got = *routines[i];
      // ParseRoutinePrototype reads the whole syntax string up front and is the reference the
      // deferred reading must match.
      const std::unique_ptr<TfsCustomVariable> want = ParseRoutinePrototype(got.Syntax);
      EXPECT_EQ(got.Name, want->Name) << got.Syntax;
      EXPECT_EQ(got.TypeCode, want->TypeCode) << got.Syntax;
      EXPECT_EQ(got.TypeName, want->TypeName) << got.Syntax;
      // For alternating routines, RequiredParamCount is asked before Count or Param. The round
      // shifts the parity, so across both rounds every routine is first queried both ways.
      if ((i + static_cast<std::size_t>(round)) % 2 == 0) {
        EXPECT_EQ(got.RequiredParamCount(), want->RequiredParamCount()) << got.Syntax;
      }
      ASSERT_EQ(got.Count(), want->Count()) << got.Syntax;
      for (int k = 0; k < want->Count(); ++k) {
        const TfsParamItem& p = *got.Param(k);
        const TfsParamItem& w = *want->Param(k);
        // A prototype parameter typed DateTime must appear in the registered routine as TDateTime,
        // with that name's type code.
        const bool date = w.TypeName == "DateTime";
        EXPECT_EQ(p.Name, w.Name) << got.Syntax;
        EXPECT_EQ(p.TypeName, date ? "TDateTime" : w.TypeName) << got.Syntax;
        EXPECT_EQ(p.TypeCode, date ? TypeCodeOfName("TDateTime") : w.TypeCode) << got.Syntax;
        EXPECT_EQ(p.IsOptional, w.IsOptional) << got.Syntax;
        EXPECT_EQ(p.IsVarParam, w.IsVarParam) << got.Syntax;
        EXPECT_EQ(p.DefTypeCode, w.DefTypeCode) << got.Syntax;
        EXPECT_EQ(varToStr(p.DefValue), varToStr(w.DefValue)) << got.Syntax;
      }
    }
  }
  // Once the extra registrations are destroyed, the global DayOfWeek still reports its parameter
  // as TDateTime.
  EXPECT_EQ(GlobalScript()->FindLocal("DayOfWeek")->Param(0)->TypeName, "TDateTime");
}

TEST(TFunctions, AnotherRegistrationIsRemovedWithItsObject) {
  // Only the 62 routines are added again; the constants' names are already present.
  const int before = GlobalScript()->Count();
  {
    TFunctions extra;
    // The routines come again; a constant whose name is already seen is not added twice.
    EXPECT_EQ(GlobalScript()->Count(), before + 62);
  }
  // Destroying the registration removes everything it added.
  EXPECT_EQ(GlobalScript()->Count(), before);
}

TEST(TFunctions, Conversions) {
  struct Case {
    const char* name;
    std::vector<Variant> args;
    Variant want;
  };
  // The result type must match too, so StrToInt("$10") must give the integer 16. IntToStr(2.5)
  // gives "2" because 2.5 rounds half to even. Date 0 is 30.12.1899, so 1.5 is the next day at
  // noon.
  const Case cases[] = {
      {"IntToStr", {-5}, "-5"},
      {"IntToStr", {2.5}, "2"},  // integer arguments round half to even
      {"FloatToStr", {1.0 / 3}, "0.333333333333333"},
      {"FloatToStr", {1e-10}, "1E-10"},
      {"DateToStr", {0}, "30.12.1899"},
      {"TimeToStr", {0.5}, "12:00:00"},
      {"DateTimeToStr", {1.5}, "31.12.1899 12:00:00"},
      {"DateTimeToStr", {2.0}, "01.01.1900"},
      {"DateTimeToStr", {"31.12.1899 12:00"}, "31.12.1899 12:00:00"},
      {"VarToStr", {Variant::null()}, ""},
      {"VarToStr", {true}, "True"},
      {"StrToInt", {"$10"}, 16},
      {"StrToInt", {" -12"}, -12},
      {"StrToFloat", {"1.5"}, 1.5},
  };
  for (const Case& c : cases) {
    const Variant r = value(c.name, c.args);
    EXPECT_EQ(r.type(), c.want.type()) << c.name;
    EXPECT_TRUE(compareOp(CmpOp::Eq, r, c.want)) << c.name << " gave " << varToStr(r);
  }
  EXPECT_EQ(value("StrToDate", {"05.03.2024"}).type(), varDate);
  const Variant dt = value("StrToDateTime", {"31.12.1899 06:00"});
  EXPECT_EQ(dt.type(), varDate);
  // "31.12.1899 06:00" is day 1 plus 6/24 = 0.25, giving 1.25.
  EXPECT_EQ(dt.toDouble(), 1.25);
  // 18/24 of a day is 0.75.
  EXPECT_EQ(value("StrToTime", {"18:00"}).toDouble(), 0.75);
  EXPECT_EQ(errorOf("StrToInt", {"12a"}), "'12a' is not a valid integer value");
  EXPECT_EQ(errorOf("StrToFloat", {"1,5"}), "'1,5' is not a valid floating point value");
  EXPECT_EQ(errorOf("StrToDate", {"31.02.2024"}), "'31.02.2024' is not a valid date");
  EXPECT_EQ(errorOf("StrToTime", {"25:00"}), "'25:00' is not a valid time");
  EXPECT_EQ(errorOf("StrToDateTime", {"x"}), "'x' is not a valid date and time");
  // A null argument cannot be cast to an integer, so this raises the invalid-variant-cast message.
  EXPECT_EQ(errorOf("IntToStr", {Variant::null()}), msg::kInvalidVarCast);
}

TEST(TFunctions, Formatting) {
  // A "%d" with no matching array element prints 0 instead of raising.
  EXPECT_EQ(value("Format", {"%d %d", arr({5})}).str(), "5 0");
  // "%s" applied to a float is rejected.
  EXPECT_EQ(errorOf("Format", {"%s", arr({1.5})}),
            "Format '%s' invalid or incompatible with argument");
  // A 300-character argument comes through whole, not cut to a fixed buffer.
  EXPECT_EQ(value("Format", {"%s", arr({std::string(300, 'a')})}).str().size(), 300u);
  // A date value formats with "%.2f" as its underlying number 1.5.
  EXPECT_EQ(value("Format", {"%s=%.2f", arr({"x", Variant::fromDate(1.5)})}).str(), "x=1.50");
  EXPECT_EQ(value("FormatFloat", {"#,##0.00", 1234.5}).str(), "1,234.50");
  // 1.75 is day 1 (31.12.1899) plus 0.75 of a day (18:00).
  EXPECT_EQ(value("FormatDateTime", {"yyyy-mm-dd hh:nn", 1.75}).str(), "1899-12-31 18:00");
  EXPECT_EQ(value("FormatMaskText", {"000-00;0;_", "12345"}).str(), "123-45");
}

TEST(TFunctions, Dates) {
  const Variant d = value("EncodeDate", {2024, 2, 29});
  EXPECT_EQ(d.type(), varDate);
  EXPECT_EQ(value("DateToStr", {d}).str(), "29.02.2024");
  // 2023 is not a leap year, and year 0 is out of range; both give the same encode error.
  EXPECT_EQ(errorOf("EncodeDate", {2023, 2, 29}), "Invalid argument to date encode");
  EXPECT_EQ(errorOf("EncodeDate", {0, 1, 1}), "Invalid argument to date encode");
  EXPECT_EQ(value("EncodeTime", {18, 0, 0, 0}).toDouble(), 0.75);
  EXPECT_EQ(errorOf("EncodeTime", {24, 0, 0, 0}), "Invalid argument to time encode");

  // DecodeDate's parameter 0 is the input date; parameters 1 to 3 receive year, month and day.
  const CallResult dd = call("DecodeDate", {d, 0, 0, 0});
  EXPECT_EQ(dd.params[1].toInt(), 2024);
  EXPECT_EQ(dd.params[2].toInt(), 2);
  EXPECT_EQ(dd.params[3].toInt(), 29);
  // 0.000011574 of a day is 0.9999936 s, just under one second. The expected second of 1 therefore
  // needs the decode to round, not truncate.
  const CallResult dt = call("DecodeTime", {1.5 + 0.000011574, 0, 0, 0, 0});  // 12:00:01
  EXPECT_EQ(dt.params[1].toInt(), 12);
  EXPECT_EQ(dt.params[2].toInt(), 0);
  EXPECT_EQ(dt.params[3].toInt(), 1);

  // With 7 for Saturday and 2 for Monday, Sunday is 1. A string argument is converted to a date
  // first.
  EXPECT_EQ(value("DayOfWeek", {Variant::fromDate(0)}).toInt(), 7);  // Saturday
  EXPECT_EQ(value("DayOfWeek", {"01.01.2024"}).toInt(), 2);          // Monday
  // 2000 is divisible by 400 and is a leap year; 1900 is divisible by 100 but not 400 and is not.
  EXPECT_TRUE(value("IsLeapYear", {2000}).toBool());
  EXPECT_FALSE(value("IsLeapYear", {1900}).toBool());
  // Months 13 and 0 give 0 rather than raising.
  const std::pair<std::vector<Variant>, int> months[] = {{{2000, 2}, 29}, {{1900, 2}, 28},
                                                         {{2023, 4}, 30}, {{2023, 12}, 31},
                                                         {{2023, 13}, 0}, {{2023, 0}, 0}};
  for (const auto& [args, want] : months) EXPECT_EQ(value("DaysInMonth", args).toInt(), want);

  const Variant today = value("Date"), now = value("Now"), time = value("Time");
  EXPECT_EQ(today.type(), varDate);
  // Date has no time fraction. Now falls within that day, and the 1.0001 margin allows for
  // midnight passing between the calls. Time is only a fraction of a day.
  EXPECT_EQ(today.toDouble(), std::floor(today.toDouble()));
  EXPECT_GE(now.toDouble(), today.toDouble());
  EXPECT_LT(now.toDouble(), today.toDouble() + 1.0001);
  EXPECT_LT(time.toDouble(), 1.0);
}

TEST(TFunctions, Strings) {
  struct Case {
    const char* name;
    std::vector<Variant> args;
    Variant want;
  };
  // Copy treats a start below 1 as 1 and clips the count at the string's end. Pos is
  // case-sensitive and returns 0 for an empty needle. NameCase uppercases only a letter that
  // follows a space, so a leading letter keeps its case. Chr keeps the low byte: 321 mod 256 is
  // 65, and -1 becomes 0xFF. CompareText returns only -1, 0 or 1.
  const Case cases[] = {
      {"Length", {"abc"}, 3},
      {"Length", {""}, 0},
      {"Copy", {"abcdef", 0, 3}, "abc"},  // the start counts as 1, the count stays 3
      {"Copy", {"abcdef", 2, 3}, "bcd"},
      {"Copy", {"abc", 4, 1}, ""},
      {"Copy", {"abc", 2, -1}, ""},
      {"Copy", {"abc", 2, 100}, "bc"},
      {"Copy", {"abc", -5, 2}, "ab"},
      {"Pos", {"", "abc"}, 0},
      {"Pos", {"B", "abc"}, 0},
      {"Pos", {"c", "abcabc"}, 3},
      {"Uppercase", {"ab\xE0\xB8"}, "AB\xC0\xA8"},  // Cyrillic too
      {"Lowercase", {"AB\xC0"}, "ab\xE0"},
      {"Trim", {"\t\r\n ab c \x01"}, "ab c"},
      {"NameCase", {" a b"}, " A B"},
      {"NameCase", {"a b"}, "a B"},
      {"NameCase", {"A BC"}, "A BC"},
      {"NameCase", {"ivan petrov"}, "ivan Petrov"},
      {"NameCase", {"x \xE8"}, "x \xC8"},
      {"CompareText", {"abc", "ABD"}, -1},
      {"CompareText", {"\xE0", "\xC0"}, 0},
      {"CompareText", {"b", "A"}, 1},
      {"Chr", {321}, "A"},
      {"Chr", {-1}, "\xFF"},
      {"Ord", {"\xC0z"}, 192},
      {"Ord", {""}, 0},
  };
  for (const Case& c : cases) {
    const Variant r = value(c.name, c.args);
    EXPECT_EQ(r.type(), c.want.type()) << c.name;
    EXPECT_TRUE(compareOp(CmpOp::Eq, r, c.want)) << c.name << " gave " << varToStr(r);
  }
  struct Edit {
    const char* name;
    std::vector<Variant> args;
    int param;
    const char* want;
  };
  // `param` selects the var parameter whose value after the call is checked. Delete leaves the
  // string unchanged for a start past the end, a start of 0 or a count of 0, and clips a long
  // count. Insert at a position past the end appends, and at 0 prepends. SetLength pads with
  // spaces and treats a negative length as 0.
  const Edit edits[] = {
      {"Delete", {"abc", 5, 1}, 0, "abc"},      {"Delete", {"abc", 0, 1}, 0, "abc"},
      {"Delete", {"abc", 2, 0}, 0, "abc"},      {"Delete", {"abcdef", 2, 2}, 0, "adef"},
      {"Delete", {"abcdef", 5, 99}, 0, "abcd"}, {"Insert", {"x", "abc", 9}, 1, "abcx"},
      {"Insert", {"x", "abc", 0}, 1, "xabc"},   {"Insert", {"x", "abc", 2}, 1, "axbc"},
      {"SetLength", {"abcdef", 2}, 0, "ab"},    {"SetLength", {"ab", 4}, 0, "ab  "},
      {"SetLength", {"ab", -1}, 0, ""},
  };
  for (const Edit& e : edits)
    EXPECT_EQ(call(e.name, e.args).params[static_cast<std::size_t>(e.param)].str(), e.want)
        << e.name;
  EXPECT_EQ(errorOf("Length", {Variant::null()}), msg::kInvalidVarCast);
}

TEST(TFunctions, Mathematics) {
  // Ties round to even in both directions (2.5 gives 2, 3.5 gives 4, -2.5 gives -2). 2147483647.4
  // still fits in a 32-bit integer.
  const std::pair<double, int> rounds[] = {
      {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-2.5, -2}, {2.6, 3}, {-2.6, -3}, {2147483647.4, 2147483647}};
  for (auto [x, want] : rounds) EXPECT_EQ(value("Round", {x}).toInt(), want) << x;
  // Round returns an integer variant, while Int (below) keeps a double.
  EXPECT_EQ(value("Round", {2.5}).type(), varInteger);
  EXPECT_EQ(value("Trunc", {-2.7}).toInt(), -2);
  EXPECT_EQ(value("Trunc", {2147483647.9}).toInt(), 2147483647);
  const Variant i = value("Int", {-2.7});
  EXPECT_EQ(i.type(), varDouble);
  EXPECT_EQ(i.toDouble(), -2.0);
  EXPECT_NEAR(value("Frac", {-2.7}).toDouble(), -0.7, 1e-15);
  EXPECT_EQ(value("Sqrt", {2.25}).toDouble(), 1.5);
  EXPECT_EQ(value("Abs", {-3}).toDouble(), 3.0);
  EXPECT_NEAR(value("Tan", {std::atan(1.0)}).toDouble(), 1.0, 1e-15);
  EXPECT_NEAR(value("ArcTan", {1}).toDouble() * 4, value("Pi").toDouble(), 1e-15);
  EXPECT_EQ(value("Pi").toDouble(), 3.141592653589793);
  // e^-20000 is below the smallest double and becomes 0 with no error.
  EXPECT_EQ(value("Exp", {-20000}).toDouble(), 0.0);  // underflow passes silently
  EXPECT_EQ(value("Ln", {1}).toDouble(), 0.0);
  struct Failure {
    const char* name;
    Variant arg;
    std::string_view message;
  };
  // Results outside 32-bit range raise integer overflow, and domain errors and NaN raise invalid
  // operation. Ln of either zero raises zero divide, and e^710 exceeds the largest double.
  // Infinity counts as overflow for Exp, Ln and Abs, but as invalid operation for Sqrt, Sin and
  // Round.
  const Failure failures[] = {
      {"Round", 3e9, msg::kIntOverflow},  {"Round", -2147483649.0, msg::kIntOverflow},
      {"Trunc", 1e10, msg::kIntOverflow}, {"Trunc", -3e9, msg::kIntOverflow},
      {"Sqrt", -1, msg::kInvalidOp},      {"Ln", -1, msg::kInvalidOp},
      {"Ln", 0, msg::kZeroDivide},        {"Exp", 20000, msg::kOverflow},
      {"Exp", 710, msg::kOverflow},       {"Sin", Variant::null(), msg::kInvalidVarCast},
      {"Exp", kNaN, msg::kInvalidOp},     {"Exp", kInf, msg::kOverflow},
      {"Ln", kNaN, msg::kInvalidOp},      {"Ln", kInf, msg::kOverflow},
      {"Ln", -0.0, msg::kZeroDivide},     {"Ln", -kInf, msg::kInvalidOp},
      {"Sqrt", kInf, msg::kInvalidOp},    {"Sin", kInf, msg::kInvalidOp},
      {"Cos", kNaN, msg::kInvalidOp},     {"Abs", kInf, msg::kOverflow},
      {"Abs", kNaN, msg::kInvalidOp},     {"Round", kInf, msg::kInvalidOp},
      {"Trunc", kNaN, msg::kInvalidOp},
  };
  for (const Failure& f : failures)
    EXPECT_EQ(errorOf(f.name, {f.arg}), f.message) << f.name << " " << f.arg.toString();
  // Exp of negative infinity is exactly 0, not an error.
  EXPECT_EQ(value("Exp", {-kInf}).toDouble(), 0.0);
  // The square root of -0.0 keeps the negative sign.
  EXPECT_TRUE(std::signbit(value("Sqrt", {-0.0}).toDouble()));
  // Rounded twice through extended: the tie between 2 - 2^-52 and 2 goes to the even 2, where
  // the double's own square root gives 2 - 2^-52.
  EXPECT_EQ(value("Sqrt", {4 - 0x1p-51}).toDouble(), 2.0);
}

// The numeric form of a routine is its binding's computation: the same number of the same kind,
// and false wherever the binding raises.
TEST(TFunctions, NumericFormsAgreeWithTheirBindings) {
  // The inputs cover zeros of both signs, ties, a subnormal, overflow and underflow edges, 32-bit
  // limits, infinities, NaN and the double-rounding case from Mathematics.
  const double args[] = {0.0,          -0.0,   0.5,   2.5,      -2.5,        1.0,
                         -1.0,         1e-310, 710.0, -20000.0, 3e9,         -3e9,
                         2147483647.4, kInf,   -kInf, kNaN,     4 - 0x1p-51, 123.456};
  for (const char* name : {"Sin", "Cos", "Sqrt", "Exp", "Ln", "Abs", "Round", "Trunc"}) {
    auto* helper = dynamic_cast<TfsMethodHelper*>(GlobalScript()->FindLocal(name));
    // Each of these eight routines must provide a Numeric form.
    ASSERT_TRUE(helper && helper->Numeric) << name;
    for (const double x : args) {
      QuickResult out{};
      const bool quick = helper->Numeric({false, 0, x}, out);
      const std::string error = errorOf(name, {x});
      // The numeric form must fail for exactly the inputs where the full call raises a
      // ScriptError.
      EXPECT_EQ(quick, error.empty()) << name << "(" << x << ")";
      if (!quick || !error.empty()) continue;
      const Variant v = value(name, {x});
      // The result kind must match: integer for the integer-valued variant, double otherwise.
      EXPECT_EQ(out.isInteger, v.type() == varInteger) << name << "(" << x << ")";
      if (out.isInteger)
        EXPECT_EQ(out.i, v.toInt()) << name << "(" << x << ")";
      else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(out.d), std::bit_cast<std::uint64_t>(v.toDouble()))
            << name << "(" << x << ")";
    }
  }
}

TEST(TFunctions, IncDecAndExceptions) {
  // A double operand stays a double, and the default step of 1 applies when no second argument is
  // given.
  EXPECT_EQ(call("Inc", {2.5}).params[0].toDouble(), 3.5);
  EXPECT_EQ(call("Inc", {5}).params[0].toInt(), 6);
  EXPECT_EQ(call("Inc", {5, 10}).params[0].toInt(), 15);
  EXPECT_EQ(call("Dec", {5, 2}).params[0].toInt(), 3);
  // Incrementing the largest 32-bit integer gives the double 2147483648 instead of wrapping.
  EXPECT_EQ(call("Inc", {2147483647}).params[0].toDouble(), 2147483648.0);
  // A string operand follows the "+" rule for a string and an integer: read as a number.
  EXPECT_EQ(call("Inc", {"41"}).params[0].toDouble(), 42.0);
  // "a" cannot be read as a number, so the increment raises an invalid cast.
  EXPECT_EQ(errorOf("Inc", {"a", 1}), msg::kInvalidVarCast);
  // RaiseException's argument becomes the ScriptError message unchanged.
  EXPECT_EQ(errorOf("RaiseException", {"boom"}), "boom");
}

TEST(TFunctions, ShowMessageGoesThroughTheHook) {
  std::vector<std::string> shown;
  // The hook captures each message; it is cleared afterwards so later tests use no hook.
  SetShowMessageHook([&](std::string_view text) { shown.emplace_back(text); });
  call("ShowMessage", {42});
  call("ShowMessage", {value("Now")});
  SetShowMessageHook(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "42");
  // A date value shows as a date and time, not as a number.
  EXPECT_NE(shown[1].find('.'), std::string::npos);
  // 10 characters is a date alone (a zero time part, as DateTimeToStr(2.0) shows); 19 is a date
  // with a time.
  EXPECT_EQ(shown[1].size() == 10 || shown[1].size() == 19, true) << shown[1];
}

TEST(TFunctions, RandomIsTheLinearCongruentialGenerator) {
  RandSeed() = 0;
  // With seed 0 the next seed is 0*134775813+1 = 1, and the value is seed / 2^32.
  EXPECT_EQ(value("Random").toDouble(), 1 / 4294967296.0);
  // From seed 1 the next seed is 134775813+1 = 134775814.
  EXPECT_EQ(value("Random").toDouble(), 134775814 / 4294967296.0);
  RandSeed() = 0xFFFFFFFFu;
  const double r = value("Random").toDouble();  // wraps modulo 2^32
  // The product is computed in 32-bit unsigned arithmetic, so it wraps exactly as the generator's
  // seed does.
  EXPECT_EQ(r, static_cast<std::uint32_t>(0xFFFFFFFFu * 134775813u + 1u) / 4294967296.0);
  // Any 32-bit seed divided by 2^32 is below 1.
  EXPECT_LT(r, 1.0);
  value("Randomize");
  const std::uint32_t seeded = RandSeed();
  value("Random");
  // Randomize sets an unpredictable seed, so only one step of the recurrence from it is checked.
  EXPECT_EQ(RandSeed(), seeded * 134775813u + 1u);
}

TEST(TFunctions, Validators) {
  struct Case {
    const char* name;
    Variant arg;
    bool want;
  };
  // Validators return false for bad input, including null and an impossible date, instead of
  // raising.
  const Case cases[] = {
      {"ValidInt", "12", true},          {"ValidInt", "1.5", false},
      {"ValidInt", "", false},           {"ValidInt", Variant::null(), false},
      {"ValidFloat", "1.5", true},       {"ValidFloat", "1.5x", false},
      {"ValidDate", "29.02.2024", true}, {"ValidDate", "29.02.2023", false},
      {"ValidDate", "abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(value(c.name, {c.arg}).toBool(), c.want) << c.name << " " << varToStr(c.arg);
}

class Probe final : public Dispatch {
 public:
  // Reports id 1 for every name, but success only for "Ping".
  OleStatus lookup(std::string_view name, DispId& id) override {
    id = 1;
    return name == "Ping" ? kOleOk : kOleUnknownName;
  }
  // Ignores the id and arguments and answers every call with "pong".
  OleStatus invoke(DispId, DispatchFlags, std::span<Variant>, ByRefMask, Variant* result) override {
    if (result) *result = "pong";
    return kOleOk;
  }
};

TEST(TFunctions, CreateOleObjectThroughTheProgIdRegistry) {
  // An unregistered ProgId raises the invalid class string error.
  EXPECT_EQ(errorOf("CreateOleObject", {"No.Such.Server"}), "Invalid class string");
  RegisterProgId("Kvoran.Probe", [] { return DispatchPtr(new Probe); });
  // The lowercase name still finds the registration, so ProgId lookup here ignores case.
  const Variant obj = value("CreateOleObject", {"kvoran.probe"});
  // The object already created keeps working after its ProgId is removed; only new creations fail.
  UnregisterProgId("Kvoran.Probe");
  ASSERT_TRUE(obj.isDispatch());
  ASSERT_NE(obj.dispatch(), nullptr);
  EXPECT_EQ(CallMember(obj, "Ping", kDispatchMethod, {}).str(), "pong");
  EXPECT_EQ(errorOf("CreateOleObject", {"Kvoran.Probe"}), "Invalid class string");
}

TEST(TFunctions, VarArrayCreate) {
  // Bounds are low/high pairs, one per dimension; {0, 2} gives one dimension of 3 elements.
  const Variant a = value("VarArrayCreate", {arr({0, 2}), varVariant});
  EXPECT_EQ(a.arrayDimCount(), 1);
  EXPECT_EQ(a.arrayElementCount(), 3u);
  EXPECT_EQ(a.arrayHighBound(), 2);
  const Variant m = value("VarArrayCreate", {arr({1, 3, 0, 1}), varInteger});
  EXPECT_EQ(m.arrayDimCount(), 2);
  EXPECT_EQ(m.arrayLowBound(1), 1);
  EXPECT_EQ(m.arrayHighBound(2), 1);
  // The array's type is the array flag combined with the element type.
  EXPECT_EQ(m.type(), varArray | varInteger);
  // Bound values are converted: "1" becomes 1 and 2.4 becomes 2, giving a high bound of 2.
  EXPECT_EQ(value("VarArrayCreate", {arr({"1", 2.4}), varVariant}).arrayHighBound(), 2);
  // All of these fail with the same message: an odd bound count, a string element type, unknown
  // type codes 999 and -1, empty bounds, non-array bounds, and a low bound above the high one.
  const std::vector<Variant> bad[] = {
      {arr({1}), varVariant},    {arr({0, 2}), varString}, {arr({0, 2}), 999},
      {arr({}), varVariant},     {5, varVariant},          {arr({0, 2}), -1},
      {arr({3, 1}), varVariant},
  };
  for (const auto& args : bad) EXPECT_EQ(errorOf("VarArrayCreate", args), msg::kVarArrayCreate);
}

}  // namespace
}  // namespace kv::engine
