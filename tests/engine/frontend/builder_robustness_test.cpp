// The builder over malformed programs: truncated, shuffled and mutated sample scripts that
// still translate must build or fail with a message and a position; never crash. Deeply nested
// programs that translate also build.
#include <gtest/gtest.h>

#include <random>

#include "engine/frontend/builder.h"
#include "engine/frontend/translator.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "platform/file_io.h"
#include "platform/line_list.h"
#include "tests/engine/runtime/script_harness.h"

namespace kv::engine {
namespace {

// Directory of the golden corpus; the unit reader in buildOne and the sample loader both resolve
// names against it.
const std::string kDir = std::string(KVORAN_TEST_DATA) + "/golden/";

// Translates text in the given language and builds it into a fresh script whose parent is the
// global script. A failed translation, or a ScriptError thrown while reading a used file, ends the
// case with no checks, so only programs that translate reach the builder. A failed build must then
// leave both a message and a position, and a successful one must leave no position.
void buildOne(const char* language, const std::string& text) {
  // rfind at index 0 is a prefix test, so the reader serves only names starting with "unit1." from
  // the corpus and answers nullopt for any other used file.
  TfsILParser t([](const std::string& name) -> std::optional<std::string> {
    if (name.rfind("unit1.", 0) == 0) return readFileBytes(kDir + name);
    return std::nullopt;
  });
  t.SelectLanguage(language);
  try {
    if (!t.TranslateSource(text)) return;
  } catch (const ScriptError&) {
    return;  // a used file that cannot be read
  }
  TfsScript script;
  script.Parent = GlobalScript();
  const bool ok = BuildProgram(script, t.ProgramDoc.Root(), t.NeedDeclarations());
  if (!ok) {
    EXPECT_NE(script.ErrorMsg, "") << text;
    EXPECT_NE(script.ErrorPos, "") << text;
  } else {
    EXPECT_EQ(script.ErrorPos, "");
  }
}

class BuilderRobustness : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BuilderRobustness, TruncatedShuffledAndMutatedScripts) {
  testing::startTestEngine();
  const auto [language, ext] = GetParam();
  kv::LineList lines;
  lines.setText(readFileBytes(kDir + "sample." + ext).value_or(""));
  ASSERT_GT(lines.count(), 0);
  // The sample's text after passing through LineList; every cut, shuffle and mutation below starts
  // from this same text.
  const std::string whole = lines.text();
  buildOne(language, whole);
  // Prefixes of length 0, 7, 14 and so on, each shorter than the whole text, since the loop stops
  // before cut reaches whole.size().
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) buildOne(language, whole.substr(0, cut));

  // A fixed seed makes the shuffled and mutated inputs the same on every run, so a failing input
  // can be reproduced.
  std::mt19937 rng(4321);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> shuffled = lines.lines();
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    // rng() % size is 0 to size-1, so between one line and all of them are kept.
    shuffled.resize(1 + rng() % shuffled.size());
    buildOne(language, kv::LineList(shuffled).text());
  }
  // Characters the mutation rounds may insert: brackets, punctuation, quotes, operators, a space,
  // line-break characters, digits and letters.
  const std::string noise = "()[]{};:,.'\"=+-*/ \r\nbegin end x 0 1";
  for (int round = 0; round < 150; ++round) {
    std::string text = whole;
    // Three edits per round, each either erasing 1 to 6 characters at a random place (erase stops
    // at the end of the text) or inserting one noise character there.
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = rng() % text.size();
      if (rng() % 2)
        text.erase(at, 1 + rng() % 6);
      else
        text.insert(at, 1, noise[rng() % noise.size()]);
      // Keeps the text non-empty, because the next edit takes rng() % text.size() and a size of
      // zero would divide by zero.
      if (text.empty()) text = "x";
    }
    buildOne(language, text);
  }
}

// Each pair gives the name passed to SelectLanguage and the extension of that language's sample
// file.
INSTANTIATE_TEST_SUITE_P(Languages, BuilderRobustness,
                         ::testing::Values(std::make_pair("PascalScript", "pas"),
                                           std::make_pair("C++Script", "cpp"),
                                           std::make_pair("JScript", "js"),
                                           std::make_pair("BasicScript", "bas")));

TEST(BuilderRobustness, DeepNesting) {
  testing::startTestEngine();
  // For each depth three programs are built: an expression in depth pairs of parentheses, depth
  // nested begin blocks inside an outer one, and depth nested C++Script braces inside an outer
  // pair.
  for (int depth : {100, 1000, 3000}) {
    const std::string parens = "var r: Integer; begin r := " + std::string(depth, '(') + "1" +
                               std::string(depth, ')') + "; end.";
    buildOne("PascalScript", parens);
    std::string blocks = "begin ";
    for (int i = 0; i < depth; ++i) blocks += "begin ";
    for (int i = 0; i < depth; ++i) blocks += "end; ";
    buildOne("PascalScript", blocks + "end.");
    buildOne("C++Script", "{" + std::string(depth, '{') + std::string(depth, '}') + "}");
  }
}

// Nesting must keep the value, not just build: 50 pairs of parentheses around 2, times 3, leave r
// at 6.
TEST(BuilderRobustness, NestedParenthesesEvaluate) {
  auto out = testing::runScript("var r: Integer; begin r := " + std::string(50, '(') + "2" +
                                std::string(50, ')') + " * 3; end.");
  ASSERT_TRUE(out.compiled) << out.error;
  EXPECT_EQ(out.var("r"), "6");
}

}  // namespace
}  // namespace kv::engine
