// Malformed scripts: truncated, shuffled and mutated versions of the sample scripts of every
// language must translate or fail with a message and a position; never crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/frontend/translator.h"
#include "engine/runtime/values/errors.h"
#include "platform/file_io.h"
#include "platform/line_list.h"

namespace kv::engine {
namespace {

const std::string kDir = std::string(KVORAN_TEST_DATA) + "/golden/";

// Reads the language's sample script and splits it into lines; a missing file reads as empty text,
// which the caller's ASSERT_FALSE then stops on.
std::vector<std::string> sampleLines(const std::string& ext) {
  kv::LineList lines;
  lines.setText(readFileBytes(kDir + "sample." + ext).value_or(""));
  return lines.lines();
}

std::string join(const std::vector<std::string>& ls) {
  return kv::LineList(ls).text();
}

// Translates one text; returns false when the outcome breaks the translator's contract.
void checkOne(const char* language, const std::string& text) {
  // Only names starting with "unit1." are served from the golden directory; any other used file
  // reads as absent, which the catch below expects to surface as "Cannot open file".
  TfsILParser t([](const std::string& name) -> std::optional<std::string> {
    if (name.rfind("unit1.", 0) == 0) return readFileBytes(kDir + name);
    return std::nullopt;
  });
  t.SelectLanguage(language);
  bool ok = false;
  try {
    ok = t.TranslateSource(text);
  } catch (const ScriptError& e) {
    // Only a missing used file may raise here.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file", 0), 0u) << e.what() << "\n" << text;
    return;
  }
  // A success must leave no message and a program root whose last child is the types table; a
  // failure must carry both a message and a position.
  if (ok) {
    EXPECT_EQ(t.Error().ErrorMsg, "");
    const TfsXMLItem& root = t.ProgramDoc.Root();
    EXPECT_EQ(root.Name, "program");
    // ASSERT_GT returns before root[root.Count() - 1] is read, so an empty root is reported
    // instead of indexed.
    ASSERT_GT(root.Count(), 0);
    EXPECT_EQ(root[root.Count() - 1].Name, "types");
  } else {
    EXPECT_NE(t.Error().ErrorMsg, "") << text;
    EXPECT_NE(t.Error().ErrorPos, "") << text;
  }
}

class Robustness : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(Robustness, TruncatedShuffledAndMutatedScripts) {
  const auto [language, ext] = GetParam();
  const std::vector<std::string> lines = sampleLines(ext);
  ASSERT_FALSE(lines.empty());
  const std::string whole = join(lines);

  // Prefixes grow in steps of five: a 23-character text gives lengths 0, 5, 10, 15 and 20, so the
  // full text itself is left to the later checks.
  for (std::size_t cut = 0; cut < whole.size(); cut += 5) checkOne(language, whole.substr(0, cut));

  // A fixed seed makes every shuffle and mutation repeat from run to run; the one generator feeds
  // both loops, so the mutations depend on the shuffles drawn before them.
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> shuffled = lines;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    // Keeps between one and all lines: with 10 lines, rng() % 10 gives 0..9, plus one gives 1..10.
    shuffled.resize(1 + rng() % shuffled.size());
    checkOne(language, join(shuffled));
  }

  const std::string noise = "()[]{}<>;:,.'\"#&|=+-*/\\_ \r\nbegin end if x 0x $ rem";
  for (int round = 0; round < 150; ++round) {
    std::string text = whole;
    for (int k = 0; k < 4; ++k) {
      std::size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0:
          text.erase(at, 1 + rng() % 8);
          break;
        case 1:
          text.insert(at, 1, noise[rng() % noise.size()]);
          break;
        default:
          // Any byte may land here, NUL and bytes above 127 included.
          text[at] = static_cast<char>(rng() % 256);
      }
      // An empty text would make rng() % text.size() divide by zero in the next step.
      if (text.empty()) text = "x";
    }
    checkOne(language, text);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Robustness,
                         ::testing::Values(std::make_pair("PascalScript", "pas"),
                                           std::make_pair("C++Script", "cpp"),
                                           std::make_pair("JScript", "js"),
                                           std::make_pair("BasicScript", "bas")));

TEST(Robustness, PathologicalTexts) {
  // Deep braces and 2000 unclosed calls push the nesting limit rather than ordinary syntax errors.
  const std::string deepBlocks = std::string(3000, '{') + std::string(3000, '}');
  const std::string deepCalls = [] {
    std::string s = "x = ";
    for (int i = 0; i < 2000; ++i) s += "f(";
    return s;
  }();
  for (const char* language : {"PascalScript", "C++Script", "JScript", "BasicScript"}) {
    for (const std::string& text :
         {std::string(), std::string("\0\0\0", 3), std::string(10000, '('),
          std::string(10000, '\''), std::string(5000, '_'), deepBlocks, deepCalls,
          std::string("begin") + std::string(3000, ';') + "end."}) {
      checkOne(language, text);
    }
  }
}

}  // namespace
}  // namespace kv::engine
