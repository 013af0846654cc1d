#include "engine/frontend/translator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/frontend/languages.h"
#include "engine/runtime/values/errors.h"

namespace kv::engine {
namespace {

// Lines joined as the engine receives them: every line ends with CR LF.
std::string lines(std::initializer_list<std::string_view> ls) {
  std::string out;
  for (auto l : ls) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// A compact form of a tree without positions: name(children) for containers, name=text for
// leaves; the types table is left out.
std::string sketch(const TfsXMLItem& item) {
  std::string out = item.Name;
  std::string text = item.Prop("text");
  if (item.Count() == 0 && item.Text().find("text=") != std::string::npos) return out + "=" + text;
  if (item.Count() == 0 || (item.Count() == 1 && item[0].Name == "types")) return out;
  out += "(";
  bool first = true;
  for (const auto& child : item.Children()) {
    if (child->Name == "types") continue;
    if (!first) out += " ";
    first = false;
    out += sketch(*child);
  }
  return out + ")";
}

struct Outcome {
  bool ok = false;
  std::string msg, pos, unit;
  std::string tree;  // sketch of the program
  std::unique_ptr<TfsXMLItem> program;
};

Outcome translate(std::string_view language, std::string_view text,
                  const std::map<std::string, std::string>& files = {}) {
  TfsILParser t([files](const std::string& name) -> std::optional<std::string> {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  });
  t.SelectLanguage(language);
  Outcome o;
  o.ok = t.TranslateSource(text);
  o.msg = t.Error().ErrorMsg;
  o.pos = t.Error().ErrorPos;
  o.unit = t.Error().ErrorUnit;
  if (o.ok) {
    o.tree = sketch(t.ProgramDoc.Root());
    o.program = t.ProgramDoc.TakeRoot();
  }
  return o;
}

struct ErrorCase {
  const char* language;
  std::string text;
  const char* msg;
  const char* pos;
};

void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    Outcome o = translate(c.language, c.text);
    EXPECT_FALSE(o.ok) << c.text;
    EXPECT_EQ(o.msg, c.msg) << c.language << ": " << c.text;
    EXPECT_EQ(o.pos, c.pos) << c.language << ": " << c.text;
    EXPECT_EQ(o.unit, "") << c.text;
  }
}

TEST(Translator, SyntaxErrorsCarryTheGrammarsMessageAndPosition) {
  expectErrors({
      // A call with empty parentheses needs an argument.
      {"PascalScript", lines({"begin", "  F();", "end."}), "Expression expected", "2:5"},
      {"PascalScript", lines({"begin", "  x := ;", "end."}), "Expression expected", "2:8"},
      // A var declaration without its ';' is reported at the start of the next line.
      {"PascalScript", lines({"var x: Integer", "begin", "end."}), "';' expected", "2:1"},
      {"PascalScript", lines({"begin", "  x := 1", "  y := 2", "end."}), "'END' expected", "3:3"},
      {"PascalScript", lines({"begin", "  while x y := 1;", "end."}), "'DO' expected", "2:11"},
      // At the end of the text the position counts the final NUL as a character.
      {"PascalScript", lines({"begin", "end"}), "'.' expected", "3:1"},
      // An operator without its operand.
      {"PascalScript", lines({"begin", "  x := 1 +;", "end."}), "Expression expected", "2:10"},
      {"JScript", lines({"x = (a < );"}), "Expression expected", "1:8"},
      {"BasicScript", lines({"x = a *"}), "Expression expected", "1:7"},
      // The assignment records its error before the call alternative matches.
      {"JScript", lines({"x = ;"}), "Expression expected", "1:5"},
      // A lone "=" is no comparison in C++Script.
      {"C++Script", lines({"{", "  x = y = 1;", "}"}), "';' expected", "2:9"},
      {"C++Script", lines({"{", "  x = 1", "}"}), "';' expected", "3:1"},
      // A comment after a statement swallows the line end.
      {"BasicScript", lines({"x = 1 ' note", "y = 2"}), "End of line expected", "2:1"},
      {"BasicScript", "x = 1", "End of line expected", "1:6"},
      // A single-line If has no Else part.
      {"BasicScript", lines({"If a Then b = 1 Else c = 2"}), "End of line expected", "1:17"},
      {"BasicScript", lines({"For i = 1 To 3", "  x = i"}), "'NEXT' expected", "3:1"},
  });
}

TEST(Translator, ErrorsRecordedInsideLoopsThatEndNormallyAreForgotten) {
  // The identifier's error carries the term flag: a const section ends at the next keyword,
  // and a ',' before ':' in a var list is accepted.
  for (const std::string& text :
       {lines({"const a = 1; b = 2;", "begin", "end."}),
        lines({"var a, : Integer;", "begin", "end."}),
        lines({"begin", "  case x of 1: y := 1; 2: y := 2; end;", "end."})}) {
    Outcome o = translate("PascalScript", text);
    EXPECT_TRUE(o.ok) << text << " -> " << o.msg << " " << o.pos;
  }
}

TEST(Translator, IntermediateProgramShapes) {
  struct Case {
    const char* language;
    std::string text;
    const char* tree;
  } cases[] = {
      {"PascalScript", lines({"begin", "  x := x + 1", "end."}),
       "program(compoundstmt(assignstmt(dsgn(node=x) expr(dsgn(node=x) op=+ number=1))))"},
      // A call without parentheses; a method and an index.
      {"PascalScript", lines({"begin F; a.b[1](2) end."}),
       "program(compoundstmt(callstmt(dsgn(node=F)) callstmt(dsgn(node=a node=b node=[ "
       "expr(number=1) expr(number=2)))))"},
      // A failed alternative leaves no output: one count gives one dim expression.
      {"PascalScript", lines({"var a: array[3] of Integer;", "begin end."}),
       "program(var(ident=a array(dim(expr(number=3))) type=Integer) compoundstmt)"},
      {"PascalScript", lines({"var a: array[1..3, 0..1] of Integer;", "begin end."}),
       "program(var(ident=a array(dim(expr(number=1) expr(number=3)) dim(expr(number=0) "
       "expr(number=1))) type=Integer) compoundstmt)"},
      // Pascal's "and" keeps its priority: no grouping.
      {"PascalScript", lines({"begin x := a = 1 and b end."}),
       "program(compoundstmt(assignstmt(dsgn(node=x) expr(dsgn(node=a) op== number=1 op=and "
       "dsgn(node=b)))))"},
      {"PascalScript", lines({"begin x := <a.b>; end."}),
       "program(compoundstmt(assignstmt(dsgn(node=x) expr(dsgn(node=Get "
       "expr(string='a.b'))))))"},
      {"PascalScript", lines({"begin s := 'a&b<c>'; end."}),
       "program(compoundstmt(assignstmt(dsgn(node=s) expr(string='a&b<c>'))))"},
      // "==" is emitted as "=", and && binds looser than comparisons.
      {"C++Script", lines({"{", "  x = y == 1 && z != 2 || w;", "}"}),
       "program(compoundstmt(assignstmt(dsgn(node=x) expr(op=( expr(dsgn(node=y) op== "
       "number=1) op=) op=and op=( expr(dsgn(node=z) op=<> number=2) op=) op=or "
       "dsgn(node=w)))))"},
      // One group of an int x and a by-reference y with a default.
      {"C++Script", lines({"void f(int x, &y = 2) {}", "{}"}),
       "program(function(type=void name=f parameters(var(type=int ident=x varparam=& "
       "ident=y init(expr(number=2)))) compoundstmt) compoundstmt)"},
      {"C++Script", lines({"{ x++; y -= 2; return; }"}),
       "program(compoundstmt(callstmt(dsgn(node=x) modificator=+) assignstmt(dsgn(node=y) "
       "modificator=- expr(number=2)) return))"},
      {"C++Script", lines({"{ x = 0x1F; }"}),
       "program(compoundstmt(assignstmt(dsgn(node=x) expr(number=$1F))))"},
      // A program of functions only has an empty main block.
      {"JScript", lines({"function f(a) { return a; }"}),
       "program(compoundstmt(function(name=f parameters(var(ident=a)) "
       "compoundstmt(return(expr(dsgn(node=a)))))))"},
      {"JScript", lines({"do x = x - 1; while (x > 0);"}),
       "program(compoundstmt(repeatstmt(assignstmt(dsgn(node=x) expr(dsgn(node=x) op=- "
       "number=1)) expr(dsgn(node=x) op=> number=0) inverse=)))"},
      // A block If without statements before Else has only expr and elsestmt.
      {"BasicScript", lines({"If a Then", "Else", "  b = 1", "End If"}),
       "program(compoundstmt(ifstmt(expr(dsgn(node=a)) elsestmt(compoundstmt(assignstmt("
       "dsgn(node=b) expr(number=1)))))))"},
      {"BasicScript", lines({"x = a > 1 And b Or c & \"s\""}),
       "program(compoundstmt(assignstmt(dsgn(node=x) expr(op=( expr(dsgn(node=a) op=> "
       "number=1) op=) op=and dsgn(node=b) op=or op=( expr(dsgn(node=c) op=strcat "
       "string='s') op=)))))"},
      // rem opens a comment only as a whole word.
      {"BasicScript", lines({"REM note", "remainder = 1", "rem tail"}),
       "program(compoundstmt(assignstmt(dsgn(node=remainder) expr(number=1))))"},
      {"BasicScript", lines({"x = 1 + _", "  2"}),
       "program(compoundstmt(assignstmt(dsgn(node=x) expr(number=1 op=+ number=2))))"},
      {"BasicScript", lines({"o.End = 1"}),
       "program(compoundstmt(assignstmt(dsgn(node=o node=End) expr(number=1))))"},
  };
  for (const Case& c : cases) {
    Outcome o = translate(c.language, c.text);
    ASSERT_TRUE(o.ok) << c.text << " -> " << o.msg << " at " << o.pos;
    EXPECT_EQ(o.tree, c.tree) << c.language << ": " << c.text;
  }
}

TEST(Translator, PositionsOfContainersAndLeaves) {
  Outcome o = translate("PascalScript", lines({"begin", "  x := x + 1", "end."}));
  ASSERT_TRUE(o.ok);
  TfsXMLItem& assign = (*o.program)[0][0];
  EXPECT_EQ(assign.Prop("pos"), "2:3");
  EXPECT_EQ(assign[0].Prop("pos"), "2:3");     // dsgn
  EXPECT_EQ(assign[0][0].Prop("pos"), "2:4");  // node leaf: just after the token
  EXPECT_EQ(assign[1].Prop("pos"), "2:8");     // expr
  // A token that ends a line reads as the next line, column 0.
  EXPECT_EQ(assign[1][2].Prop("pos"), "3:0");
}

TEST(Translator, SetIsAnOrdinaryAssignment) {
  Outcome plain = translate("BasicScript", lines({"a = b"}));
  Outcome set = translate("BasicScript", lines({"Set a = b"}));
  ASSERT_TRUE(plain.ok && set.ok);
  EXPECT_EQ(set.tree, plain.tree);
}

TEST(Translator, EveryProgramEndsWithTheTypesTable) {
  for (const char* language : {"PascalScript", "C++Script", "JScript", "BasicScript"}) {
    std::string text = std::string(language) == "PascalScript" ? "begin end." : "";
    if (std::string(language) == "C++Script") text = "{}";
    Outcome o = translate(language, text);
    ASSERT_TRUE(o.ok) << language << " " << o.msg;
    const TfsXMLItem& types = (*o.program)[o.program->Count() - 1];
    EXPECT_EQ(types.Name, "types");
    const int expected = std::string(language) == "C++Script"     ? 5
                         : std::string(language) == "BasicScript" ? 1
                                                                  : 0;
    EXPECT_EQ(types.Count(), expected) << language;
  }
}

TEST(Translator, EmptyAndLeftoverTexts) {
  // Empty or comment-only texts are empty programs, even where the grammar needs a round.
  for (const char* text : {"", "' only a comment\r\n", "/\\ block /\\"}) {
    Outcome o = translate("BasicScript", text);
    EXPECT_TRUE(o.ok) << text;
    EXPECT_EQ(o.tree, "program") << text;
  }
  EXPECT_EQ(translate("BasicScript", "\r\n").tree, "program(compoundstmt)");
  // Pascal ignores whatever follows the final "end."; elsewhere leftover text is an error.
  EXPECT_TRUE(translate("PascalScript", lines({"begin end.", "garbage ("})).ok);
  expectErrors({
      {"JScript", lines({"x = 1;", "}", "y = 2;"}), std::string(msg::kTextAfterProgram).c_str(),
       "2:1"},
      {"C++Script", lines({"{}", "x"}), std::string(msg::kTextAfterProgram).c_str(), "2:1"},
      {"BasicScript", lines({"x = 1", "End Sub"}), std::string(msg::kTextAfterProgram).c_str(),
       "2:1"},
  });
  // A failure the grammar names no error for is reported at the furthest unread token.
  expectErrors({{"BasicScript", lines({")"}), std::string(msg::kSyntaxError).c_str(), "1:1"}});
}

TEST(Translator, LanguageDirective) {
  // Translated as BasicScript; positions still count the directive's line.
  Outcome o = translate("PascalScript", lines({"#language BasicScript", "x = 1", "y = "}));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.msg, "Expression expected");
  EXPECT_EQ(o.pos, "4:0");  // on the CR that ends line 3
  Outcome ok = translate("PascalScript", lines({"#LANGUAGE  JScript  ", "x = 1;"}));
  EXPECT_TRUE(ok.ok) << ok.msg;
  // A blank before '#' makes it no directive.
  EXPECT_FALSE(translate("PascalScript", lines({" #language BasicScript", "x = 1"})).ok);
  EXPECT_THROW(translate("PascalScript", lines({"#language Cobol", "x"})), ScriptError);
  try {
    translate("PascalScript", lines({"#language Cobol", "x"}));
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "Language 'Cobol' not found");
  }
}

TEST(Translator, SelectingALanguageResetsTheTokenizer) {
  TfsILParser t;
  t.SelectLanguage("BasicScript");
  EXPECT_FALSE(t.NeedDeclarations());
  t.SelectLanguage("PascalScript");
  EXPECT_TRUE(t.NeedDeclarations());
  EXPECT_TRUE(t.Tokenizer().SkipEOL);
  EXPECT_EQ(t.Tokenizer().CommentLine2, "");
  EXPECT_EQ(t.Tokenizer().SkipChar, "");
  // Line ends are blanks again, so a Pascal statement may span lines.
  EXPECT_TRUE(t.TranslateSource(lines({"begin", "  x :=", "  1", "end."}))) << t.Error().ErrorMsg;
}

TEST(Translator, UsedFilesAreSplicedInReverseOrder) {
  std::map<std::string, std::string> files = {
      {"a.pas", lines({"var a: Integer;", "begin end."})},
      {"b.pas", lines({"uses 'c.pas';", "var b: Integer;", "begin b := 1 end."})},
      {"c.pas", lines({"var c: Integer;", "begin end."})},
  };
  Outcome o = translate("PascalScript", lines({"uses 'a.pas', 'b.pas';", "begin end."}), files);
  ASSERT_TRUE(o.ok) << o.msg;
  EXPECT_EQ(o.tree,
            "program(uses(program(uses(program(var(ident=c type=Integer) compoundstmt)) "
            "var(ident=b type=Integer) compoundstmt(assignstmt(dsgn(node=b) "
            "expr(number=1))))) uses(program(var(ident=a type=Integer) compoundstmt)) "
            "compoundstmt)");
  EXPECT_EQ((*o.program)[0].Prop("unit"), "b.pas");
  EXPECT_EQ((*o.program)[1].Prop("unit"), "a.pas");
  // Each used program carries its own types table.
  EXPECT_EQ((*o.program)[0][0][(*o.program)[0][0].Count() - 1].Name, "types");

  // Include, import and Imports name files the same way.
  std::map<std::string, std::string> others = {
      {"u.cpp", lines({"int u;", "{}"})}, {"u.js", lines({"var u;"})}, {"u.bas", lines({"Dim u"})}};
  EXPECT_TRUE(translate("C++Script", lines({"#include \"u.cpp\"", "{}"}), others).ok);
  EXPECT_TRUE(translate("JScript", lines({"import \"u.js\"", "x = 1;"}), others).ok);
  EXPECT_TRUE(translate("BasicScript", lines({"Imports \"u.bas\"", "x = 1"}), others).ok);

  // A file used by two files is kept twice.
  std::map<std::string, std::string> twice = {{"x.pas", lines({"uses 'z.pas';", "begin end."})},
                                              {"y.pas", lines({"uses 'z.pas';", "begin end."})},
                                              {"z.pas", lines({"begin end."})}};
  Outcome t = translate("PascalScript", lines({"uses 'x.pas', 'y.pas';", "begin end."}), twice);
  ASSERT_TRUE(t.ok) << t.msg;
  EXPECT_EQ(t.tree,
            "program(uses(program(uses(program(compoundstmt)) compoundstmt)) "
            "uses(program(uses(program(compoundstmt)) compoundstmt)) compoundstmt)");
}

TEST(Translator, ErrorsInUsedFiles) {
  struct Case {
    std::map<std::string, std::string> files;
    const char* msg;
    const char* pos;
    const char* unit;
  } cases[] = {
      {{{"a.pas", lines({"begin", "  x := ;", "end."})}}, "Expression expected", "2:8", "a.pas"},
      // The innermost file is named.
      {{{"a.pas", lines({"uses 'b.pas';", "begin end."})}, {"b.pas", lines({"begin x := end."})}},
       "Expression expected",
       "1:12",
       "b.pas"},
      // A file that uses itself, directly or in a cycle, is an error at its name.
      {{{"a.pas", lines({"uses 'a.pas';", "begin end."})}},
       "Circular use of file 'a.pas'",
       "1:6",
       "a.pas"},
      {{{"a.pas", lines({"uses 'b.pas';", "begin end."})},
        {"b.pas", lines({"", "uses 'a.pas';", "begin end."})}},
       "Circular use of file 'a.pas'",
       "2:6",
       "b.pas"},
  };
  for (const Case& c : cases) {
    // The error of the used file survives the loops of the text that uses it.
    Outcome o =
        translate("PascalScript", lines({"uses 'a.pas';", "const k = 1;", "begin end."}), c.files);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.msg, c.msg);
    EXPECT_EQ(o.pos, c.pos);
    EXPECT_EQ(o.unit, c.unit);
  }
  struct Raising {
    std::map<std::string, std::string> files;
    const char* message;
  } raising[] = {
      {{}, "Cannot open file missing.pas"},
      {{{"missing.pas", lines({"#language Cobol", "x"})}}, "Language 'Cobol' not found"},
  };
  for (const Raising& r : raising) {
    try {
      translate("PascalScript", lines({"uses 'missing.pas';", "begin end."}), r.files);
      ADD_FAILURE() << "no exception";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
  // A used file may choose its own language.
  Outcome mixed = translate("PascalScript", lines({"uses 'b.bas';", "begin end."}),
                            {{"b.bas", lines({"#language BasicScript", "x = a And b"})}});
  ASSERT_TRUE(mixed.ok) << mixed.msg;
  EXPECT_EQ(mixed.tree,
            "program(uses(program(compoundstmt(assignstmt(dsgn(node=x) expr(dsgn(node=a) "
            "op=and dsgn(node=b)))))) compoundstmt)");
}

// Files 1..n, each using every file after it: a file is spliced once per path to it, so the
// whole takes 2^(n-1) reads. Ten files (512 reads) translate; twelve (2,048) stop with an error
// instead of growing without bound.
TEST(Translator, AWebOfUsedFilesEndsWithAnError) {
  auto web = [](int n) {
    std::map<std::string, std::string> files;
    for (int i = 1; i <= n; ++i) {
      std::string clause;
      for (int j = i + 1; j <= n; ++j)
        clause += (clause.empty() ? "uses '" : ", '") + std::to_string(j) + ".pas'";
      files[std::to_string(i) + ".pas"] =
          clause.empty() ? lines({"begin end."}) : lines({clause + ";", "begin end."});
    }
    return files;
  };
  const std::string text = lines({"uses '1.pas';", "begin end."});
  EXPECT_TRUE(translate("PascalScript", text, web(10)).ok);
  Outcome o = translate("PascalScript", text, web(12));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.msg, "Too many used files");
}

TEST(Translator, DeepNestingIsACompileError) {
  std::string deep = "begin x := ";
  for (int i = 0; i < 5000; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 5000; ++i) deep += ")";
  deep += " end.";
  Outcome o = translate("PascalScript", deep);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.msg, msg::kNestingTooDeep);
  // Rules that only name each other in a ring read nothing and never end on their own.
  RegisterLanguage("TestRuleRing",
                   "<?xml version=\"1.0\"?><language><program><a/></program>"
                   "<a><b/></a><b><sequence><a/></sequence></b></language>");
  EXPECT_EQ(translate("TestRuleRing", "x").msg, msg::kNestingTooDeep);
  // Moderate nesting is fine.
  std::string fine = "begin x := ";
  for (int i = 0; i < 100; ++i) fine += "f(";
  fine += "1";
  for (int i = 0; i < 100; ++i) fine += ")";
  fine += " end.";
  EXPECT_TRUE(translate("PascalScript", fine).ok);
}

TEST(Translator, InvalidGrammars) {
  RegisterLanguage("TestBrokenRule",
                   "<?xml version=\"1.0\"?><language><program><missing/></program></language>");
  RegisterLanguage("TestBrokenXml", "<?xml version=\"1.0\"?><language><program></x></language>");
  RegisterLanguage("TestNoProgram", "<?xml version=\"1.0\"?><language><other/></language>");
  RegisterLanguage("TestEmptyError",
                   "<?xml version=\"1.0\"?><language><parser><errors><err1/></errors></parser>"
                   "<program><char text=\"!\" err=\"err1\"/><char text=\"?\" err=\"err2\"/>"
                   "</program></language>");
  try {
    translate("TestBrokenRule", "x");
    ADD_FAILURE();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "Invalid language definition");
  }
  try {
    translate("TestBrokenXml", "x");
    ADD_FAILURE();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "Invalid file format");
  }
  // A grammar without a program rule reads nothing.
  EXPECT_TRUE(translate("TestNoProgram", "").ok);
  // An error entry that is empty or missing counts as no message.
  Outcome o = translate("TestEmptyError", "x");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.msg, msg::kSyntaxError);
}

// A translated program's items are made together, yet each may leave for another tree, be
// changed, copied or freed on its own, and outlive the translator and the rest of the program.
// Every change is made to the translated program and to a copy read back from its saved text;
// both must then save alike, the translated one read after its document and translator are
// gone (the sanitizer build checks the freeing). The used file's program is made apart.
TEST(Translator, ProgramItemsLeaveChangeAndOutliveTheirProgram) {
  const std::map<std::string, std::string> files = {{"u.pas", lines({"begin end."})}};
  const std::string text = lines({"uses 'u.pas';", "begin", "  x := 1 + f(2, 3);",
                                  "  y := '" + std::string(40, 'q') + "'", "end."});
  using Step = std::function<std::unique_ptr<TfsXMLItem>(TfsXMLDocument&)>;
  const auto heap = [](const char* name) { return std::make_unique<TfsXMLItem>(name); };
  const struct {
    const char* what;
    Step step;
  } cases[] = {
      {"a statement detached", [](TfsXMLDocument& d) { return d.Root()[1][1].Detach(); }},
      {"the root taken", [](TfsXMLDocument& d) { return d.TakeRoot(); }},
      {"the used program detached", [](TfsXMLDocument& d) { return d.Root()[0][0].Detach(); }},
      {"a subtree copied",
       [](TfsXMLDocument& d) {
         auto copy = std::make_unique<TfsXMLItem>();
         copy->CopyTree(&d.Root()[1][0]);
         return copy;
       }},
      {"an expression's children deleted, added, moved and renamed",
       [&](TfsXMLDocument& d) {
         TfsXMLItem& expr = d.Root()[1][0][1];
         expr.Delete(0);
         expr.Add("extra", "k=\"v\"");
         expr.InsertItem(0, expr[expr.Count() - 1]);
         expr.AddItem(heap("heap")).Add("below");
         expr[1].Name = "a name far longer than any small buffer holds";
         expr[2].SetText("text=\"changed\"");
         return d.TakeRoot();
       }},
      {"a leaf moved to the root, the rest freed",
       [](TfsXMLDocument& d) {
         TfsXMLItem& root = d.Root();
         root.AddItem(root[1][0][1][2][0]);
         root.Delete(1);
         root.Delete(0);
         return d.TakeRoot();
       }},
      {"the program cleared and refilled",
       [&](TfsXMLDocument& d) {
         TfsXMLItem& root = d.Root();
         std::unique_ptr<TfsXMLItem> kept = root[1][1].Detach();
         root.Clear();
         root.AddItem(std::move(kept));
         root.Add("after");
         return d.TakeRoot();
       }},
      {"a statement kept, its program freed at once",
       [](TfsXMLDocument& d) {
         std::unique_ptr<TfsXMLItem> kept = d.Root()[1][0][0].Detach();
         d.SetRoot(nullptr);
         return kept;
       }},
  };
  const auto saved = [](const TfsXMLItem& item) {
    TfsXMLDocument doc;
    doc.Root().CopyTree(&item);
    return doc.SaveToText();
  };
  for (const auto& c : cases) {
    std::unique_ptr<TfsXMLItem> kept;
    std::string expected;
    {
      auto translated = std::make_unique<TfsXMLDocument>();
      TranslateError err;
      ASSERT_TRUE(Translate(text, "PascalScript", *translated, err, [&](const std::string& name) {
        return std::optional<std::string>(files.at(name));
      })) << err.ErrorMsg;
      TfsXMLDocument copy;
      copy.LoadFromText(translated->SaveToText());
      expected = saved(*c.step(copy));
      kept = c.step(*translated);
    }
    EXPECT_EQ(saved(*kept), expected) << c.what;
  }
}

TEST(Translator, OneCallEntryPoint) {
  TfsXMLDocument doc;
  TranslateError err;
  bool needDeclarations = true;
  ASSERT_TRUE(Translate(lines({"#language JScript", "x = 1;"}), "PascalScript", doc, err, {},
                        &needDeclarations));
  EXPECT_FALSE(needDeclarations);
  EXPECT_EQ(doc.Root().Name, "program");
  EXPECT_FALSE(Translate("begin", "PascalScript", doc, err));
  EXPECT_EQ(err.ErrorMsg, "'END' expected");
}

}  // namespace
}  // namespace kv::engine
