// Library routines called through the call by position and the lowered records: each case runs
// in a script's main block and inside a routine (called twice), with a line handler and
// without one, under every lowering choice, and gives what the tree alone gives (the last
// reported place included) and the value or error the routines give: out-of-range arguments,
// empty texts, values of other kinds, texts the routine must leave alone, and texts shared
// with the caller.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "tree_and_lowered.h"

namespace kv::engine::testing {
namespace {

const BlockCase kCases[] = {
    // IntToStr.
    {"IntToStr of MinInt and MaxInt", "i: Integer;",
     "i := -2147483647 - 1; r := IntToStr(i) + ' ' + IntToStr(2147483647);",
     "-2147483648 2147483647", ""},
    {"IntToStr of a float rounds to even", "v: Variant;", "v := 2.5; r := IntToStr(v);", "2", ""},
    {"IntToStr of a text that is no number", "v: Variant;", "v := 'x1'; r := IntToStr(v);", "",
     "Invalid variant type conversion"},
    // Length.
    {"Length of texts", "s, t: string;",
     "s := ''; t := 'abc'; r := Length(s) * 100 + Length(t) * 10 + Length('xy');", "32", ""},
    {"Length of a number and of a float Variant", "v, w: Variant;",
     "v := 12345; w := 2.5; r := Length(v) * 10 + Length(w);", "53", ""},
    {"Length of null", "v: Variant;", "v := Null; r := Length(v);", "",
     "Invalid variant type conversion"},
    {"Length of an array", "v: Variant;", "v := VarArrayCreate([0, 1], 12); r := Length(v);", "",
     "Invalid variant type conversion"},
    {"Length in a loop of string variables", "i, n: Integer; s: string;",
     "n := 0; for i := 1 to 30 do begin s := IntToStr(i * 37); n := n + Length(s); end; r := n;",
     "91", ""},
    // Copy.
    {"Copy within and past the text", "s: string;",
     "s := 'abcdef'; r := Copy(s, 2, 3) + '|' + Copy(s, 4, 100) + '|' + Copy(s, 0, 2) + '|' +\n"
     "  Copy(s, -2147483647 - 1, 2147483647) + '|' + Copy(s, 6, 1);",
     "bcd|def|ab|abcdef|f", ""},
    {"Copy that gives the empty text", "s: string;",
     "s := 'abc'; r := '[' + Copy(s, 4, 1) + Copy(s, 2, -1) + Copy(s, 2, 0) + Copy('', 1, 1) + "
     "']';",
     "[]", ""},
    {"a text longer than a short string", "s: string;",
     "s := 'abcdefghijklmnopqrstuvwxyz0123456789';\n"
     "r := Copy(s, 20, 10) + IntToStr(Pos('xyz0', s)) + IntToStr(Length(s));",
     "tuvwxyz0122436", ""},
    {"Copy with an index that is no number", "s: string; v: Variant;",
     "s := 'abc'; v := 'x'; r := Copy(s, v, 1);", "", "Invalid variant type conversion"},
    // Pos.
    {"Pos of empty texts", "s: string;",
     "s := ''; r := IntToStr(Pos('', 'abc')) + IntToStr(Pos('a', s)) + IntToStr(Pos('', s)) +\n"
     "  IntToStr(Pos('c', 'abc')) + IntToStr(Pos('abcd', 'abc'));",
     "00030", ""},
    {"Pos of a number in a text", "v: Variant; s: string;",
     "v := 45; s := '12345'; r := Pos(v, s);", "4", ""},
    {"Pos of null", "v: Variant;", "v := Null; r := Pos(v, 'a');", "",
     "Invalid variant type conversion"},
    // Format and the array constructor of its arguments.
    {"Format of variables of every kind in a loop", "i: Integer; x: Double; s: string; v: Variant;",
     "r := '';\n"
     "for i := 1 to 3 do begin\n"
     "  x := i / 8; s := Copy('abc', 1, i); v := i * 10;\n"
     "  r := r + Format('%d %.3f %s %d|', [i, x, s, v]);\n"
     "end;",
     "1 0.125 a 10|2 0.250 ab 20|3 0.375 abc 30|", ""},
    {"an array constructor is an array of its own", "v, w: Variant;",
     "v := [1, 'a', 2.5]; w := v; w[0] := 7;\n"
     "r := VarToStr(v[0]) + VarToStr(w[0]) + v[1] + FloatToStr(v[2]);",
     "17a2.5", ""},
    {"Format of a Variant holding an array, of one value, of a nested array", "v: Variant;",
     "v := [3, 'q']; r := Format('%d%s', v);\n"
     "v := 5; r := r + Format('%d', v);\n"
     "v := [[1, 2], 'z']; r := r + Format('%d%s', v);",
     "3q50z", ""},
    {"Format of an argument of the wrong kind", "i: Integer;",
     "i := 2; r := Format('%d %s %d', [i = 3, 'a' + 'b', Length('abc')]);", "",
     "Format '%d %s %d' invalid or incompatible with argument"},
    {"an element of the constructor that raises", "i: Integer;",
     "i := 0; r := 1;\nr := Format('%d', [10 div i]);", "", "Division by zero"},
    // Texts the routine only reads, or changes in its own copy: the caller's stay.
    {"arguments stay as the caller had them", "s, t, u: string;",
     "s := 'ab cd'; t := s; u := NameCase(s) + Uppercase(t) + Trim(' ' + s + ' ');\n"
     "r := s + '|' + t + '|' + u;",
     "ab cd|ab cd|ab CdAB CDab cd", ""},
    {"a shared text changed by reference", "s, t: string;",
     "s := 'abcdef'; t := s; Delete(t, 2, 2); Insert('XY', s, 3); r := s + '|' + t;",
     "abXYcdef|adef", ""},
    {"nested calls of the same routine", "s: string;",
     "s := 'abcdefgh'; r := Copy(Copy(s, 2, 5), 2, 2) + IntToStr(Length(Copy(s, 3, 10)));", "cd6",
     ""},
    {"text routines of other kinds of value", "i: Integer; v: Variant;",
     "i := 65; v := 'z'; r := Chr(i) + IntToStr(Ord(v)) + IntToStr(Ord('')) +\n"
     "  IntToStr(CompareText('abc', 'ABD')) + IntToStr(CompareText(v, 'Z'));",
     "A1220-10", ""},
    // An error inside an argument: the routine is not called, the place is the statement's.
    {"an argument that raises", "i: Integer; s: string;",
     "s := 'abc'; i := 0; r := 1;\nr := Length(Copy(s, 10 div i, 1));", "", "Division by zero"},
    {"text routines in numeric expressions", "i, n: Integer; s: string; x: Double;",
     "n := 0; x := 0; s := 'a9b99';\n"
     "for i := 1 to 20 do begin\n"
     "  n := n + Length(s) + Pos('9', s) + Ord(s) - CompareText(s, 'A9B99');\n"
     "  x := x + Length(s) / 2;\n"
     "  if Pos('b', s) > 2 then n := n + 1;\n"
     "end;\n"
     "r := IntToStr(n) + ' ' + FloatToStr(x);",
     "2100 50", ""},
};

TEST(LibraryCalls, GiveWhatTheTreeGives) {
  checkCases(kCases);
}

}  // namespace
}  // namespace kv::engine::testing
