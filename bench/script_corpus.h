// The scripts that the translation and compile benchmarks work on, one per language.
#pragma once

#include <string>

namespace kv::bench {

// About `lines` lines: a routine, then blocks of ten lines of mixed statements.
inline std::string benchScript(const std::string& language, int lines) {
  std::string s;
  // Integer division drops the remainder: 1,005 lines give 100 blocks, and under 10 lines give
  // none, leaving only the opening and the routine.
  const int blocks = lines / 10;
  auto repeat = [&](const char* block) {
    for (int b = 0; b < blocks; ++b) s += block;
  };
  // Any language other than the first three goes to the last branch, which writes BasicScript
  // text.
  if (language == "PascalScript") {
    s += "var i, j: Integer; s: String;\r\n"
         "function F(a, b: Integer): Integer; begin Result := a + b; end;\r\nbegin\r\n";
    // Each block holds exactly ten lines ending in CR LF, so the total comes to `lines` less the
    // remainder, plus the few opening and closing lines.
    repeat(
        "  i := (i + 1) * 2 - j div 3;\r\n"
        "  if (i > 10) and (j < 5) then\r\n"
        "    s := s + 'abc'\r\n"
        "  else\r\n"
        "    j := j + 1;\r\n"
        "  while i > 0 do i := i - 1; { comment }\r\n"
        "  for j := 1 to 10 do\r\n"
        "    i := F(j, i);\r\n"
        "  case i of 1, 2..3: j := 0; end;\r\n"
        "  // line comment\r\n");
    s += "end.\r\n";
  } else if (language == "C++Script") {
    s += "int i, j; String s;\r\nint F(int a; int b) { return a + b; }\r\n{\r\n";
    repeat(
        "  i = (i + 1) * 2 - j % 3;\r\n"
        "  if (i > 10 && j < 5)\r\n"
        "    s = s + \"abc\";\r\n"
        "  else\r\n"
        "    j++;\r\n"
        "  while (i > 0) i--; /* comment */\r\n"
        "  for (j = 1; j <= 10; j++)\r\n"
        "    i = F(j, i);\r\n"
        "  switch (i) { case 1, 2..3: j = 0; }\r\n"
        "  // line comment\r\n");
    s += "}\r\n";
  } else if (language == "JScript") {
    // Statements stand at top level after the function, so nothing closes the blocks in this
    // language.
    s += "var i = 0, j = 0, s = \"\";\r\nfunction F(a, b) { return a + b; }\r\n";
    repeat(
        "i = (i + 1) * 2 - j % 3;\r\n"
        "if (i > 10 && j < 5)\r\n"
        "  s = s + \"abc\";\r\n"
        "else\r\n"
        "  j++;\r\n"
        "while (i > 0) i--; /* comment */\r\n"
        "for (j = 1; j <= 10; j++)\r\n"
        "  i = F(j, i);\r\n"
        "switch (i) { case 1, 2..3: j = 0; }\r\n"
        "// line comment\r\n");
  } else {
    // This block is also ten lines, using For ... Next and no while or case, so that the line
    // counts stay comparable across languages.
    s += "Dim i, j, s\r\nFunction F(a, b)\r\n  Return a + b\r\nEnd Function\r\n";
    repeat(
        "i = (i + 1) * 2 - j \\ 3\r\n"
        "If i > 10 And j < 5 Then\r\n"
        "  s = s & \"abc\"\r\n"
        "Else\r\n"
        "  j = j + 1\r\n"
        "End If\r\n"
        "For j = 1 To 10\r\n"
        "  i = F(j, i)\r\n"
        "Next\r\n"
        "' line comment\r\n");
  }
  return s;
}

}  // namespace kv::bench
