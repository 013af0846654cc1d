// Golden intermediate programs: each script of data/golden (<name>.<ext>) translates to exactly
// the program stored beside it (<name>_<ext>.xml, one element per line).
#include <gtest/gtest.h>

#include "engine/frontend/translator.h"
#include "platform/file_io.h"
#include "platform/line_list.h"

namespace kv::engine {
namespace {

const std::string kDir = std::string(KVORAN_TEST_DATA) + "/golden/";

std::string readText(const std::string& name) {
  auto bytes = readFileBytes(kDir + name);
  EXPECT_TRUE(bytes.has_value()) << name;
  kv::LineList lines;
  lines.setText(bytes.value_or(""));
  return lines.text();
}

struct GoldenCase {
  const char* language;
  const char* name;
  const char* ext;
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, TranslatesToTheStoredProgram) {
  const auto [language, name, ext] = GetParam();
  TfsILParser t([](const std::string& name) -> std::optional<std::string> {
    return readFileBytes(kDir + name);
  });
  t.SelectLanguage(language);
  ASSERT_TRUE(t.TranslateSource(readText(std::string(name) + "." + ext)))
      << t.Error().ErrorMsg << " at " << t.Error().ErrorPos << " in '" << t.Error().ErrorUnit
      << "'";
  TfsXMLDocument expected;
  expected.LoadFromText(readText(std::string(name) + "_" + ext + ".xml"));
  EXPECT_EQ(t.ProgramDoc.SaveToText(), expected.SaveToText());

  // The saved program reads back to the same tree.
  TfsXMLDocument again;
  again.LoadFromText(t.ProgramDoc.SaveToText());
  EXPECT_EQ(again.SaveToText(), t.ProgramDoc.SaveToText());
}

INSTANTIATE_TEST_SUITE_P(Corpus, Golden,
                         ::testing::Values(GoldenCase{"PascalScript", "sample", "pas"},
                                           GoldenCase{"PascalScript", "exprs", "pas"},
                                           GoldenCase{"C++Script", "sample", "cpp"},
                                           GoldenCase{"C++Script", "exprs", "cpp"},
                                           GoldenCase{"JScript", "sample", "js"},
                                           GoldenCase{"JScript", "exprs", "js"},
                                           GoldenCase{"BasicScript", "sample", "bas"},
                                           GoldenCase{"BasicScript", "exprs", "bas"}),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_" + info.param.ext;
                         });

TEST(GoldenText, StringLiteralsSurviveEscaping) {
  TfsXMLDocument doc;
  doc.LoadFromText(readText("sample_pas.xml"));
  // The Title constant holds '&', quotes and angle brackets.
  const TfsXMLItem& title = doc.Root()[2];
  ASSERT_EQ(title.Name, "const");
  EXPECT_EQ(title[1][0].Prop("text"), "'a&b \"q\" <x>'");
}

}  // namespace
}  // namespace kv::engine
