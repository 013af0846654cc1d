// The walk that skips alternatives by their first character must give what the full walk gives:
// the same program, the same error, at the same place, for good and for broken texts alike.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "engine/frontend/languages.h"
#include "engine/frontend/translator.h"
#include "engine/runtime/values/errors.h"
#include "platform/file_io.h"
#include "platform/line_list.h"

namespace kv::engine {
namespace {

const std::string kDir = std::string(KVORAN_TEST_DATA) + "/golden/";

std::string golden(const std::string& name) {
  kv::LineList lines;
  lines.setText(readFileBytes(kDir + name).value_or(""));
  return lines.text();
}

// Everything a translation gives back, as one comparable text.
std::string outcome(std::string_view language, std::string_view text, bool predict) {
  TfsILParser t([](const std::string& name) -> std::optional<std::string> {
    return readFileBytes(kDir + name);
  });
  t.Predict = predict;
  try {
    t.SelectLanguage(language);
    const bool ok = t.TranslateSource(text);
    return std::string(ok ? "ok " : "failed ") + t.Error().ErrorMsg + " @" + t.Error().ErrorPos +
           " in '" + t.Error().ErrorUnit + "' " + (ok ? t.ProgramDoc.SaveToText() : "");
  } catch (const ScriptError& e) {
    return std::string("raised ") + e.what();
  }
}

void expectSameWalk(std::string_view language, std::string_view text) {
  EXPECT_EQ(outcome(language, text, true), outcome(language, text, false))
      << language << ": [" << text << "]";
}

struct Corpus {
  const char* language;
  const char* ext;
};

class SameWalk : public ::testing::TestWithParam<Corpus> {};

// Every prefix of the sample scripts stops somewhere else in the grammar: inside expressions,
// between statements, inside a uses clause, within comments and strings.
TEST_P(SameWalk, EveryPrefixOfTheSamples) {
  const auto [language, ext] = GetParam();
  for (const char* name : {"sample.", "exprs."}) {
    const std::string text = golden(name + std::string(ext));
    ASSERT_FALSE(text.empty());
    for (std::size_t n = 0; n <= text.size(); ++n) {
      expectSameWalk(language, text.substr(0, n));
      if (HasFailure()) return;
    }
  }
}

// A character taken out, or a stray one put in, gives errors in the middle of a text, where
// alternatives fail after others have matched and errors are recorded and forgotten.
TEST_P(SameWalk, OneCharacterWrong) {
  const auto [language, ext] = GetParam();
  const std::string text = golden("sample." + std::string(ext));
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string dropped = text;
    dropped.erase(at, 1);
    expectSameWalk(language, dropped);
    for (char stray : {';', '(', '=', 'x', '1', '"', '\''}) {
      std::string inserted = text;
      inserted.insert(at, 1, stray);
      expectSameWalk(language, inserted);
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SameWalk,
                         ::testing::Values(Corpus{"PascalScript", "pas"},
                                           Corpus{"C++Script", "cpp"}, Corpus{"JScript", "js"},
                                           Corpus{"BasicScript", "bas"}),
                         [](const auto& info) { return std::string(info.param.ext); });

// Short texts aimed at the places where a skipped alternative could differ: the first error of
// an alternative that fails at once, term errors that end loops, operators without operands,
// keywords that look like identifiers, comments and continuations before a token, the end of
// the text, a language line.
TEST(SameWalk, AimedTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"PascalScript", "begin x := ; end."},
      {"PascalScript", "begin x := 1 + ; end."},
      {"PascalScript", "begin x := (1 + 2; end."},
      {"PascalScript", "begin F(); end."},
      {"PascalScript", "const 1 = 2; begin end."},
      {"PascalScript", "var a, : Integer; begin end."},
      {"PascalScript", "var a: Integer\r\nbegin end."},
      {"PascalScript", "begin if then x := 1 end."},
      {"PascalScript", "begin case x of 1: ; 2..3: y := 1; else z := 2 end end."},
      {"PascalScript", "begin x := a { c } (* d *) // e\r\n + b end."},
      {"PascalScript", "begin x := <a.b> + @y end."},
      {"PascalScript", "begin x := not not 1 in [1, 2..3] end."},
      {"PascalScript", "begin end"},
      {"PascalScript", "#language BasicScript\r\nx = 1\r\n"},
      {"PascalScript", " #language BasicScript\r\nx = 1\r\n"},
      {"PascalScript", "uses 'unit1.pas'; begin end."},
      {"PascalScript", "uses 'missing.pas'; begin end."},
      {"C++Script", "{ x = ; }"},
      {"C++Script", "{ x = y == 1 && z != 2 || w << 1; }"},
      {"C++Script", "{ x++; y -= 2; return; delete z; w = new T(1); }"},
      {"C++Script", "#define A 1 {}"},
      {"C++Script", "int f(int a; &b = 2) { return a }"},
      {"JScript", "x = ;"},
      {"JScript", "x"},
      {"JScript", "function f(a, &b) { return a; } f(1, 2)"},
      {"JScript", "do x = x - 1; while (x > 0);"},
      {"JScript", "switch (x) { case 1: y = 1; default: z = 2; }"},
      {"BasicScript", ""},
      {"BasicScript", "x = 1"},
      {"BasicScript", "x = 1 ' comment\r\n"},
      {"BasicScript", "REM note\r\nremainder = 1\r\nrem tail\r\n"},
      {"BasicScript", "x = 1 + _\r\n  2\r\n"},
      {"BasicScript", "If a Then\r\nElse\r\n  b = 1\r\nEnd If\r\n"},
      {"BasicScript", "If a Then b = 1 Else c = 2\r\n"},
      {"BasicScript", "Select Case x\r\nCase 1: y = 1\r\nCase Else: y = 2\r\nEnd Select\r\n"},
      {"BasicScript", "o.End = AddressOf f\r\n"},
  };
  for (const auto& [language, text] : cases) expectSameWalk(language, text);
}

// Grammars of other shapes than the built-in ones: errors on the first token of an alternative,
// a rule that reaches itself before reading, an unknown rule behind a failing token, identifier
// characters of the grammar's own.
TEST(SameWalk, OtherGrammars) {
  RegisterLanguage("TestPredictFirstErrors",
                   "<?xml version=\"1.0\"?><language><parser><errors>"
                   "<err1 text=\"A expected\"/><err2 text=\"B expected\"/></errors></parser>"
                   "<program><loop><switch><a/><b/></switch></loop></program>"
                   "<a><keyword text=\"alpha\" err=\"err1\"/><char text=\";\"/></a>"
                   "<b><number err=\"err2\"/><char text=\";\"/></b></language>");
  RegisterLanguage("TestPredictLeftRecursion",
                   "<?xml version=\"1.0\"?><language>"
                   "<program><list/></program>"
                   "<list><switch><sequence><list/><char text=\",\"/></sequence>"
                   "<ident/></switch></list></language>");
  RegisterLanguage("TestPredictUnknownLater",
                   "<?xml version=\"1.0\"?><language>"
                   "<program><switch><char text=\"!\"/><sequence><char text=\"?\"/><nowhere/>"
                   "</sequence><ident/></switch></program></language>");
  RegisterLanguage("TestPredictIdentChars",
                   "<?xml version=\"1.0\"?><language><parser><identchars text=\"$abc0123\"/>"
                   "</parser><program><optionalloop><switch><char text=\"$\" add=\"d\"/>"
                   "<ident add=\"i\"/><number add=\"n\"/></switch></optionalloop></program>"
                   "</language>");
  // Optional elements whose content may read nothing and still writes output.
  RegisterLanguage("TestPredictNullableContent",
                   "<?xml version=\"1.0\"?><language><empty/><program>"
                   "<optional><empty add=\"a\"/></optional>"
                   "<optionalswitch><char text=\"!\"/><empty add=\"b\"/></optionalswitch>"
                   "<optionalloop><empty add=\"c\"/></optionalloop>"
                   "<optional><char text=\"?\"/><empty add=\"d\"/></optional>"
                   "<ident add=\"i\"/></program></language>");
  const std::pair<const char*, const char*> cases[] = {
      {"TestPredictNullableContent", "x"},
      {"TestPredictNullableContent", "!x"},
      {"TestPredictNullableContent", "? x"},
      {"TestPredictFirstErrors", "alpha; 1; alpha;"},
      {"TestPredictFirstErrors", "alpha; x"},
      {"TestPredictFirstErrors", "; alpha;"},
      {"TestPredictFirstErrors", "beta;"},
      {"TestPredictLeftRecursion", "a"},
      {"TestPredictLeftRecursion", "a,"},
      {"TestPredictUnknownLater", "!"},
      {"TestPredictUnknownLater", "x"},
      {"TestPredictUnknownLater", "?"},
      {"TestPredictIdentChars", "$ab 12 $ c0 $1"},
      {"TestPredictIdentChars", "abc $$ 3d"},
  };
  for (const auto& [language, text] : cases) expectSameWalk(language, text);
}

// Prediction is made for the tokenizer settings of the grammar; a tokenizer changed after the
// language was selected reads by its own settings.
TEST(SameWalk, ChangedTokenizerSettings) {
  const std::string text = "begin x := 0x1F + $ab end.";
  std::string results[2];
  for (bool predict : {true, false}) {
    TfsILParser t;
    t.Predict = predict;
    t.SelectLanguage("PascalScript");
    t.Tokenizer().HexSequence = "0x";
    t.Tokenizer().SetIdentChars("abcdefghijklmnopqrstuvwxyz_$");
    const bool ok = t.TranslateSource(text);
    results[predict] = std::string(ok ? "ok " : "failed ") + t.Error().ErrorMsg + " @" +
                       t.Error().ErrorPos + (ok ? t.ProgramDoc.SaveToText() : "");
  }
  EXPECT_EQ(results[1], results[0]);
  // "0x" now starts a hexadecimal number and '$' an identifier.
  EXPECT_NE(results[1].find("<number text=\"$1F\""), std::string::npos) << results[1];
  EXPECT_NE(results[1].find("<node text=\"$ab\""), std::string::npos) << results[1];
}

}  // namespace
}  // namespace kv::engine
