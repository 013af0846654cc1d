// Golden intermediate programs: each sample script of data/golden translates to exactly the
// program stored beside it (sample_<ext>.xml, one element per line).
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

class Golden : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(Golden, TranslatesToTheStoredProgram) {
  const auto [language, ext] = GetParam();
  TfsILParser t([](const std::string& name) -> std::optional<std::string> {
    return readFileBytes(kDir + name);
  });
  t.SelectLanguage(language);
  ASSERT_TRUE(t.TranslateSource(readText(std::string("sample.") + ext)))
      << t.Error().ErrorMsg << " at " << t.Error().ErrorPos << " in '" << t.Error().ErrorUnit
      << "'";
  TfsXMLDocument expected;
  expected.LoadFromText(readText(std::string("sample_") + ext + ".xml"));
  EXPECT_EQ(t.ProgramDoc.SaveToText(), expected.SaveToText());

  // The saved program reads back to the same tree.
  TfsXMLDocument again;
  again.LoadFromText(t.ProgramDoc.SaveToText());
  EXPECT_EQ(again.SaveToText(), t.ProgramDoc.SaveToText());
}

INSTANTIATE_TEST_SUITE_P(Languages, Golden,
                         ::testing::Values(std::make_pair("PascalScript", "pas"),
                                           std::make_pair("C++Script", "cpp"),
                                           std::make_pair("JScript", "js"),
                                           std::make_pair("BasicScript", "bas")));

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
