/*
 * These tests check ParseRoutinePrototype, which reads a Pascal-style routine declaration into a
 * TfsCustomVariable holding a name, a result type name and code, and a list of TfsParamItem. The
 * helper describe prints that result back as one line, so each case is a single string comparison.
 * The cases cover the standard library's registration texts, type codes, parameter groups,
 * modifiers, defaults and non-ASCII names. They also check that malformed text raises ScriptError
 * and that every prefix of a prototype ends. The last test checks that ReadRoutineHeader, the
 * quick header reader, either matches the full reading's name and result type or gives nothing.
 */
#include "engine/runtime/prototype.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

// The routine as one line: name, parameters with their modifiers and defaults, result.
//   "Inc(var i: Integer; incr: Integer = 1)"
std::string describe(const TfsCustomVariable& r) {
  // The output starts from the bare name, with no "function" or "procedure" keyword. A routine
  // with zero parameters gets no brackets, so "procedure P()" and "procedure P" both print "P".
  std::string out = r.Name;
  if (r.Count() > 0) {
    out += "(";
    for (int i = 0; i < r.Count(); ++i) {
      // Param returns a pointer that is dereferenced without a check; the Count() bound keeps i in
      // range.
      const TfsParamItem& p = *r.Param(i);
      // Grouped names come back as separate parameters, so "Year, Month, Day: Word" prints as
      // three entries joined by "; ".
      if (i > 0) out += "; ";
      // Only var is printed. A const modifier is read but leaves no flag here, so "const S:
      // string" prints as "S: string".
      if (p.IsVarParam) out += "var ";
      out += p.Name + ": " + p.TypeName;
      // The default is printed through varToStr, so "$10" shows as 16 and "nil" shows as 0. A
      // parameter not marked optional prints no default at all.
      if (p.IsOptional) out += " = " + varToStr(p.DefValue);
    }
    out += ")";
  }
  // An empty TypeName means the routine has no result, which is how every procedure comes back;
  // "procedure Randomize" prints just "Randomize".
  if (!r.TypeName.empty()) out += ": " + r.TypeName;
  return out;
}

std::string parse(std::string_view prototype) {
  // The result is dereferenced directly, so a ScriptError from a malformed text leaves the test
  // rather than being printed.
  return describe(*ParseRoutinePrototype(prototype));
}

// The standard library's registration texts, letter for letter, as they are read.
TEST(ParseRoutinePrototype, ReadsEveryStandardLibraryPrototype) {
  struct Case {
    const char* prototype;
    const char* expected;
  };
  const Case cases[] = {
      {"function IntToStr(i: Integer): String", "IntToStr(i: Integer): String"},
      {"function FloatToStr(e: Extended): String", "FloatToStr(e: Extended): String"},
      {"function DateToStr(e: Extended): String", "DateToStr(e: Extended): String"},
      {"function TimeToStr(e: Extended): String", "TimeToStr(e: Extended): String"},
      {"function DateTimeToStr(e: Extended): String", "DateTimeToStr(e: Extended): String"},
      {"function VarToStr(v: Variant): String", "VarToStr(v: Variant): String"},
      {"function StrToInt(s: String): Integer", "StrToInt(s: String): Integer"},
      {"function StrToFloat(s: String): Extended", "StrToFloat(s: String): Extended"},
      {"function StrToDate(s: String): Extended", "StrToDate(s: String): Extended"},
      {"function StrToTime(s: String): Extended", "StrToTime(s: String): Extended"},
      {"function StrToDateTime(s: String): Extended", "StrToDateTime(s: String): Extended"},
      {"function Format(Fmt: String; Args: array): String",
       "Format(Fmt: String; Args: array): String"},
      {"function FormatFloat(Fmt: String; Value: Extended): String",
       "FormatFloat(Fmt: String; Value: Extended): String"},
      {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String",
       "FormatDateTime(Fmt: String; DateTime: TDateTime): String"},
      {"function FormatMaskText(EditMask: string; Value: string): string",
       "FormatMaskText(EditMask: string; Value: string): string"},
      {"function EncodeDate(Year, Month, Day: Word): TDateTime",
       "EncodeDate(Year: Word; Month: Word; Day: Word): TDateTime"},
      {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)",
       "DecodeDate(Date: TDateTime; var Year: Word; var Month: Word; var Day: Word)"},
      {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime",
       "EncodeTime(Hour: Word; Min: Word; Sec: Word; MSec: Word): TDateTime"},
      {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)",
       "DecodeTime(Time: TDateTime; var Hour: Word; var Min: Word; var Sec: Word; "
       "var MSec: Word)"},
      {"function Date: TDateTime", "Date: TDateTime"},
      {"function Time: TDateTime", "Time: TDateTime"},
      {"function Now: TDateTime", "Now: TDateTime"},
      {"function DayOfWeek(aDate: DateTime): Integer", "DayOfWeek(aDate: DateTime): Integer"},
      {"function IsLeapYear(Year: Word): Boolean", "IsLeapYear(Year: Word): Boolean"},
      {"function DaysInMonth(nYear, nMonth: Integer): Integer",
       "DaysInMonth(nYear: Integer; nMonth: Integer): Integer"},
      {"function Length(s: String): Integer", "Length(s: String): Integer"},
      {"function Copy(s: String; from, count: Integer): String",
       "Copy(s: String; from: Integer; count: Integer): String"},
      {"function Pos(substr, s: String): Integer", "Pos(substr: String; s: String): Integer"},
      // A procedure has no result, whatever follows its parameters.
      {"procedure Delete(var s: String; from, count: Integer): String",
       "Delete(var s: String; from: Integer; count: Integer)"},
      {"procedure Insert(s: String; var s2: String; pos: Integer): String",
       "Insert(s: String; var s2: String; pos: Integer)"},
      {"function Uppercase(s: String): String", "Uppercase(s: String): String"},
      {"function Lowercase(s: String): String", "Lowercase(s: String): String"},
      {"function Trim(s: String): String", "Trim(s: String): String"},
      {"function NameCase(s: String): String", "NameCase(s: String): String"},
      {"function CompareText(s, s1: String): Integer",
       "CompareText(s: String; s1: String): Integer"},
      {"function Chr(i: Integer): Char", "Chr(i: Integer): Char"},
      {"function Ord(ch: Char): Integer", "Ord(ch: Char): Integer"},
      {"procedure SetLength(var S: String; L: Integer)", "SetLength(var S: String; L: Integer)"},
      {"function Round(e: Extended): Integer", "Round(e: Extended): Integer"},
      {"function Trunc(e: Extended): Integer", "Trunc(e: Extended): Integer"},
      {"function Int(e: Extended): Integer", "Int(e: Extended): Integer"},
      {"function Frac(X: Extended): Extended", "Frac(X: Extended): Extended"},
      {"function Sqrt(e: Extended): Extended", "Sqrt(e: Extended): Extended"},
      {"function Abs(e: Extended): Extended", "Abs(e: Extended): Extended"},
      {"function Sin(e: Extended): Extended", "Sin(e: Extended): Extended"},
      {"function Cos(e: Extended): Extended", "Cos(e: Extended): Extended"},
      {"function ArcTan(X: Extended): Extended", "ArcTan(X: Extended): Extended"},
      {"function Tan(X: Extended): Extended", "Tan(X: Extended): Extended"},
      {"function Exp(X: Extended): Extended", "Exp(X: Extended): Extended"},
      {"function Ln(X: Extended): Extended", "Ln(X: Extended): Extended"},
      {"function Pi: Extended", "Pi: Extended"},
      {"procedure Inc(var i: Integer; incr: Integer = 1)",
       "Inc(var i: Integer; incr: Integer = 1)"},
      {"procedure Dec(var i: Integer; decr: Integer = 1)",
       "Dec(var i: Integer; decr: Integer = 1)"},
      {"procedure RaiseException(Param: String)", "RaiseException(Param: String)"},
      {"procedure ShowMessage(Msg: Variant)", "ShowMessage(Msg: Variant)"},
      {"procedure Randomize", "Randomize"},
      {"function Random: Extended", "Random: Extended"},
      {"function ValidInt(cInt: String): Boolean", "ValidInt(cInt: String): Boolean"},
      {"function ValidFloat(cFlt: String): Boolean", "ValidFloat(cFlt: String): Boolean"},
      {"function ValidDate(cDate: String): Boolean", "ValidDate(cDate: String): Boolean"},
      {"function CreateOleObject(ClassName: String): Variant",
       "CreateOleObject(ClassName: String): Variant"},
      {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant",
       "VarArrayCreate(Bounds: Array; Typ: Integer): Variant"},
  };
  // Pins the table at 62 rows, so a row dropped or added by accident fails the build instead of
  // shrinking the test quietly.
  static_assert(std::size(cases) == 62);
  // The prototype is streamed as the failure message, so a mismatch names its own row.
  for (const Case& c : cases) EXPECT_EQ(parse(c.prototype), c.expected) << c.prototype;
}

TEST(ParseRoutinePrototype, GivesTypeCodesByTypeName) {
  auto r = ParseRoutinePrototype("function DayOfWeek(aDate: DateTime; n: Extended): Integer");
  // The result type name "Integer" maps to tcInteger, and the parameter type "Extended" below maps
  // to tcFloat.
  EXPECT_EQ(r->TypeCode, tcInteger);
  EXPECT_EQ(r->Param(0)->TypeCode, tcClass);  // "DateTime" is no registered type
  EXPECT_EQ(r->Param(1)->TypeCode, tcFloat);
  auto p = ParseRoutinePrototype("procedure Randomize");
  // A procedure reports tcClass, the same code an unregistered type name gets. Only the empty
  // TypeName tells the two apart.
  EXPECT_EQ(p->TypeCode, tcClass);
  EXPECT_EQ(p->TypeName, "");
  EXPECT_EQ(p->Count(), 0);
}

TEST(ParseRoutinePrototype, ReadsModifiersGroupsAndDefaults) {
  struct Case {
    const char* prototype;
    const char* expected;
  };
  // Each expected string is in describe's format, so modifiers and defaults show exactly as they
  // were kept.
  const Case cases[] = {
      // Only the last name of a group with a default is optional.
      {"procedure P(a, b: Integer = 5)", "P(a: Integer; b: Integer = 5)"},
      {"procedure P(const S: string; var N: Integer)", "P(S: string; var N: Integer)"},
      {"procedure P(var const a: Integer)", "P(var a: Integer)"},
      {"procedure P(s: String = 'It''s')", "P(s: String = It's)"},
      {"procedure P(h: Integer = $10)", "P(h: Integer = 16)"},
      {"procedure P(n: Integer = -3)", "P(n: Integer = -3)"},
      {"procedure P(b: Boolean = True)", "P(b: Boolean = True)"},
      {"procedure P(o: TObject = NIL)", "P(o: TObject = 0)"},
      // A default of Null, or of a name GlobalScript does not know, leaves it required.
      {"procedure P(v: Variant = Null)", "P(v: Variant)"},
      {"procedure P(v: Variant = NoSuchConstant)", "P(v: Variant)"},
      // A ';' before any ':' drops the names read so far.
      {"procedure P(a; b: Integer)", "P(b: Integer)"},
      {"procedure P()", "P"},
      {"procedure P { a comment } (a: Integer)", "P(a: Integer)"},
      {"function F(a: Integer)", "F(a: Integer): Integer"},  // type after the last ':'
      {"function F: { result } Boolean;", "F: Boolean"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.prototype), c.expected) << c.prototype;
}

TEST(ParseRoutinePrototype, MarksOptionalParametersWithTheirDefaults) {
  auto nilDefault = ParseRoutinePrototype("procedure P(o: TObject = nil)");
  EXPECT_TRUE(nilDefault->Param(0)->IsOptional);
  // A nil default is kept as varInteger 0 rather than a null Variant. That is why it marks the
  // parameter optional, while Null below does not.
  EXPECT_EQ(nilDefault->Param(0)->DefValue.type(), varInteger);
  EXPECT_EQ(nilDefault->Param(0)->DefValue.rawInt(), 0);
  auto nullDefault = ParseRoutinePrototype("procedure P(v: Variant = Null)");
  EXPECT_FALSE(nullDefault->Param(0)->IsOptional);
  // The Null default is dropped, so the only parameter counts as required: 1 of 1.
  EXPECT_EQ(nullDefault->RequiredParamCount(), 1);
  auto floatDefault = ParseRoutinePrototype("procedure P(f: Extended = 2.5)");
  EXPECT_EQ(floatDefault->Param(0)->DefValue.type(), varDouble);
  EXPECT_DOUBLE_EQ(floatDefault->Param(0)->DefValue.rawDouble(), 2.5);
  auto group = ParseRoutinePrototype("procedure P(a, b: Integer = 5)");
  // In "a, b: Integer = 5" only b takes the default. The DefValue of a stays null, so
  // RequiredParamCount is 1 of the 2 parameters.
  EXPECT_TRUE(group->Param(0)->DefValue.isNull());
  EXPECT_EQ(group->RequiredParamCount(), 1);
}

TEST(ParseRoutinePrototype, KeepsACyrillicNameAsWritten) {
  // The name is non-ASCII bytes followed by ASCII. The reader must take every byte as a name
  // character and keep the name byte for byte, with no case change or conversion.
  const std::string name = "\xCF\xF0\xE8\xE2\xE5\xF2_abc";  // "Привет_abc"
  auto r = ParseRoutinePrototype("function " + name + "(\xF7\xE8\xF1\xEB\xEE: Integer): String");
  EXPECT_EQ(r->Name, name);
  EXPECT_EQ(r->Param(0)->Name, "\xF7\xE8\xF1\xEB\xEE");
}

TEST(ParseRoutinePrototype, RejectsMalformedPrototypesWithAClearError) {
  const char* cases[] = {
      "",
      "   ",
      "function",
      "function F",                    // no result type
      "function F(a: Integer",         // the list never closes
      "procedure P(a",                 //
      "procedure P(a:",                //
      "procedure P(a: Integer;",       //
      "procedure P(a: Integer = )",    //
      "procedure P(a: Integer = -)",   //
      "procedure P(a: Integer = -x)",  //
      "procedure P(1: Integer)",       //
      "procedure P(a b)",              //
      "procedure P((a: Integer)",      //
      "procedure P(a: Integer = 'open)",
      "procedure P(a: Integer { comment runs out",
      "function F(a: Integer): ",
  };
  // Each text must raise ScriptError; any other exception type escapes the loop and fails the
  // whole test.
  for (const char* text : cases) {
    try {
      ParseRoutinePrototype(text);
      // ADD_FAILURE rather than FAIL, so one accepted text is reported and the loop goes on to the
      // rest.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ScriptError& e) {
      // Only the start of the message is fixed; whatever detail follows it is not checked.
      EXPECT_NE(std::string(e.what()).find("Invalid routine prototype"), std::string::npos) << text;
    }
  }
}

// Every cut of a well-formed prototype ends, either read or refused: no loop, no read past
// the text (the sanitizer build watches the reads).
TEST(ParseRoutinePrototype, EndsOnEveryPrefixOfAPrototype) {
  // The third text also holds a quoted string with a doubled quote, a hex and a negative default,
  // and three comment styles. Cuts therefore land inside each of these.
  const std::string texts[] = {
      "procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)",
      "procedure Inc(var i: Integer; incr: Integer = 1)",
      "procedure P(s: String = 'It''s'; h: Integer = $1F; n: Integer = -2) { c } (* d *) // e",
  };
  for (const std::string& text : texts) {
    // n runs up to and including text.size(), so the empty prefix and the whole text are both
    // tried.
    for (std::size_t n = 0; n <= text.size(); ++n) {
      try {
        // Prefixes that read well are discarded; a refusal is caught. Only a hang, a crash or
        // another exception type shows up as a failure.
        ParseRoutinePrototype(std::string_view(text).substr(0, n));
      } catch (const ScriptError&) {
      }
    }
  }
}

// The quick reading of a prototype's head gives what the full reading gives, or nothing where
// the head is not plain ASCII words (the full reading then decides).
TEST(ReadRoutineHeader, AgreesWithTheFullReadingOrGivesNothing) {
  // Agreement must hold through an upper-case keyword, doubled spaces, a trailing ';' and a
  // trailing brace comment.
  const char* agreeing[] = {
      "function Copy(s: String; from, count: Integer): String",
      "procedure Inc(var i: Integer; incr: Integer = 1)",
      "procedure Randomize",
      "FUNCTION  Now :  DateTime",
      "function F(a: Integer = -1): Extended;",
      "procedure P;",
      "procedure Q(x: Variant);",
      "function F: Integer {x}",
  };
  for (const char* prototype : agreeing) {
    // Only Name and TypeName are compared with the full reading; the quick reader's parameters are
    // not checked here.
    const auto header = ReadRoutineHeader(prototype);
    ASSERT_TRUE(header.has_value()) << prototype;
    const auto full = ParseRoutinePrototype(prototype);
    EXPECT_EQ(header->Name, full->Name) << prototype;
    EXPECT_EQ(header->TypeName, full->TypeName) << prototype;
  }
  const char* undecided[] = {
      "",
      "constructor Create(AOwner: TComponent)",
      "function",
      "function F(a: Integer)",          // the last ':' is a parameter's
      "function F: ",                    // no result type name
      "function \xC8\xEC\xFF: Integer",  // a Cyrillic name
      "function F\xFF(a: Integer): Integer",
      "function F.G: Integer",
      "function 1F: Integer",
  };
  // Each text must give an empty optional. "function F(a: Integer)" is one such text: the full
  // reading takes Integer as its result, but the header reader declines.
  for (const char* prototype : undecided)
    EXPECT_FALSE(ReadRoutineHeader(prototype).has_value()) << prototype;
}

}  // namespace
}  // namespace kv::engine
