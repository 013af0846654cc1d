// The program read element by element (the compile path) against the whole document: the
// same elements, the same built program, the same errors and positions, in every language.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/frontend/builder.h"
#include "engine/frontend/translator.h"
#include "engine/runtime/script.h"
#include "platform/file_io.h"
#include "platform/line_list.h"
#include "tests/engine/runtime/script_harness.h"

namespace kv::engine {
namespace {

const std::string kDir = std::string(KVORAN_TEST_DATA) + "/golden/";

std::string repeat(const std::string& line, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + "\r\n";
  return out;
}

// Long texts with a long main block, routine, used file and branches of every kind, so that
// every list element is read in pieces. Each uses "u.*", itself a long file.
struct LongText {
  const char* language;
  std::string text;
  std::string unit;
};

std::vector<LongText> longTexts(int n) {
  const std::string pas = repeat("  a := a + 1;", n);
  const std::string cpp = repeat("  a = a + 1;", n);
  const std::string bas = repeat("  a = a + 1", n);
  return {
      {"PascalScript",
       "uses 'u.pas';\r\nvar a, i: Integer;\r\nprocedure P(x: Integer);\r\nbegin\r\n" +
           repeat("  a := a + x;", n) + "end;\r\nbegin\r\n" + pas + "  if a > 0 then begin\r\n" +
           pas + "  end else begin\r\n" + pas + "  end;\r\n  for i := 1 to 2 do begin\r\n" + pas +
           "  end;\r\n  repeat\r\n" + pas + "  until True;\r\n  try\r\n" + pas + "  finally\r\n" +
           pas + "  end;\r\n  case a of 1: a := 0; else begin\r\n" + pas +
           "  end; end;\r\n  while a < 0 do begin\r\n" + pas + "  end;\r\n  P(2);\r\nend.\r\n",
       "var u: Integer;\r\nbegin\r\n" + repeat("  u := u + 1;", n) + "end.\r\n"},
      {"C++Script",
       "#include \"u.cpp\"\r\nint a, i;\r\nvoid P(int x) {\r\n" + repeat("  a = a + x;", n) +
           "}\r\n{\r\n" + cpp + "  if (a > 0) {\r\n" + cpp + "  } else {\r\n" + cpp +
           "  }\r\n  for (i = 1; i <= 2; i++) {\r\n" + cpp + "  }\r\n  while (a < 0) {\r\n" + cpp +
           "  }\r\n  do {\r\n" + cpp + "  } while (a < 0);\r\n  try {\r\n" + cpp +
           "  } finally {\r\n" + cpp + "  }\r\n  switch (a) { case 1: a = 0; default: {\r\n" + cpp +
           "  } }\r\n  P(2);\r\n}\r\n",
       "int u;\r\n{\r\n" + repeat("  u = u + 1;", n) + "}\r\n"},
      {"JScript",
       "import \"u.js\"\r\nvar a = 0;\r\nfunction P(x) {\r\n" + repeat("  a = a + x;", n) +
           "}\r\n" + cpp + "if (a > 0) {\r\n" + cpp + "} else {\r\n" + cpp +
           "}\r\nfor (var i = 1; i <= 2; i++) {\r\n" + cpp + "}\r\nwhile (a < 0) {\r\n" + cpp +
           "}\r\ndo {\r\n" + cpp + "} while (a < 0);\r\ntry {\r\n" + cpp + "} except {\r\n" + cpp +
           "}\r\nswitch (a) { case 1: { a = 0; } default: {\r\n" + cpp + "} }\r\nP(2);\r\n",
       "var u = 0;\r\n" + repeat("u = u + 1;", n)},
      {"BasicScript",
       "Imports \"u.bas\"\r\nDim a As Integer = 0\r\nSub P(x)\r\n" + repeat("  a = a + x", n) +
           "End Sub\r\n" + bas + "If a > 0 Then\r\n" + bas + "Else\r\n" + bas +
           "End If\r\nFor i = 1 To 2\r\n" + bas + "Next\r\nWhile a < 0\r\n" + bas +
           "Wend\r\nDo\r\n" + bas + "Loop Until a > 0\r\nTry\r\n" + bas + "Catch\r\n" + bas +
           "End Try\r\nP(2)\r\n",
       "Dim u As Integer\r\n" + repeat("u = u + 1", n)},
  };
}

UnitReader readerOf(const std::string& unit) {
  return [unit](const std::string& name) -> std::optional<std::string> {
    if (name.rfind("u.", 0) == 0) return unit;
    if (name.rfind("unit1.", 0) == 0) return readFileBytes(kDir + name);
    return std::nullopt;
  };
}

// Every element the stream still holds, made and put in its place.
void drain(TfsProgramStream& stream, TfsXMLItem& e) {
  for (int i = 0; i < e.Count(); ++i) drain(stream, e[i]);
  while (std::unique_ptr<TfsXMLItem> child = stream.Next(e))
    drain(stream, e.AddItem(std::move(child)));
}

std::string wholeDocument(const char* language, const std::string& text, const UnitReader& reader) {
  TfsILParser t(reader);
  t.SelectLanguage(language);
  EXPECT_TRUE(t.TranslateSource(text)) << t.Error().ErrorMsg << " at " << t.Error().ErrorPos;
  return t.ProgramDoc.SaveToText();
}

TEST(ProgramStream, MakesTheElementsOfTheWholeDocument) {
  std::vector<LongText> texts = longTexts(100);
  const std::pair<const char*, const char*> samples[] = {
      {"PascalScript", "pas"}, {"C++Script", "cpp"}, {"JScript", "js"}, {"BasicScript", "bas"}};
  // The samples, short: made whole.
  for (const auto& [language, ext] : samples) {
    for (const char* name : {"sample.", "exprs."}) {
      kv::LineList lines;  // as a script's lines: every line ends with CR LF
      lines.setText(readFileBytes(kDir + name + ext).value_or(""));
      texts.push_back({language, lines.text(), ""});
    }
  }
  for (const LongText& t : texts) {
    SCOPED_TRACE(std::string(t.language) + ": " + t.text.substr(0, 40));
    const UnitReader reader = readerOf(t.unit);
    const std::string whole = wholeDocument(t.language, t.text, reader);

    TfsILParser streamed(reader);
    streamed.WholeProgram = false;
    streamed.SelectLanguage(t.language);
    ASSERT_TRUE(streamed.TranslateSource(t.text));
    TfsProgramStream* stream = streamed.Stream();
    if (stream == nullptr) {
      // A short text comes whole.
      EXPECT_TRUE(t.unit.empty());
      EXPECT_EQ(streamed.ProgramDoc.SaveToText(), whole);
      continue;
    }
    // A text in pieces: its program element holds no statement yet.
    EXPECT_EQ(streamed.ProgramDoc.Root().Count(), 0);
    EXPECT_EQ(stream->Root().Find("types"), -1);
    EXPECT_NE(stream->Types(), nullptr);
    drain(*stream, stream->Root());
    TfsXMLDocument doc;
    doc.Root().CopyTree(&stream->Root());
    EXPECT_EQ(doc.SaveToText(), whole);
  }
}

// A translator holds one walker at a time: a new translation replaces a stream left half read,
// streamed or whole, and reads as a fresh translator would.
TEST(ProgramStream, ANewTranslationReplacesAStreamHalfRead) {
  for (const LongText& t : longTexts(100)) {
    SCOPED_TRACE(t.language);
    const UnitReader reader = readerOf(t.unit);
    const std::string whole = wholeDocument(t.language, t.text, reader);
    TfsILParser reused(reader);
    reused.WholeProgram = false;
    reused.SelectLanguage(t.language);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(reused.TranslateSource(t.text));
      ASSERT_NE(reused.Stream(), nullptr);
      ASSERT_NE(reused.Stream()->Next(reused.Stream()->Root()), nullptr);
    }
    reused.SelectLanguage(t.language);  // drops the stream as well
    ASSERT_TRUE(reused.TranslateSource(t.text));
    TfsProgramStream& stream = *reused.Stream();
    drain(stream, stream.Root());
    TfsXMLDocument doc;
    doc.Root().CopyTree(&stream.Root());
    EXPECT_EQ(doc.SaveToText(), whole);
    reused.WholeProgram = true;
    ASSERT_TRUE(reused.TranslateSource(t.text));
    EXPECT_EQ(reused.Stream(), nullptr);
    EXPECT_EQ(reused.ProgramDoc.SaveToText(), whole);
  }
}

struct Built {
  bool ok = false;
  bool pieces = false;  // read through the stream
  std::string error;
  std::string a;
};

// Builds and runs a text through the whole document or the stream.
Built build(const char* language, const std::string& text, const UnitReader& reader,
            bool streamed) {
  testing::startTestEngine();
  TfsILParser t(reader);
  t.WholeProgram = !streamed;
  t.SelectLanguage(language);
  TfsScript script;
  script.Parent = GlobalScript();
  Built out;
  if (!t.TranslateSource(text)) {
    out.error = "translate: " + t.Error().ErrorMsg + " at " + t.Error().ErrorPos;
    return out;
  }
  out.pieces = t.Stream() != nullptr;
  out.ok = t.Stream() != nullptr
               ? BuildProgramStreamed(script, *t.Stream(), t.NeedDeclarations())
               : BuildProgramConsuming(script, t.ProgramDoc.Root(), t.NeedDeclarations());
  out.error = script.ErrorMsg + " at " + script.ErrorPos + " in " + script.ErrorUnit;
  if (out.ok) {
    script.Execute();
    TfsCustomVariable* a = script.FindLocal("a");
    out.a = a ? varToStr(a->GetValue()) : "<none>";
    TfsCustomVariable* u = script.FindLocal("u");
    out.a += "/" + (u ? varToStr(u->GetValue()) : "<none>");
  }
  return out;
}

TEST(ProgramStream, BuildsAndRunsAsTheWholeDocument) {
  for (const LongText& t : longTexts(300)) {
    SCOPED_TRACE(t.language);
    const UnitReader reader = readerOf(t.unit);
    const Built whole = build(t.language, t.text, reader, false);
    const Built streamed = build(t.language, t.text, reader, true);
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_TRUE(streamed.ok) << streamed.error;
    EXPECT_TRUE(streamed.pieces);
    EXPECT_EQ(streamed.a, whole.a);
    EXPECT_EQ(streamed.a.substr(streamed.a.find('/')), "/300");
  }
}

// Statements that hold statements, nested deep around a long block: made child by child.
TEST(ProgramStream, DeepNestingBuildsAsTheWholeDocument) {
  std::string text = "var a, i: Integer;\r\nbegin\r\n";
  for (int i = 0; i < 400; ++i) text += "if a >= 0 then\r\n";
  text += "begin\r\n" + repeat("  a := a + 1;", 200) + "end;\r\nend.\r\n";
  const Built whole = build("PascalScript", text, {}, false);
  const Built streamed = build("PascalScript", text, {}, true);
  ASSERT_TRUE(whole.ok) << whole.error;
  EXPECT_TRUE(streamed.ok) << streamed.error;
  EXPECT_EQ(streamed.a, "200/<none>");
  EXPECT_EQ(whole.a, streamed.a);
}

// A build error late in a long text, in the main block, a routine body, a branch and a used
// file: the same message, position and file either way.
TEST(ProgramStream, ErrorsKeepTheirPositions) {
  struct Case {
    const char* language;
    std::string text;
    std::string unit;
    std::string error;
  };
  const std::string pas = repeat("  a := 1;", 4999);
  const std::string cpp = repeat("  a = 1;", 4999);
  const std::string bas = repeat("a = 1", 4999);
  const Case cases[] = {
      {"PascalScript", "var a: Integer;\r\nbegin\r\n" + pas + "  a := Sin(1, 2);\r\nend.\r\n", "",
       "Too many actual parameters at 5002:11 in "},
      {"PascalScript",
       "var a: Integer;\r\nprocedure P;\r\nbegin\r\n" + pas +
           "  a := b;\r\nend;\r\nbegin\r\nend.\r\n",
       "", "Undeclared identifier: 'b' at 5003:9 in "},
      {"PascalScript",
       "var a: Integer;\r\nbegin\r\n if a = 0 then begin\r\n" + pas +
           "  a := 'x';\r\n end;\r\nend.\r\n",
       "", "Incompatible types: 'Integer', 'String' at 5003:11 in "},
      {"PascalScript", "uses 'u.pas';\r\nbegin\r\nend.\r\n",
       "var a: Integer;\r\nbegin\r\n" + pas + "  a := b;\r\nend.\r\n",
       "Undeclared identifier: 'b' at 5002:9 in u.pas"},
      {"C++Script", "int a;\r\n{\r\n" + cpp + "  a = Sin(1, 2);\r\n}\r\n", "",
       "Too many actual parameters at 5002:10 in "},
      {"JScript", "var a;\r\n" + cpp + "  a = Sin(1, 2);\r\n", "",
       "Too many actual parameters at 5001:10 in "},
      {"BasicScript", "Dim a\r\n" + bas + "\r\na = Sin(1, 2)\r\n", "",
       "Too many actual parameters at 5002:8 in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const UnitReader reader = readerOf(c.unit);
    const Built whole = build(c.language, c.text, reader, false);
    const Built streamed = build(c.language, c.text, reader, true);
    EXPECT_FALSE(streamed.ok);
    EXPECT_EQ(whole.error, c.error);
    EXPECT_EQ(streamed.error, c.error);
  }
}

// The compile path of a script reads its program in pieces: a syntax error after a long
// text stops it before anything is built, and a long text runs.
TEST(ProgramStream, CompileReportsAndRuns) {
  const std::string pas = repeat("  a := a + 1;", 5000);
  testing::ScriptOutcome ok = testing::runScript("var a: Integer;\r\nbegin\r\n" + pas + "end.\r\n");
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.var("a"), "5000");
  testing::ScriptOutcome bad = testing::runScript("var a: Integer;\r\nbegin\r\n" + pas +
                                                  "  a := b;\r\n  a := ;\r\nend.\r\n");
  EXPECT_EQ(bad.error, "Expression expected at 5004:8");
  EXPECT_EQ(bad.script->FindLocal("a"), nullptr);  // nothing was built
}

}  // namespace
}  // namespace kv::engine
