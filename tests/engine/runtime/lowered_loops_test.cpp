// The loops of every syntax (three-part for, BasicScript's For with Step, while and do loops,
// x++ and x--) run by the tree and under every lowering choice, with and without a line
// handler: the lowered runs give what the tree gives, the last reported place included, and
// the value or the error the statements' rules give. The script leaves its value in r.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tree_and_lowered.h"

namespace kv::engine::testing {
namespace {

// Each entry gives a name, the script's language, its source, then the expected value of r or the
// expected error text, with the other of the two left empty. The expected values are traced by
// hand, so an edit to a source must redo its arithmetic. In "continue and break", passes 1, 2, 4
// and 5 add up to 12, pass 3 is skipped and pass 6 breaks, so r = 12 * 100 + 6 = 1206. In the Step
// -4 case the counter takes 10, 6 and 2, and r grows to 100602. Ending at 2 rather than -2 makes
// the final r 10060202.
const ProgramCase kCases[] = {
    // The three-part for: continue goes on with the step, break leaves, the test is read
    // before each pass, the counter and the bound may change in the body.
    {"continue and break", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 1; i <= 10; i++) {\n    if (i == 3) continue;\n"
     "    if (i == 6) break;\n    r = r + i;\n  }\n  r = r * 100 + i;\n}",
     "1206", ""},
    {"counting down", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 5; i > 0; i--) r = r * 10 + i;\n  r = r * 10 + i;\n}",
     "543210", ""},
    {"a test that is not one comparison", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 0; i < 3 && r < 100; i++) r = r + 10;\n}", "30", ""},
    {"the counter changed in the body", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 0; i < 10; i++) { i = i + 2; r = r + 1; }\n"
     "  r = r * 100 + i;\n}",
     "412", ""},
    {"the bound changed in the body", "C++Script",
     "int i, n, r;\n{\n  r = 0; n = 3;\n  for (i = 0; i < n; i++) { if (n < 6) n++; r = r + 1; "
     "}\n}",
     "6", ""},
    {"a Double counter", "C++Script",
     "double d; variant r;\n{\n  r = 0;\n  for (d = 0.5; d < 3; d++) r = r * 10 + d * 2;\n}", "135",
     ""},
    {"an Integer counter past the end of the range becomes a float", "C++Script",
     "int i; variant r;\n{\n  r = 0;\n  for (i = 2147483646; i < 2147483649; i++) r = r + 1;\n"
     "  r = r * 10000000000 + i;\n}",
     "32147483649", ""},
    {"a decrement past the start of the range", "C++Script",
     "int i; variant r;\n{\n  i = -2147483647 - 1;\n  i--;\n  r = i;\n}", "-2147483649", ""},
    {"a text counter", "C++Script", "string t; variant r;\n{\n  t = \"a\";\n  t++;\n  r = t;\n}",
     "", "Invalid variant type conversion"},
    {"a counter whose test raises", "C++Script",
     "int i; variant r, v;\n{\n  r = 0; v = \"x\";\n  for (i = 0; i < v; i++) r = 1;\n}", "",
     "Invalid variant type conversion"},
    {"exit in the body", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 0; i < 10; i++) { r = r + 1; if (i == 2) return; }\n}",
     "3", ""},
    {"nested loops", "C++Script",
     "int i, j, r;\n{\n  r = 0;\n  for (i = 0; i < 4; i++)\n    for (j = i; j < 4; j++) {\n"
     "      if (j == 2) continue;\n      r = r + 1;\n    }\n}",
     "7", ""},
    // Steps of += and -= by a constant, the other comparisons, and a step past the range.
    {"a step of += and a bound read each pass", "C++Script",
     "int i, n, r;\n{\n  r = 0; n = 20;\n  for (i = 0; i < n; i += 3) { r = r + 1; if (i == 9) n = "
     "12; "
     "}\n  r = r * 100 + i;\n}",
     "412", ""},
    {"a step of -= and a test of !=", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 10; i != -2; i -= 4) r = r * 10 + i;\n  r = r * 10 + "
     "i;\n}",
     "10618", ""},
    {"a step of += past the end of the range", "C++Script",
     "int i; variant r;\n{\n  r = 0;\n  for (i = 2147483640; i > 0; i += 5) {\n    r = r + 1;\n"
     "    if (r > 5) break;\n  }\n  r = r * 10000000000 + i;\n}",
     "17852516354", ""},
    {"continue goes on with a step of +=", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 0; i <= 10; i += 2) { if (i == 4) continue; r = r + i; }\n"
     "  r = r * 100 + i;\n}",
     "2612", ""},
    {"a Double counter with -=", "C++Script",
     "double d; variant r;\n{\n  r = 0;\n  for (d = 2.5; d > 0; d -= 1) r = r * 10 + d * 2;\n}",
     "531", ""},
    // While and do loops whose body ends with its step.
    {"a continue in a while skips the step", "C++Script",
     "int i, r;\n{\n  i = 0; r = 0;\n  while (i < 10) {\n    r = r + 1;\n"
     "    if (r == 3) { i = i + 5; continue; }\n    i++;\n  }\n  r = r * 100 + i;\n}",
     "610", ""},
    {"a while stepping another variable than its test's", "C++Script",
     "int i, j, r;\n{\n  i = 0; j = 0;\n  while (i < 10) { i = i + j; j++; }\n  r = i * 100 + "
     "j;\n}",
     "1005", ""},
    {"a break in a while before its step", "C++Script",
     "int i, r;\n{\n  i = 0;\n  while (i < 100) { if (i == 7) break; i++; }\n  r = i;\n}", "7", ""},
    {"a do loop with its step last", "C++Script",
     "int i, r;\n{\n  i = 0; r = 0;\n  do { r = r + i; i += 2; } while (i <= 8);\n  r = r * 100 + "
     "i;\n}",
     "2010", ""},
    {"an error in a while with its step last", "C++Script",
     "int i; variant r, v;\n{\n  r = 0; i = 0; v = 0;\n  while (i < 5) {\n    r = r + 1;\n"
     "    if (i == 3)\n      v = 1 / v;\n    i++;\n  }\n}",
     "", "Floating point division by zero"},
    {"while and do", "C++Script",
     "int i, r;\n{\n  i = 0;\n  while (i < 5) i++;\n  r = i;\n  do { i = i + 2; } while (i < 10);\n"
     "  r = r * 100 + i;\n}",
     "511", ""},
    // JScript: every variable a Variant.
    {"an untyped counter", "JScript",
     "var r = 0;\nfor (var i = 1; i <= 10; i++) { if (i % 4 == 0) continue; r = r + i; }\n"
     "r = r * 100 + i;",
     "4311", ""},
    {"an untyped counter becomes a text", "JScript",
     "var r = 0;\nfor (var i = 0; i < 3; i++) { if (i == 1) i = \"1\"; r = r + 1; }\nr = r + i;",
     "6", ""},
    {"an untyped bound that is a Double", "JScript",
     "var r = 0;\nvar n = 2.5;\nfor (var i = 0; i <= n; i++) r = r + 1;", "3", ""},
    {"continue in a do loop goes to the test", "JScript",
     "var r = 0;\nvar i = 0;\ndo { i++; if (i == 2) continue; r = r + i; } while (i < 4);", "8",
     ""},
    {"a while loop on a Variant that becomes a Double", "JScript",
     "var r = 0;\nwhile (r < 3) r = r + 0.5;", "3", ""},
    {"a for with i-- and >=", "JScript",
     "var r = 0;\nfor (var i = 3; i >= 0; i--) r = r * 10 + i;\nr = r * 10 + i;", "32099", ""},
    {"a counter written in the body of a while", "JScript",
     "var i = 0, r = 0;\nwhile (i < 10) { i = i * 2; i++; r++; }\nr = r * 100 + i;", "415", ""},
    {"a counter that becomes a Double in a while", "JScript",
     "var i = 0, r = 0;\nwhile (i < 3) { r++; if (r == 2) i = 0.5; i++; }\nr = r * 10 + i;", "43.5",
     ""},
    {"a step that raises on a counter become a text", "JScript",
     "var i = 0, r = 0;\nwhile (i < 3) {\n  r++;\n  if (i == 1) i = \"x\";\n  i++;\n}", "",
     "Invalid variant type conversion"},
    {"a return from a counting while", "JScript",
     "function F(n) {\n  var i = 0;\n  while (i < n) {\n    if (i == 3) return i * 10;\n    i++;\n"
     "  }\n  return -1;\n}\nvar r = F(10) + F(2) + F(5);",
     "59", ""},
    // BasicScript's For with Step: the bounds and the step read once, the counter's own value
    // stored each pass.
    {"Step of a half", "BasicScript", "Dim r, i\nr = 0\nFor i = 1 To 2 Step 0.5\n  r = r + i\nNext",
     "4.5", ""},
    {"a negative Step", "BasicScript",
     "Dim r, i\nr = \"\"\nFor i = 3 To 1 Step -1\n  r = r & i\nNext\nr = r & i", "3211", ""},
    {"Step 0 until break", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 1 To 3 Step 0\n  r = r + 1\n  If r = 5 Then break\nNext", "5", ""},
    {"the counter changed in the body", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 1 To 4\n  r = r * 10 + i\n  i = 10\nNext\nr = r * 100 + i", "123410",
     ""},
    {"the counter past the end of the range", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 2147483646 To 2147483648\n  r = r + 1\nNext\nr = r * 10000000000 + "
     "i",
     "32147483648", ""},
    {"Integer bounds at the end of the range", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 2147483640 To 2147483647 Step 5\n  r = r + 1\nNext\n"
     "For i = -2147483647 To -2147483647 - 1 Step -1\n  r = r + 10\nNext\nr = r & \" \" & i",
     "22 -2147483648", ""},
    {"typed counter and bounds", "BasicScript",
     "Dim r As Integer\nDim i As Integer\nr = 0\nFor i = 10 To 1 Step -3\n  r = r * 100 + i\nNext",
     "10070401", ""},
    {"a bound that is a text", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 1 To \"3\"\n  r = r + i\nNext", "6", ""},
    {"a step that raises", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 1 To 3 Step \"x\"\n  r = r + i\nNext", "",
     "Invalid variant type conversion"},
    {"while and do until", "BasicScript",
     "Dim r, i\ni = 0\nWhile i < 5\n  i = i + 1\nWend\nr = i\nDo\n  i = i + 2\nLoop Until i > 9\n"
     "r = r * 100 + i",
     "511", ""},
    {"exit inside a For of a routine", "BasicScript",
     "Dim r\nFunction F()\n  Dim i\n  For i = 1 To 10\n    If i = 4 Then\n      Return i\n"
     "    End If\n  Next\nEnd Function\nr = F() + F()",
     "8", ""},
    {"While with its step last", "BasicScript",
     "Dim r, i\ni = 0\nr = 0\nWhile i < 5\n  r = r + i\n  i = i + 1\nWend\nr = r * 10 + i", "105",
     ""},
    {"Do Loop Until with a step of -3", "BasicScript",
     "Dim r, i\ni = 10\nr = 0\nDo\n  r = r + 1\n  i = i - 3\nLoop Until i < 0\nr = r * 100 + i",
     "398", ""},
    {"Do Loop While with its step last", "BasicScript",
     "Dim r, i\ni = 0\nr = 0\nDo\n  r = r * 10 + i\n  i = i + 1\nLoop While i < 4", "123", ""},
    {"Step -4 keeps the last value the counter received", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 10 To 1 Step -4\n  r = r * 100 + i\nNext\nr = r * 100 + i",
     "10060202", ""},
    {"a break keeps the counter", "BasicScript",
     "Dim r, i\nr = 0\nFor i = 1 To 10\n  If i = 4 Then break\n  r = r + i\nNext\nr = r * 100 + i",
     "604", ""},
    {"an error inside a For", "BasicScript",
     "Dim r, i, z\nr = 0\nz = 0\nFor i = 5 To 1 Step -1\n  r = r + 1\n  If i = 2 Then r = r \\ "
     "z\nNext",
     "", "Division by zero"},
    // PascalScript's while and repeat on values read as they stand.
    {"while on a Variant", "PascalScript",
     "var r, v: Variant;\nbegin\n  v := 0; r := 0;\n  while v < 3 do begin v := v + 0.5; r := r + "
     "1; end;\n"
     "end.",
     "6", ""},
    {"repeat until on Integers", "PascalScript",
     "var r, i: Integer;\nbegin\n  i := 0; r := 0;\n  repeat i := i + 1; r := r + i; until i >= "
     "4;\nend.",
     "10", ""},
    {"a break in a while with its step last", "PascalScript",
     "var r, i: Integer;\nbegin\n  i := 0; r := 0;\n  while i < 100 do begin\n    if i = 6 then "
     "break;\n"
     "    r := r + i;\n    i := i + 2;\n  end;\n  r := r * 100 + i;\nend.",
     "606", ""},
    {"repeat with a step of -1 and the bound changed", "PascalScript",
     "var r, i, n: Integer;\nbegin\n  i := 10; n := 0; r := 0;\n  repeat\n    r := r + 1;\n"
     "    if r = 2 then n := 7;\n    i := i - 1;\n  until i <= n;\n  r := r * 100 + i;\nend.",
     "307", ""},
    {"a step past the end of the range", "PascalScript",
     "var r: Variant; i: Integer;\nbegin\n  i := 2147483645; r := 0;\n  while i > 0 do begin\n"
     "    r := r + 1;\n    if r > 5 then break;\n    i := i + 1;\n  end;\n"
     "  r := r * 10000000000 + i;\nend.",
     "27852516352", ""},
    {"an error in a while with its step last", "PascalScript",
     "var r, i, z: Integer;\nbegin\n  i := 0; z := 0; r := 0;\n  while i < 5 do begin\n"
     "    r := r + 1;\n    if i = 3 then\n      r := r div z;\n    i := i + 1;\n  end;\nend.",
     "", "Division by zero"},
    {"an exit from a while in a routine", "PascalScript",
     "function F(n: Integer): Integer;\nvar i: Integer;\nbegin\n  i := 0; Result := -1;\n"
     "  while i < n do begin\n    if i = 3 then begin Result := i * 10; exit; end;\n"
     "    i := i + 1;\n  end;\nend;\nvar r: Variant;\nbegin\n  r := F(10) + F(2) + F(5);\nend.",
     "59", ""},
    {"a counting for whose test has the counter on the right", "C++Script",
     "int i, r, n;\n{\n  n = 5; r = 0;\n  for (i = 0; n > i; i++) r = r * 10 + i;\n"
     "  r = r * 10 + i;\n}",
     "12345", ""},
    {"a counting for whose body moves the counter", "C++Script",
     "int i, r;\n{\n  r = 0;\n  for (i = 0; i < 20; i += 3) { r = r + i; if (i == 9) i = 14; }\n"
     "  r = r * 100 + i;\n}",
     "3520", ""},
    {"a while whose step leaves the Integers", "JScript",
     "var r = 0, i = 2147483640;\nwhile (i > 0) { r = r + 1; if (r > 9) break; i += 2; }\n"
     "r = r * 10000000000 + i;",
     "102147483658", ""},
    {"a do whose counter becomes a text", "BasicScript",
     "Dim i, r\r\ni = 0\r\nr = 0\r\nDo\r\n  r = r + i\r\n  If i = 4 Then i = \"4\"\r\n"
     "  i = i + 1\r\nLoop While i < 9\r\nr = r * 100 + i",
     "3609", ""},
    {"a repeat that counts down by 3", "PascalScript",
     "var i, r: Integer;\nbegin\n  i := 10; r := 0;\n  repeat\n    r := r * 10 + i mod 10;\n"
     "    i := i - 3;\n  until i < 0;\n  r := r * 100 + i;\nend.",
     "74098", ""},
};

// Every entry of kCases runs in this one test, so a new loop case needs only a new entry in the
// array. An expected value may go past the Integer range. For example, 32147483649 is 3 passes *
// 10000000000 plus the counter's last value, 2147483649.
TEST(LoweredLoops, GiveWhatTheTreeGives) {
  checkPrograms(kCases);
}

}  // namespace
}  // namespace kv::engine::testing
