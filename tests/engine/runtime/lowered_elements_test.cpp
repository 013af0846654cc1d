// Elements of script arrays read and written in the lowered records, and texts built by joining
// in a loop: each case runs as a script's main block and inside a routine, under every lowering
// choice, and gives what the tree alone gives (the error's text and the last reported place
// included): indexes out of the bounds, indexes that are no Integer, several dimensions, arrays
// shared by an assignment, values of other kinds in the elements, arrays made anew in a loop,
// elements passed by reference, and texts joined in place while another value shares them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tree_and_lowered.h"

namespace kv::engine::testing {
namespace {

const BlockCase kCases[] = {
    {"elements written, then summed", "a: array[0..9] of Integer; i, s: Integer;",
     "for i := 0 to 9 do a[i] := i * i;\n"
     "s := 0; for i := 0 to 9 do s := s + a[i];\n"
     "r := s;",
     "285", ""},
    {"Integer elements summed into a Double", "a: array[0..9] of Integer; i: Integer; s: Double;",
     "for i := 0 to 9 do a[i] := i;\n"
     "s := 0.5; for i := 0 to 9 do s := s + a[i];\n"
     "r := s;",
     "45.5", ""},
    {"elements in expressions and tests", "a: array[1..5] of Integer; i, j, t: Integer;",
     "a[1] := 4; a[2] := 1; a[3] := 5; a[4] := 2; a[5] := 3;\n"
     "for i := 1 to 4 do for j := 1 to 5 - i do\n"
     "  if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t; end;\n"
     "for i := 2 to 5 do a[i] := a[i - 1] * 10 + a[i];\n"
     "r := a[5] - a[1 + 1] div 2;",
     "12339", ""},
    {"the integer shortcut wraps an element", "a: array[0..1] of Integer; s: Integer;",
     "a[0] := 2147483647; a[1] := 1; s := 0; s := s + a[0] + a[1]; r := s;", "-2147483648", ""},
    // The bounds are checked on every access, with the error of the tree.
    {"a read above the bounds", "a: array[1..3] of Integer; i, s: Integer;",
     "s := 0; for i := 1 to 4 do s := s + a[i]; r := s;", "", "Variant array index out of bounds"},
    {"a write below the bounds", "a: array[1..3] of Integer; i: Integer;",
     "for i := 3 downto 0 do a[i] := i; r := 1;", "", "Variant array index out of bounds"},
    {"a read below the bounds in a test", "a: array[1..3] of Integer; i: Integer;",
     "i := 0; if a[i] = 0 then r := 1;", "", "Variant array index out of bounds"},
    // An index that is no Integer is converted as the value rules say, after it is computed.
    {"a Double index rounds to even", "a: array[0..3] of Integer; i: Integer; v: Variant;",
     "for i := 0 to 3 do a[i] := i * 10;\n"
     "v := 2.5; a[v - 1] := a[v - 1] + 1;\n"
     "r := a[v] * 1000 + a[v + 0.1] + a[v - 1];",
     "21051", ""},
    {"a text index", "a: array[0..3] of Integer; v: Variant;",
     "a[2] := 7; v := '2'; r := a[v]; v := '3'; a[v] := 5; r := r * 10 + a[3];", "75", ""},
    {"a text index that is no number", "a: array[0..3] of Integer; v: Variant;",
     "v := 'x'; r := a[v];", "", "Invalid variant type conversion"},
    {"an index out of the bounds after a conversion", "a: array[0..3] of Integer; v: Variant;",
     "v := 3.5; a[v] := 1;", "", "Variant array index out of bounds"},
    // Several dimensions: every index first, then the element.
    {"a two-dimensional array", "m: array[0..2, 1..3] of Integer; i, j, s: Integer;",
     "for i := 0 to 2 do for j := 1 to 3 do m[i, j] := i * 10 + j;\n"
     "s := 0; for i := 0 to 2 do for j := 1 to 3 do s := s * 2 + m[i, j];\n"
     "m[1, 2] := m[2, 3] + m[0, 1]; r := s * 100 + m[1, 2];",
     "150324", ""},
    {"a second index above its bounds", "m: array[0..2, 1..3] of Integer; i: Integer;",
     "i := 4; m[1, i] := 1;", "", "Variant array index out of bounds"},
    {"Double and text indexes of two dimensions", "m: array[0..2, 0..2] of Integer; v, w: Variant;",
     "m[2, 1] := 21; v := '1'; w := 2.5; r := m[w, v];", "21", ""},
    {"three dimensions, a Double written to an Integer element",
     "c: array[0..1, 0..2, 0..3] of Integer; i, j, k, s: Integer; v: Variant;",
     "for i := 0 to 1 do for j := 0 to 2 do for k := 0 to 3 do c[i, j, k] := i * 100 + j * 10 + "
     "k;\n"
     "v := 2.5; c[1, 2, 3] := v; s := 0; for k := 0 to 3 do s := s + c[1, 1, k];\n"
     "r := s * 10 + c[1, 2, 3];",
     "4462", ""},
    {"a shared two-dimensional array, then written", "m, n: array[0..1, 0..1] of Integer;",
     "m[1, 1] := 7; n := m; m[1, 1] := 8; n[0, 1] := 3; r := m[1, 1] * 100 + n[1, 1] * 10 + m[0, "
     "1];",
     "870", ""},
    {"a first index below its bounds", "m: array[0..2, 1..3] of Integer; i: Integer;",
     "i := -1; r := m[i, 1];", "", "Variant array index out of bounds"},
    {"one index into a two-dimensional value",
     "a: array[1..3] of Integer; m: array[0..1, 0..1] of Integer;", "a := m; r := a[1];", "",
     "Variant array index out of bounds"},
    // An array assigned is shared until one of the two is written.
    {"an array shared by an assignment, then written", "a, b: array[0..2] of Integer; i: Integer;",
     "for i := 0 to 2 do a[i] := i;\n"
     "b := a; for i := 0 to 2 do b[i] := b[i] + 10;\n"
     "a[0] := 7; r := a[0] * 1000 + a[1] * 100 + b[0] * 10 + b[2];",
     "7212", ""},
    // Elements of other kinds: the rules of their values.
    {"a Variant element that holds a text", "a: array[0..2] of Variant; s: Integer;",
     "a[0] := 'ab'; a[1] := a[0] + 'c'; a[2] := '5';\n"
     "s := 1; s := s + a[2];\n"
     "r := a[1] + IntToStr(s) + IntToStr(Length(a[0]));",
     "abc62", ""},
    {"an Integer array element that holds a Double",
     "a: array[0..1] of Integer; s: Integer; v: Variant;",
     "v := 2.5; a[0] := v; a[1] := 1; s := 10; s := s + a[0] + a[1]; r := s * 10 + a[0] * 2;",
     "134", ""},
    {"a text element in arithmetic", "a: array[0..1] of Variant;", "a[0] := 'x'; r := a[0] * 2;",
     "", "Invalid variant type conversion"},
    // Variant elements are read as Integers where they hold them, and by the rules otherwise.
    {"Variant elements of every kind compared and summed in a loop",
     "a: array[0..4] of Variant; i: Integer; s: String; x: Variant;",
     "a[0] := 1; a[1] := 2.5; a[2] := '3'; a[3] := 2147483647; a[4] := 1;\n"
     "s := ''; x := 0;\nfor i := 0 to 3 do begin\n"
     "  if a[i] < a[i + 1] then s := s + '<' else s := s + '>';\n"
     "  if a[i] = 1 then s := s + '1';\n  x := x + (a[i] + a[i + 1]);\nend;\nr := s + VarToStr(x);",
     "<1<<>4294967307", ""},
    {"a Variant element that becomes a text in a loop", "a: array[0..2] of Variant; i, s: Integer;",
     "for i := 0 to 2 do a[i] := i;\ns := 0;\nfor i := 0 to 2 do begin\n"
     "  if i = 1 then a[2] := 'x';\n  s := s + a[i] * 2;\nend;\nr := s;",
     "", "Invalid variant type conversion"},
    // An array of a typed element kind converts what is written to it.
    {"an array made anew in the loop", "a: array[0..0] of Integer; i, s: Integer; v: Variant;",
     "s := 0; v := 2.5;\n"
     "for i := 1 to 4 do begin\n"
     "  a := VarArrayCreate([0, i], 3);\n"
     "  a[i] := i; a[0] := v; s := s * 10 + a[i] + a[0];\n"
     "end;\n"
     "r := s;",
     "3456", ""},
    {"a typed element that cannot take the value", "a: array[0..0] of Integer; v: Variant;",
     "a := VarArrayCreate([0, 1], 3); v := 'x'; a[1] := v;", "", "Invalid variant type conversion"},
};

// Arrays held in Variants (as every JScript and BasicScript variable is): an element read and
// written by an Integer index, by an index of another kind, out of the bounds, in several
// dimensions, in an array of a typed element kind, shared by an assignment, and a Variant that
// holds no array.
const BlockCase kVariantArrayCases[] = {
    {"elements written and summed", "v: Variant; i, s: Integer;",
     "v := VarArrayCreate([0, 9], 12);\n"
     "for i := 0 to 9 do v[i] := i * i;\n"
     "s := 0; for i := 0 to 9 do s := s + v[i];\n"
     "r := s;",
     "285", ""},
    {"indexes that are no Integer", "v, x, y: Variant;",
     "v := VarArrayCreate([1, 3], 12); x := 1.5; v[x] := 'a'; y := '3'; v[y] := 'b';\n"
     "v[1] := 'c'; x := 2.5; r := v[1] + v[2] + v[x] + v[y];",
     "caab", ""},
    {"an index past the bounds", "v: Variant;",
     "v := VarArrayCreate([0, 2], 12); v[0] := 1; r := v[3];", "",
     "Variant array index out of bounds"},
    {"a write past the bounds", "v: Variant;", "v := VarArrayCreate([0, 2], 12); v[-1] := 1;", "",
     "Variant array index out of bounds"},
    {"two dimensions", "v: Variant; i, j: Integer;",
     "v := VarArrayCreate([0, 2, 0, 3], 12);\n"
     "for i := 0 to 2 do for j := 0 to 3 do v[i, j] := i * 10 + j;\n"
     "r := v[2, 3] * 100 + v[1, 0];",
     "2310", ""},
    {"an Integer array takes a Double rounded", "v: Variant;",
     "v := VarArrayCreate([0, 1], 3); v[0] := 2.5; v[1] := 3.5; r := v[0] * 10 + v[1];", "24", ""},
    {"an Integer array refuses a text", "v: Variant;",
     "v := VarArrayCreate([0, 1], 3); v[1] := 'x';", "", "Invalid variant type conversion"},
    {"a shared array is copied on a write", "v, w: Variant;",
     "v := VarArrayCreate([0, 1], 12); v[0] := 1; w := v; v[0] := 2; r := w[0] * 10 + v[0];", "12",
     ""},
    {"an array replaced by a larger one", "v, w: Variant; i: Integer;",
     "v := VarArrayCreate([0, 1], 12); v[1] := 7;\n"
     "w := VarArrayCreate([0, 3], 12); for i := 0 to 1 do w[i] := v[i]; v := w; v[3] := 1;\n"
     "r := v[1] * 10 + v[3];",
     "71", ""},
    // The same inside loops, where the reads and writes are lowered.
    {"a read past the bounds in a loop", "v: Variant; i, s: Integer;",
     "v := VarArrayCreate([0, 3], 12); for i := 0 to 3 do v[i] := i;\n"
     "s := 0;\nfor i := 0 to 4 do\n  s := s + v[i];\nr := s;",
     "", "Variant array index out of bounds"},
    {"a write below the bounds in a loop", "v: Variant; i: Integer;",
     "v := VarArrayCreate([1, 3], 12);\nfor i := 3 downto 0 do\n  v[i] := i;\nr := 1;", "",
     "Variant array index out of bounds"},
    {"an index variable that becomes a Double and a text", "v, x: Variant; i: Integer; s: String;",
     "v := VarArrayCreate([0, 3], 12); for i := 0 to 3 do v[i] := i * 10;\n"
     "s := ''; x := 0;\n"
     "for i := 1 to 3 do begin\n"
     "  if i = 2 then x := 1.5; if i = 3 then x := '3';\n"
     "  v[x] := v[x] + 1; s := s + IntToStr(v[x]) + ' ';\nend;\nr := s;",
     "1 21 31 ", ""},
    {"elements of every kind read in a loop", "v: Variant; i: Integer; s: String;",
     "v := VarArrayCreate([0, 4], 12); v[0] := 'ab'; v[1] := 2.5; v[2] := 3; v[3] := True;\n"
     "s := ''; for i := 0 to 4 do s := s + VarToStr(v[i]) + '|';\nr := s;",
     "ab|2.5|3|True||", ""},
    {"Doubles and Integers summed from the elements", "v, x: Variant; i: Integer;",
     "v := VarArrayCreate([0, 3], 12); v[0] := 1; v[1] := 2.5; v[2] := 2147483647; v[3] := 1;\n"
     "x := 0; for i := 0 to 3 do x := x + v[i] * 2;\nr := x;",
     "4294967303", ""},
    {"an empty element in arithmetic", "v: Variant; i, s: Integer;",
     "v := VarArrayCreate([0, 2], 12); v[0] := 1; v[2] := 1;\n"
     "s := 0;\nfor i := 0 to 2 do\n  s := s + v[i];\nr := s;",
     "", "Invalid variant operation"},
    {"a text element compared and joined", "v: Variant; i: Integer; s: String;",
     "v := VarArrayCreate([0, 2], 12); v[0] := 'b'; v[1] := 'a'; v[2] := 'c';\n"
     "s := ''; for i := 0 to 2 do if v[i] > 'a' then s := s + v[i];\nr := s;",
     "bc", ""},
    {"a copy keeps its elements while the array is written in a loop", "v, w: Variant; i: Integer;",
     "v := VarArrayCreate([0, 3], 12); for i := 0 to 3 do v[i] := i;\n"
     "w := v; for i := 0 to 3 do v[i] := v[i] + 10;\n"
     "w[0] := 5; r := 0; for i := 0 to 3 do r := r * 100 + v[i] * 10 + w[i];",
     "106122333", ""},
    {"an array shared in the middle of a loop, then written", "v, w: Variant; i: Integer;",
     "v := VarArrayCreate([0, 1], 12);\n"
     "for i := 0 to 3 do begin\n  if i = 2 then w := v;\n  v[0] := i; v[1] := v[0] * 10;\nend;\n"
     "r := w[0] * 1000 + w[1] * 100 + v[0] * 10 + v[1];",
     "2060", ""},
    {"an Integer array converts what a loop writes", "v: Variant; i: Integer; s: Double;",
     "v := VarArrayCreate([0, 3], 3);\nfor i := 0 to 3 do v[i] := i + 0.5;\n"
     "s := 0; for i := 0 to 3 do s := s * 10 + v[i];\nr := s;",
     "224", ""},
    {"an array made anew in the loop", "v: Variant; i, s: Integer;",
     "s := 0;\nfor i := 1 to 4 do begin\n"
     "  v := VarArrayCreate([0, i], 12); v[i] := i; v[0] := 10;\n"
     "  s := s * 10 + v[i] + v[0] - 10;\nend;\nr := s;",
     "1234", ""},
    {"two and three dimensions in loops", "v, c: Variant; i, j, s: Integer;",
     "v := VarArrayCreate([0, 2, 1, 3], 12); c := VarArrayCreate([0, 1, 0, 1, 0, 1], 12);\n"
     "for i := 0 to 2 do for j := 1 to 3 do v[i, j] := i * 10 + j;\n"
     "for i := 0 to 1 do for j := 0 to 1 do c[i, j, 1] := v[i + 1, j + 1];\n"
     "s := 0; for i := 0 to 2 do for j := 1 to 3 do s := s * 2 + v[i, j];\n"
     "r := s * 1000 + c[1, 1, 1] + c[0, 1, 1];",
     "1503034", ""},
    {"a second index past the bounds in a loop", "v: Variant; i, s: Integer;",
     "v := VarArrayCreate([0, 1, 0, 1], 12); s := 0;\n"
     "for i := 0 to 2 do\n  s := s + v[1, i];\nr := s;",
     "", "Invalid variant operation"},
    // The index left out is the default, which is no number.
    {"one index into two dimensions", "v: Variant; i, s: Integer;",
     "v := VarArrayCreate([0, 2, 0, 1], 12);\n"
     "for i := 0 to 2 do begin v[i, 0] := i + 1; v[i, 1] := 10; end;\n"
     "s := 0;\nfor i := 0 to 2 do\n  s := s * 10 + v[i];\nr := s;",
     "", "Invalid variant type conversion"},
    {"an index beyond the dimensions is computed, not used", "v, w: Variant; i, s: Integer;",
     "v := VarArrayCreate([0, 2], 12); for i := 0 to 2 do v[i, 7] := i;\n"
     "s := 0; for i := 0 to 2 do s := s * 10 + v[i, i + 5];\nr := s;\n"
     "w := 'x'; for i := 0 to 2 do\n  s := v[i, w * 1];",
     "", "Invalid variant type conversion"},
    {"an index beyond the dimensions that is no number", "v, w: Variant; i: Integer; s: String;",
     "v := VarArrayCreate([0, 2], 12); for i := 0 to 2 do v[i] := i;\n"
     "w := 'x'; s := ''; for i := 0 to 2 do s := s + VarToStr(v[i, w]);\nr := s;",
     "012", ""},
    {"a Variant that holds a text in place of the array", "v: Variant; i: Integer; s: String;",
     "s := '';\nfor i := 1 to 2 do begin\n"
     "  if i = 1 then v := VarArrayCreate([0, 1], 12) else v := 'xy';\n"
     "  s := s + VarToStr(v[1]) + '|';\nend;\nr := s;",
     "||", ""},
    {"a Variant empty at the element's first use", "v: Variant; i: Integer; s: String;",
     "s := '';\nfor i := 1 to 3 do begin\n"
     "  if i = 2 then begin v := VarArrayCreate([0, 1], 12); v[0] := 'a'; end;\n"
     "  try s := s + v[0]; except s := s + 'e'; end;\nend;\nr := s;",
     "eee", ""},
};

// Arrays in the variables of JScript and of BasicScript's untyped Dim, as programs use them: a
// list that grows by copying into one twice its size, reads past the bounds, a copy that keeps
// its elements, elements of every kind, two dimensions, an element's index that is a routine's
// result.
const ProgramCase kUntypedArrayCases[] = {
    {"a list that grows", "JScript",
     "var cap = 2;\nvar a = VarArrayCreate([0, cap - 1], 12);\nvar count = 0;\n"
     "for (var n = 2; n < 60; n++) {\n  var prime = true;\n"
     "  for (var k = 0; k < count; k++) {\n    var p = a[k];\n    if (p * p > n) break;\n"
     "    if (n % p == 0) { prime = false; break; }\n  }\n"
     "  if (prime) {\n    if (count == cap) {\n"
     "      var b = VarArrayCreate([0, 2 * cap - 1], 12);\n"
     "      for (var j = 0; j < cap; j++) b[j] = a[j];\n      a = b;\n      cap = 2 * cap;\n"
     "    }\n    a[count] = n;\n    count++;\n  }\n}\n"
     "var r = 0;\nfor (var m = 0; m < count; m++) r = r + a[m];\nr = r * 100 + count;",
     "44017", ""},
    {"a read past the bounds", "JScript",
     "var a = VarArrayCreate([0, 2], 12);\nvar r = 0;\n"
     "for (var i = 0; i < 3; i++) a[i] = i;\nfor (i = 0; i <= 3; i++)\n  r = r + a[i];",
     "", "Variant array index out of bounds"},
    {"a write past the bounds", "BasicScript",
     "Dim a, i, r\na = VarArrayCreate([1, 3], 12)\nFor i = 1 To 4\n  a[i] = i\nNext", "",
     "Variant array index out of bounds"},
    {"a copy keeps its elements", "JScript",
     "var a = VarArrayCreate([0, 3], 12);\nvar b;\nfor (var i = 0; i < 4; i++) a[i] = 0;\n"
     "for (i = 0; i < 4; i++) {\n  if (i == 2) b = a;\n  a[i] = i + 1;\n  a[0] = a[0] + 10;\n}\n"
     "var r = 0;\nfor (i = 0; i < 4; i++) r = r * 1000 + b[i] * 10 + a[i];",
     "251022003004", ""},
    {"elements of every kind", "BasicScript",
     "Dim a, i, r\na = VarArrayCreate([0, 4], 12)\na[0] = \"ab\"\na[1] = 2.5\na[2] = 3\n"
     "a[3] = 2147483647\nr = \"\"\nFor i = 0 To 4\n  r = r & \"|\" & (a[i] + a[i])\nNext",
     "", "Invalid variant operation"},
    {"elements of every kind joined", "BasicScript",
     "Dim a, i, r\na = VarArrayCreate([0, 4], 12)\na[0] = \"ab\"\na[1] = 2.5\na[2] = 3\n"
     "a[3] = 2147483647\nr = \"\"\nFor i = 0 To 3\n  r = r & \"|\" & (a[i] + a[i])\nNext\n"
     "r = r & \"|\" & a[4]",
     "|abab|5|6|4294967294|", ""},
    {"two dimensions", "JScript",
     "var m = VarArrayCreate([0, 2, 1, 3], 12);\nvar r = 0;\n"
     "for (var i = 0; i <= 2; i++) for (var j = 1; j <= 3; j++) m[i, j] = i * 10 + j;\n"
     "for (i = 0; i <= 2; i++) for (j = 1; j <= 3; j++) r = r * 2 + m[i, j];\n"
     "r = r * 100 + m[2, 3];",
     "150323", ""},
    {"a swap of Integers, Doubles and texts in a declared array", "JScript",
     "var a[4];\na[0] = 3; a[1] = 1.5; a[2] = \"2\"; a[3] = 2147483647;\n"
     "for (var i = 0; i < 3; i++)\n  for (var j = 0; j < 3 - i; j++)\n"
     "    if (a[j] > a[j + 1]) { var t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; }\n"
     "var r = \"\";\nfor (i = 0; i < 4; i++) r = r + VarToStr(a[i]) + \" \";",
     "1.5 2 3 2147483647 ", ""},
    {"a sum of declared elements past the Integer range", "BasicScript",
     "Dim a[3], i, r\nFor i = 0 To 2\n  a[i] = 2147483647 - i\nNext\nr = 0\n"
     "For i = 0 To 2\n  If a[i] > 2147483645 Then r = r + a[i]\nNext",
     "4294967293", ""},
    {"an index that is a routine's result", "JScript",
     "var calls = 0;\nfunction at(i) { calls++; return i % 3; }\n"
     "var a = VarArrayCreate([0, 2], 12);\nvar r = 0;\n"
     "for (var i = 0; i < 6; i++) a[at(i)] = i;\nfor (i = 0; i < 6; i++) r = r * 10 + a[at(i)];\n"
     "r = r * 100 + calls;",
     "34534512", ""},
};

// Characters of texts held in Variants: read in a loop, written (a text shared by another
// Variant keeps its own), outside the text, and of a text that the Variant gets in place of
// another.
const BlockCase kVariantTextCases[] = {
    {"characters read in a loop", "v: Variant; i: Integer; s: String;",
     "v := 'abcdef'; s := ''; for i := Length(v) downto 1 do s := s + v[i]; r := s;", "fedcba", ""},
    {"a character written", "v, w: Variant;", "v := 'abc'; w := v; v[2] := 'X'; r := v + w;",
     "aXcabc", ""},
    {"a character before the text", "v: Variant;", "v := 'abc'; r := v[0];", "",
     "Range check error"},
    {"a character past the text", "v: Variant;", "v := 'abc'; r := v[4];", "", "Range check error"},
    {"a text that takes the place of another", "v: Variant; s: String;",
     "v := 'abc'; s := v[3]; v := 'xyz'; r := s + v[3];", "cz", ""},
    {"a character past the text in a loop", "v: Variant; i: Integer; s: String;",
     "v := 'abc'; s := '';\nfor i := 1 to 4 do\n  s := s + v[i];\nr := s;", "",
     "Range check error"},
    {"characters by indexes of other kinds in a loop", "v, x: Variant; i: Integer; s: String;",
     "v := 'abcd'; s := '';\nfor i := 1 to 4 do begin\n"
     "  x := i; if i = 2 then x := 2.5; if i = 3 then x := '1';\n"
     "  s := s + v[x] + v[i + 0];\nend;\nr := s;",
     "aabbacdd", ""},
    {"an array in place of the text", "v: Variant; i: Integer; s: String;",
     "s := '';\nfor i := 1 to 3 do begin\n"
     "  if i = 3 then begin v := VarArrayCreate([0, 3], 12); v[2] := 'z'; end else v := 'xy';\n"
     "  s := s + VarToStr(v[2]);\nend;\nr := s;",
     "", "Invalid variant type conversion"},
};

// A routine with a side effect and one with a by-reference parameter: the order of evaluation
// and the write back show.
const BlockCase kRoutineCases[] = {
    {"the source is computed before the index", "a: array[0..2] of Integer; s: Integer;",
     "s := 5; a[Bump(s)] := s; r := a[1] * 1000 + s;", "5105", ""},
    {"an index with a side effect in a read", "a: array[0..2] of Integer; s: Integer;",
     "a[1] := 3; s := 0; r := s + a[Bump(s)] + s;", "103", ""},
    {"an element as a by-reference argument", "a: array[0..2] of Integer; i: Integer;",
     "for i := 0 to 2 do a[i] := i; Add2(a[1]); Add2(a[1]); Bump(a[2]);\n"
     "r := a[0] * 1000 + a[1] * 10 + a[2];",
     "152", ""},
};
constexpr std::string_view kRoutines =
    "function Bump(var n: Integer): Integer; begin n := n + 100; Result := 1; end;\n"
    "procedure Add2(var x: Integer); begin x := x + 2; end;\n";

// s := s + t joins in place: the same text as the rules' join, and a value that shared the
// text keeps its own; a source that is no text takes the rules.
const BlockCase kTextCases[] = {
    {"a text built in a loop", "s: String; i: Integer;",
     "s := ''; for i := 1 to 5 do s := s + 'ab'; r := s + IntToStr(Length(s));", "ababababab10",
     ""},
    {"texts joined with themselves and each other", "s, t: String;",
     "s := 'a'; t := 'b'; s := s + t; s := s + s; t := t + s; r := s + '|' + t;", "abab|babab", ""},
    {"a shared Variant text joined", "v, w: Variant;",
     "v := 'x'; w := v; v := v + 'y'; v := v + 'z'; r := v + '|' + w;", "xyz|x", ""},
    {"a number joined to a text is a sum", "s: String; v: Variant;",
     "s := '12'; v := 1; s := s + v; r := s;", "13", ""},
};

TEST(LoweredElements, GiveWhatTheTreeGives) {
  checkCases(kCases, "");
}

TEST(LoweredElements, ArraysHeldInVariants) {
  checkCases(kVariantArrayCases, "");
}

TEST(LoweredElements, ArraysOfUntypedVariables) {
  checkPrograms(kUntypedArrayCases);
}

TEST(LoweredElements, CharactersOfTextsHeldInVariants) {
  checkCases(kVariantTextCases, "");
}

TEST(LoweredElements, TextsJoinAsTheRulesSay) {
  checkCases(kTextCases, "");
}

TEST(LoweredElements, KeepTheOrderOfSideEffects) {
  checkCases(kRoutineCases, kRoutines);
}

}  // namespace
}  // namespace kv::engine::testing
