// Golden intermediate programs: each script of data/golden (<name>.<ext>) translates to exactly
// the program stored beside it (<name>_<ext>.xml, one element per line).
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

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

  // Every element's attributes read as those of the stored program, walked side by side
  // before anything asks the translated tree for its attribute texts.
  std::vector<std::pair<const TfsXMLItem*, const TfsXMLItem*>> work{
      {&t.ProgramDoc.Root(), &expected.Root()}};
  int placed = 0;
  while (!work.empty()) {
    auto [made, stored] = work.back();
    work.pop_back();
    ASSERT_EQ(made->Name, stored->Name);
    ASSERT_EQ(made->Count(), stored->Count()) << made->Name;
    placed += made->Placed() ? 1 : 0;
    for (std::string_view attr : {"pos", "text", "POS", "Text", "os", "xt", "unit", ""})
      EXPECT_EQ(made->Prop(attr), stored->Prop(attr)) << made->Name << " " << attr;
    for (int i = 0; i < made->Count(); ++i) work.emplace_back(&(*made)[i], &(*stored)[i]);
  }
  EXPECT_GT(placed, 0);
  EXPECT_EQ(t.ProgramDoc.SaveToText(), expected.SaveToText());
  // The attribute texts, once written, are those of the stored program too.
  work.assign(1, {&t.ProgramDoc.Root(), &expected.Root()});
  while (!work.empty()) {
    auto [made, stored] = work.back();
    work.pop_back();
    EXPECT_EQ(made->Text(), stored->Text()) << made->Name;
    EXPECT_FALSE(made->Placed());
    for (int i = 0; i < made->Count(); ++i) work.emplace_back(&(*made)[i], &(*stored)[i]);
  }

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
