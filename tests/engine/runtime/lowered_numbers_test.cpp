// Plain numbers in the lowered records: each case runs as a script's main block and inside a
// routine (called twice), with a line handler and without one, under every lowering choice,
// and gives what the tree alone gives (the last reported place included) and the value or the
// error the value rules give: the integer shortcut's wrap, Variant operands that become
// floats, the division and float errors, values of other kinds, and the order of side effects.
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "tree_and_lowered.h"

namespace kv::engine::testing {
namespace {

// Each entry gives a name, the declarations, the statements that set r, the value r should show
// and the error the run should end with. The expected values follow the value rules. Two Integers
// wrap: 2147483647 + 1 gives -2147483648, and 65536 * 65536 gives 0, so 0 + 3 - 1 is 2. With a
// Variant operand the same sum stays a float: 2147483648 + 1 is 2147483649. MinInt mod -1 is 0, so
// r is 1, but MinInt div -1 raises Integer overflow. -7 div 2 is -3 and -7 mod 2 is -1, so r is
// -30 - 1 = -31.
const BlockCase kCases[] = {
    // Integers: the shortcut wraps, a Variant operand gives the float, the rules' errors.
    {"declared Integers wrap", "i, j: Integer;", "i := 2147483647; j := 1; r := i + j;",
     "-2147483648", ""},
    {"a wrap in a longer expression", "i, j: Integer;", "i := 65536; j := 3; r := i * i + j - 1;",
     "2", ""},
    {"a compound assignment wraps", "s, k: Integer;",
     "s := 1; for k := 1 to 3 do s := s * 65536 + 1; r := s;", "65537", ""},
    {"a Variant operand gives the float", "v: Variant; j: Integer;",
     "v := 2147483647; j := 1; r := v + j + 1;", "2147483649", ""},
    {"a Variant compound gives the float", "v: Variant;", "v := 2147483647; v := v + 1; r := v;",
     "2147483648", ""},
    {"MinInt div -1", "i, j: Integer;", "i := -2147483647 - 1; j := -1; r := (i div j) + 1;", "",
     "Integer overflow"},
    {"MinInt div -1 of Variants", "v, w: Variant;",
     "v := -2147483647 - 1; w := -1; r := (v div w) + 1;", "", "Integer overflow"},
    {"MinInt mod -1", "i, j: Integer;", "i := -2147483647 - 1; j := -1; r := (i mod j) + 1;", "1",
     ""},
    {"div and mod keep the sign of the left", "i, j: Integer;",
     "i := -7; j := 2; r := (i div j) * 10 + (i mod j);", "-31", ""},
    {"div by zero in a loop", "i, s: Integer;",
     "s := 0; for i := 3 downto -1 do s := s + 10 div i; r := s;", "", "Division by zero"},
    {"mod by zero of Variants", "v, w: Variant;", "v := 5; w := 0; r := (v mod w) + 1;", "",
     "Division by zero"},
    {"a fractional Integer read by the shortcut", "k: Integer;",
     "k := 5 / 2; r := k + 1; k := k + 1; r := r * 10 + k;", "33", ""},
    {"bitwise operators of Integers", "i, j, c: Integer;",
     "c := 0; for i := 0 to 15 do for j := 0 to 15 do\n"
     "  if ((i xor j) and 3) = 0 then c := c + 1;\n"
     "r := c * 1000 + ((5 or 10) shl 2) + (-8 shr 28);",
     "64075", ""},
    {"bitwise operators of Booleans", "a, b: Boolean;",
     "a := True; b := False; r := (a xor b) and not b;", "True", ""},
    {"unary minus wraps", "i: Integer;", "i := -2147483647 - 1; r := -i + 1;", "-2147483647", ""},
    // Operands read as constants, as variables in place, or through another record.
    {"a compound of an operator wraps", "i, s: Integer;",
     "s := 2147483646; for i := 1 to 2 do s := s + i * 1; r := s;", "-2147483647", ""},
    {"a Variant compound of an operator gives the float", "v: Variant; i: Integer;",
     "v := 2147483647; for i := 1 to 2 do v := v + i mod 5; r := v;", "2147483650", ""},
    {"an Integer holding a Double", "i, k, n: Integer;",
     "k := 5 / 2; n := 0; for i := 1 to 4 do begin\n"
     "  if k mod 2 = 1 then n := n + 1;\n"
     "  k := k + i mod 3;\n"
     "end;\n"
     "k := 7 / 2; while k < 6 do k := k + 1; r := n * 100 + k;",
     "306", ""},
    {"an Integer holding a text", "i, k, n: Integer; v: Variant;",
     "v := '12'; k := v; n := 0; for i := 1 to 3 do begin\n"
     "  if k mod 5 = 2 then n := n + 1;\n"
     "  k := k - i * 2;\n"
     "end;\n"
     "r := n * 1000 + k;",
     "1000", ""},
    {"a constant divisor of zero", "i, s: Integer;",
     "s := 0; for i := 1 to 3 do s := s + i mod 0; r := s;", "", "Division by zero"},
    {"a constant divisor of zero in a test", "i, s: Integer;",
     "s := 0; for i := 1 to 3 do if i div 0 = 1 then s := s + 1; r := s;", "", "Division by zero"},
    {"MinInt mod a constant -1", "i: Integer;", "i := -2147483647 - 1; r := i mod (-1) + 1;", "1",
     ""},
    {"MinInt div a constant -1", "i: Integer;", "i := -2147483647 - 1; r := i div (-1) + 1;", "",
     "Integer overflow"},
    {"constant divisors keep the sign of the left", "i, s: Integer;",
     "s := 0; for i := -9 to 9 do s := s + ((i div 4) * 10 + i mod 4) * (i + 10); r := s;", "1242",
     ""},
    {"comparisons with constants", "i, n: Integer;",
     "n := 0; for i := -3 to 3 do begin\n"
     "  if i > 0 then n := n + 1;\n"
     "  if -2 >= i then n := n + 10;\n"
     "  if 1 <> i then n := n + 100;\n"
     "  if i = -2147483647 - 1 then n := n + 1000;\n"
     "end;\n"
     "r := n;",
     "623", ""},
    // Floats: finite results, and the platform's errors.
    {"float steps", "i: Integer; x: Double;",
     "x := 0; for i := 1 to 1000 do x := x + Sin(i * 0.001) * 0.5; r := Round(x * 1000);", "230059",
     ""},
    {"a float overflow", "x: Double;", "x := 1e308; r := x * 10 + 1;", "",
     "Floating point overflow"},
    {"a float division by zero", "x: Double;", "x := 0; r := 1 / x + 1;", "",
     "Floating point division by zero"},
    {"zero by zero", "x: Double;", "x := 0; r := x / x + 1;", "",
     "Invalid floating point operation"},
    {"a compound division by zero", "x: Double;", "x := 1; x := x / 0; r := x;", "",
     "Floating point division by zero"},
    {"a quotient of Integers read by the shortcut", "i, j: Integer;",
     "i := 7; j := 2; r := i / j + 1; r := r * 10 + i / j;", "53.5", ""},
    {"an integer and a float compared", "i: Integer; x: Double;",
     "i := 2; x := 2.5; if i < x then r := 1 else r := 2;", "1", ""},
    // The library's numeric routines and their errors.
    {"library routines", "i: Integer; x: Double;",
     "x := 0; for i := 1 to 50 do\n"
     "  x := x + Sin(i) + Cos(i) + Sqrt(i) + Exp(-i * 0.1) + Ln(i) + Abs(-i);\n"
     "r := Round(x * 1000) + Trunc(x);",
     "1673272", ""},
    {"Sqrt of a negative", "x: Double;", "x := -1; r := Sqrt(x) + 1;", "",
     "Invalid floating point operation"},
    {"Ln of zero", "x: Double;", "x := 0; r := Ln(x) + 1;", "", "Floating point division by zero"},
    {"Exp overflows", "x: Double;", "x := 1000; r := Exp(x) + 1;", "", "Floating point overflow"},
    {"Round outside the Integers", "x: Double;", "x := 1e10; r := Round(x) + 1;", "",
     "Integer overflow"},
    {"Round to even", "x: Double;", "x := 2.5; r := Round(x) * 10 + Round(x + 1);", "24", ""},
    {"Trunc of a text", "v: Variant;", "v := '7.9'; r := Trunc(v) + 1;", "8", ""},
    // Values of other kinds take the rules.
    {"a text operand", "v: Variant; i: Integer;", "v := '10'; i := 5; r := v + i;", "15", ""},
    {"a null operand", "v: Variant; i: Integer;", "v := Null; i := 1; r := v + i;", "", ""},
    {"an array operand", "v: Variant; i: Integer;",
     "i := 1; v := VarArrayCreate([0, 1], 12); r := v * 2 + i;", "", "Invalid variant operation"},
    {"a null test", "v: Variant; i: Integer;", "v := Null; i := 0; while v do i := i + 1;", "",
     "Invalid variant type conversion"},
    // Statements: loops, their flags, case.
    {"break and continue", "i, s: Integer;",
     "s := 0;\n"
     "for i := 1 to 10 do begin\n"
     "  if i = 3 then continue;\n"
     "  if i = 6 then break;\n"
     "  s := s + i;\n"
     "end;\n"
     "r := s * 100 + i;",
     "1206", ""},
    {"while and repeat", "x, n: Integer;",
     "n := 0; x := 27;\n"
     "while x <> 1 do begin\n"
     "  if x mod 2 = 0 then x := x div 2 else x := 3 * x + 1;\n"
     "  n := n + 1;\n"
     "end;\n"
     "repeat n := n + 1000; x := x + 1; until x > 3;\n"
     "r := n;",
     "3111", ""},
    {"a downward loop leaves its last value", "i, s: Integer;",
     "s := 0; for i := 3 downto 1 do s := s * 10 + i; r := s * 10 + i;", "3211", ""},
    {"a loop of no pass", "i: Integer;", "i := 7; for i := 1 to 0 do i := 100; r := i;", "7", ""},
    {"a body of one statement that breaks and continues", "i, s: Integer;",
     "s := 0;\n"
     "for i := 1 to 10 do\n"
     "  if i = 7 then break else if i mod 2 = 0 then continue else s := s + i;\n"
     "r := s * 100 + i;",
     "907", ""},
    {"a while on an Integer test that breaks", "x, n: Integer;",
     "x := 0; n := 0;\n"
     "while x < 100 do begin x := x + 7; if x mod 5 = 0 then break; n := n + 1; end;\n"
     "while n <> 0 do begin n := n - 1; if n = 2 then continue; x := x + 1; end;\n"
     "r := x * 100 + n;",
     "3800", ""},
    {"case of overlapping and empty ranges", "i, n: Integer;",
     "n := 0;\n"
     "for i := -4 to 8 do\n"
     "  case i - 2 of\n"
     "    -3..-1: n := n + 1;\n"
     "    -1, 2..3: n := n + 10;\n"
     "    4..3: n := n + 100;\n"
     "    6: n := n + 1000;\n"
     "  else n := n + 10000;\n"
     "  end;\n"
     "r := n;",
     "71023", ""},
    {"case of far apart values", "i, n: Integer;",
     "n := 0;\n"
     "for i := 0 to 3 do\n"
     "  case i * 100000 - 100000 of -100000: n := n + 1; 200000: n := n + 10; else n := n + 100; "
     "end;\n"
     "r := n;",
     "211", ""},
    {"case on Integers", "i, a, b, c: Integer;",
     "a := 0; b := 0; c := 0;\n"
     "for i := 1 to 20 do\n"
     "  case i mod 5 of\n"
     "    0: a := a + 1;\n"
     "    1, 3..4: b := b + 1;\n"
     "  else c := c + 1;\n"
     "  end;\n"
     "r := a * 100 + b * 10 + c;",
     "524", ""},
    {"case on other values", "v: Variant; n: Integer;",
     "n := 0; v := 4.0;\n"
     "case v of 1: n := 1; 3..5: n := 2; else n := 3; end;\n"
     "v := 'b';\n"
     "case v of 'a': n := n * 10 + 1; 'b': n := n * 10 + 2; end;\n"
     "r := n;",
     "22", ""},
    {"a case selector that raises", "i: Integer;", "i := 0; case 10 div i of 1: r := 1; end;", "",
     "Division by zero"},
    {"Boolean operands", "i, n: Integer; b: Boolean;",
     "n := 0; b := True;\n"
     "for i := 1 to 10 do if (i > 3) and (i < 7) or (i = 9) and b then n := n + 1;\n"
     "r := n;",
     "4", ""},
};

// A routine with a side effect, for the cases below: the order of evaluation shows.
const BlockCase kOrderCases[] = {
    {"the target is read before the source", "s: Integer;", "s := 5; s := s + Bump(s); r := s;",
     "6", ""},
    {"the left operand is read before the right", "s: Integer;",
     "s := 5; r := s * 10 + Bump(s) + s;", "156", ""},
    {"a short cut skips the call", "s: Integer;",
     "s := 0; if (s > 0) and (Bump(s) > 0) then r := 1 else r := s;", "0", ""},
    {"a float step with a call", "s: Integer; x: Double;",
     "s := 0; x := 0.5; x := x + Sin(Bump(s) * 0.5) * 2; r := Round(x * 1000) + s;", "1559", ""},
};
// Bump adds 100 to the variable it is given and returns 1, so a read of s before the call sees the
// old value and a read after it sees the new one. In the first case s := s + Bump(s) gives 5 + 1 =
// 6, because the target is read as 5 before the call. In the second case r is 5 * 10 + 1 + 105 =
// 156. In the short cut s > 0 is false, so Bump never runs and r is 0. In the float step x = 0.5 +
// 2 * Sin(0.5), about 1.459, so Round gives 1459, and adding s = 100 gives 1559.
constexpr std::string_view kBump =
    "function Bump(var n: Integer): Integer; begin n := n + 100; Result := 1; end;\n";

// exit inside loops of a routine: a counting loop of one statement, a while on an Integer test.
const BlockCase kExitCases[] = {
    {"exit from a loop", "", "r := Upto(4) * 1000 + Upto(0) * 100 + Halve(40) * 10 + Halve(3);",
     "10021", ""},
};
// Upto adds 1, 2 and so on to Result and leaves by exit from inside its counting loop once i
// passes n, so Upto(4) is 10 and Upto(0) is 0. Halve halves x and counts each step, until x
// becomes 5 (it leaves by exit) or 1 (the loop's test stops it). 40 goes to 20, 10, then 5 and
// gives 2; 3 goes straight to 1 and gives 1. Together 10 * 1000 + 0 * 100 + 2 * 10 + 1 = 10021.
constexpr std::string_view kExiting =
    "function Upto(n: Integer): Integer; var i: Integer;\n"
    "begin Result := 0; for i := 1 to 100 do if i > n then exit else Result := Result + i; end;\n"
    "function Halve(x: Integer): Integer;\n"
    "begin\n"
    "  Result := 0;\n"
    "  while x <> 1 do begin x := x div 2; if x = 5 then exit; Result := Result + 1; end;\n"
    "end;\n";

// These cases call only library routines such as Sin, Round and VarArrayCreate, so no routine
// source goes with them. The tests below pass their own routines through the same second argument.
TEST(LoweredNumbers, GiveWhatTheTreeGives) {
  checkCases(kCases, "");
}

// The cases can only compile with kBump, since each one calls Bump. A read of s taken in a
// different order would change r, because every read after the call sees 100 more.
TEST(LoweredNumbers, KeepTheOrderOfSideEffects) {
  checkCases(kOrderCases, kBump);
}

// Both routines leave by exit from inside a loop. A lowered run must therefore end the whole
// routine, not just its loop, and return the Result built up to that point.
TEST(LoweredNumbers, ExitLeavesTheLoopsOfARoutine) {
  checkCases(kExitCases, kExiting);
}

}  // namespace
}  // namespace kv::engine::testing
