/*
 * Tests the expression page helpers. ForceFloatLiteral appends ".00" to the first number word when
 * it has no point. PrepareExpressionText joins trimmed lines and then applies it. ResultCaption
 * formats a value followed by two blanks. The last expression is saved to a text file in the
 * program directory, with its result in the settings file, and read back from there.
 */
#include "app/core/expression_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/settings.h"
#include "library/files/ini_file.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

using lib::test::TempDir;

TEST(ForceFloatLiteral, OnlyTheFirstNumberWithoutPointGetsDecimals) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The scan splits the text at operators, parentheses, blanks and commas, and looks only at the
  // first word that reads as a number. If that word has no point, ".00" goes after the first place
  // its text occurs in the whole string, so 1.5*4 stays unchanged. Outer blanks are trimmed.
  const Case cases[] = {
      {"2+3", "2.00+3"},
      {"(7/2)", "(7.00/2)"},
      {"1.5*4", "1.5*4"},
      // The first number word's text is found first inside the name a2.
      {"a2+2", "a2.00+2"},
      {"1e5+1", "1e5.00+1"},
      {"  12 ", "12.00"},
      {"", ""},
      {"sin(x)", "sin(x)"},
      {"x + 3 * 4", "x + 3.00 * 4"},
      // A comma is a separator of the scan, and a number word may read with one.
      {"max(1,2)", "max(1.00,2)"},
      {"10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))",
       "10.00 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))"},
  };
  for (const Case& c : cases) EXPECT_EQ(ForceFloatLiteral(c.in), c.out) << c.in;
}

TEST(PrepareExpressionText, JoinsTrimmedLinesWithoutSeparator) {
  // Lines are trimmed and joined with nothing between them, so "1" and "2" make 12 before the
  // decimals are added; empty and blank-only lines vanish.
  EXPECT_EQ(PrepareExpressionText(kv::LineList({"1", "2"})), "12.00");
  EXPECT_EQ(PrepareExpressionText(
                kv::LineList({"  10 * sin(0.01) * (ln(12.2/3+0.5) - ", "", "   ", "sqrt(2))"})),
            "10.00 * sin(0.01) * (ln(12.2/3+0.5) -sqrt(2))");
  EXPECT_EQ(PrepareExpressionText(kv::LineList()), "");
}

TEST(ResultCaption, ValueTextWithTwoBlanks) {
  // An empty variant and a null one both give just the two blanks.
  EXPECT_EQ(ResultCaption(engine::Variant(5)), "5  ");
  EXPECT_EQ(ResultCaption(engine::Variant(std::string("Expression expected"))),
            "Expression expected  ");
  EXPECT_EQ(ResultCaption(engine::Variant(2.5)), "2.5  ");
  EXPECT_EQ(ResultCaption(engine::Variant()), "  ");
  EXPECT_EQ(ResultCaption(engine::Variant::null()), "  ");
}

TEST(LastExpression, SavedWithoutEmptyLinesAndRestored) {
  TempDir dir;
  kv::LineList lines({"", "1 +", "   ", "2", ""});
  // Saving removes empty and blank-only lines from the caller's list as well, writes the rest with
  // CR LF endings, and returns true because something was written.
  ASSERT_TRUE(SaveLastExpression(dir.dir(), lines, "3  "));
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{"1 +", "2"}));
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), "1 +\r\n2\r\n");

  auto last = LoadLastExpression(dir.dir());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->lines.lines(), (std::vector<std::string>{"1 +", "2"}));
  // The writer blank-trims the two trailing blanks of the result line.
  EXPECT_EQ(last->result, "3");
}

TEST(LastExpression, NothingKeptWhenNoLineRemains) {
  TempDir dir;
  kv::LineList lines({"", "  "});
  // With no line left, nothing is written: neither the text file nor the settings file.
  EXPECT_FALSE(SaveLastExpression(dir.dir(), lines, "0  "));
  EXPECT_FALSE(TempDir::exists(dir / "~EvalExpr_Last.txt"));
  EXPECT_FALSE(TempDir::exists(dir / "Kvoran.ini"));
  EXPECT_FALSE(LoadLastExpression(dir.dir()));
}

TEST(LastExpression, AStateFileThatIsNoRegularFileIsIgnored) {
  TempDir dir;
  // A link to a device that never ends, and a settings file that is one too.
  ASSERT_EQ(::symlink("/dev/zero", (dir / "~EvalExpr_Last.txt").c_str()), 0);
  // A state file that is not a regular file makes the load fail outright; a settings file that is
  // not one only loses the result, which then reads empty.
  EXPECT_FALSE(LoadLastExpression(dir.dir()));
  ::unlink((dir / "~EvalExpr_Last.txt").c_str());
  dir.file("~EvalExpr_Last.txt", "1+1\r\n");
  ASSERT_EQ(::symlink("/dev/zero", (dir / "Kvoran.ini").c_str()), 0);
  auto last = LoadLastExpression(dir.dir());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->lines.lines(), std::vector<std::string>{"1+1"});
  EXPECT_EQ(last->result, "");
}

TEST(LastExpression, MissingResultKeyReadsEmpty) {
  TempDir dir;
  dir.file("~EvalExpr_Last.txt", "7*6\n");
  auto last = LoadLastExpression(dir.dir());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->lines.lines(), std::vector<std::string>{"7*6"});
  EXPECT_EQ(last->result, "");
}

TEST(LastExpression, ReadOnlyDirectoryKeepsTheOldStateAndWritesNothing) {
  TempDir dir;
  dir.file("~EvalExpr_Last.txt", "1\r\n");
  dir.file("Kvoran.ini", "[EVAL]\r\nEvalExprRes_Last=1\r\n");
  ::chmod((dir / "~EvalExpr_Last.txt").c_str(), 0444);
  ::chmod((dir / "Kvoran.ini").c_str(), 0444);
  ::chmod(dir.dir().c_str(), 0555);
  kv::LineList lines({"2+2"});
  // With the directory and both files read-only, saving fails and both old files keep their
  // contents; the entry count of 2 shows no new or temporary file was left behind.
  EXPECT_FALSE(SaveLastExpression(dir.dir(), lines, "4  "));
  EXPECT_EQ(TempDir::read(dir / "~EvalExpr_Last.txt"), "1\r\n");
  EXPECT_EQ(
      lib::GetFromINI_StringParamDef(dir / "Kvoran.ini", "EVAL", "EvalExprRes_Last", "", true),
      "1");
  EXPECT_EQ(dir.entries(), 2u);
}

}  // namespace
}  // namespace kv::app
