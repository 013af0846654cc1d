#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/editor/memo_model.h"
#include "engine/editor/syntax.h"
#include "platform/cp1251.h"
#include "test_support.h"

namespace kv::editor {
namespace {

using test::AttrsOf;
using test::Bars;

struct ScanCase {
  TSyntaxType type;
  const char* text;
  const char* attrs;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.text;
}

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, ColoursEveryCharacter) {
  const ScanCase& c = GetParam();
  SyntaxMemoModel m;
  m.SetSyntaxType(c.type);
  m.SetText(Bars(c.text));
  EXPECT_EQ(AttrsOf(m), c.attrs) << c.text;
}

using enum TSyntaxType;
INSTANTIATE_TEST_SUITE_P(
    Syntaxes, ScanTest,
    ::testing::Values(
        // Pascal: quotes hide braces, braces and (* *) comments span lines, "(*)" is whole.
        ScanCase{stPascal, "x := 'a{b';", ".....sssss."},
        ScanCase{stPascal, "{ a 'b' }", "ccccccccc"}, ScanCase{stPascal, "(*)x", "ccc."},
        ScanCase{stPascal, "(* c *)begin", "ccccccckkkkk"},
        ScanCase{stPascal, "{ a|b } end", "ccc|ccc.kkk"},
        ScanCase{stPascal, "(* a|b *) end", "cccc|cccc.kkk"},
        ScanCase{stPascal, "a // b|end", "..cccc|kkk"},
        ScanCase{stPascal, "'open|end", "sssss|kkk"}, ScanCase{stPascal, "'a''b'", "ssssss"},
        ScanCase{stPascal, "x1 1x", "....."},
        ScanCase{stPascal, "BEGIN AnsiString ansistring", "kkkkk.kkkkkkkkkk.kkkkkkkkkk"},
        ScanCase{stPascal, "\"x\" #10 a-b", "..........."},
        ScanCase{stPascal, "{ never closed|x", "cccccccccccccc|c"},
        ScanCase{stPascal, "$begin", ".kkkkk"},
        // C-like: a backslash escapes nothing; /* */ block comments; no brace comments.
        ScanCase{stCpp, "\"a\\\"b", "ssss."}, ScanCase{stCpp, "/* x */int {y}", "ccccccckkk...."},
        ScanCase{stCpp, "/*/ int", "ccc.kkk"},
        ScanCase{stJs, "var s = 'x' // c", "kkk.........cccc"},
        // BasicScript: "'" and "rem" open line comments, as its grammar's scanner reads them
        // ("rem" in any letter case, as a whole word only); "//" is no comment there, and a
        // quote inside a string stays string.
        ScanCase{stVB, "dim x ' c|end", "kkk...ccc|kkk"}, ScanCase{stVB, "'imports", "cccccccc"},
        ScanCase{stVB, "x = 1 rem c|x", "......ccccc|."}, ScanCase{stVB, "remark x", "........"},
        ScanCase{stVB, "xrem REM c", ".....ccccc"}, ScanCase{stVB, "Rem c", "ccccc"},
        ScanCase{stVB, "dim x // c", "kkk......."},
        ScanCase{stVB, "s = \"it's\" ' c", "....ssssss.ccc"},
        // SQL: "--" is the line comment, "//" is not.
        ScanCase{stSQL, "select -- c", "kkkkkk.cccc"}, ScanCase{stSQL, "from // x", "kkkk....."},
        ScanCase{stSQL, "/*a*/ null", "ccccc.kkkk"},
        // Text: nothing but text. Mdl: strings and keywords, no comments.
        ScanCase{stText, "begin 'a' // {b}", "................"},
        ScanCase{stMdl, "class \"x\" // y (* z *)", "kkkkk.sss............."},
        ScanCase{stPHP, "echo \"x\" /* y */", "kkkk.sss.ccccccc"},
        // 1C: Cyrillic keywords match in either case ("\xC5\xF1\xEB\xE8" is Если).
        ScanCase{st1Cv7, "\xC5\xF1\xEB\xE8 \xE5\xF1\xEB\xE8 \xC5\xD1\xCB\xC8 x",
                 "kkkk.kkkk.kkkk.."}));

TEST(ScanTest, ControlCharactersKeepTheirCodes) {
  SyntaxMemoModel m;
  m.SetText("\tbegin\t{x\ty}");
  EXPECT_EQ(m.AttrCode(1, 1), '\t');
  EXPECT_EQ(m.AttrCode(2, 1), kAttrKeyword);
  EXPECT_EQ(m.AttrCode(10, 1), '\t');  // inside the comment
  EXPECT_EQ(m.AttrCode(11, 1), kAttrComment);
  // A code that is no kind gives no kind flag; beyond the line it is text.
  EXPECT_EQ(m.CharAttrs(1, 1), 0u);
  EXPECT_EQ(m.CharAttrs(50, 1), kFlagText);
  EXPECT_EQ(m.CharAttrs(1, 9), kFlagText);
}

TEST(KeywordsTest, BuiltInListsHoldTheirEntries) {
  const std::pair<TSyntaxType, int> counts[] = {{stPascal, 99}, {stCpp, 27},  {stJs, 22},
                                                {stVB, 40},     {stSQL, 127}, {stText, 0},
                                                {stPHP, 117},   {st1Cv7, 83}, {stMdl, 41}};
  for (auto [type, count] : counts) {
    std::string dir;
    const std::string list = LoadKeywordList(type, false, dir);
    const int entries =
        list.empty() ? 0 : static_cast<int>(std::count(list.begin(), list.end(), ',')) + 1;
    EXPECT_EQ(entries, count) << static_cast<int>(type);
    EXPECT_EQ(list, kv::cp1251::lower(list));
  }
}

TEST(KeywordsTest, FileNamesAreBuiltFromTheExtension) {
  EXPECT_EQ(KeywordFileName("/k/", stPascal), "/k/Ordelin_KW_synt-pas.txt");
  EXPECT_EQ(KeywordFileName("", st1Cv7), "Ordelin_KW_synt-1cv7.txt");
  EXPECT_EQ(KeywordFileName("", stMdl), "Ordelin_KW_synt-MDL.txt");
}

class KeywordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kv_editor_kw_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Dir() const { return dir_.string() + "/"; }
  std::filesystem::path dir_;
};

TEST_F(KeywordFileTest, NamesAndWholeLinesBecomeKeywords) {
  Write("Ordelin_KW_synt-pas.txt", "Foo=1\r\n BAR \r\n\r\n=x\nbaz");
  SyntaxMemoModel m;
  m.SetDir_KeyWords(Dir());
  m.SetKeyWords_LoadFromFile(true);
  EXPECT_EQ(m.KeywordList(), "foo,bar,baz,");
  m.SetText("FOO Bar begin");
  EXPECT_EQ(AttrsOf(m), "kkk.kkk......");
}

TEST_F(KeywordFileTest, FileOfBlankLinesLeavesNoKeywords) {
  Write("Ordelin_KW_synt-pas.txt", "  \r\n\t\r\n");
  SyntaxMemoModel m;
  m.SetDir_KeyWords(Dir());
  m.SetKeyWords_LoadFromFile(true);
  m.SetText("begin");
  EXPECT_EQ(AttrsOf(m), ".....");
}

TEST_F(KeywordFileTest, MissingOrEmptyFileKeepsTheBuiltInList) {
  Write("Ordelin_KW_synt-cpp.txt", "");
  Write("ordelin_kw_synt-pas.txt", "foo");  // another name on a case-sensitive system
  SyntaxMemoModel m;
  m.SetDir_KeyWords(Dir());
  m.SetKeyWords_LoadFromFile(true);
  m.SetText("begin foo");
  EXPECT_EQ(AttrsOf(m), "kkkkk....");
  m.SetSyntaxType(stCpp);
  m.SetText("int foo");
  EXPECT_EQ(AttrsOf(m), "kkk....");
}

TEST_F(KeywordFileTest, SwitchAndSyntaxChangesReloadTheList) {
  Write("Ordelin_KW_synt-js.txt", "zap");
  SyntaxMemoModel m;
  m.SetDir_KeyWords(Dir());
  m.SetSyntaxType(stJs);
  m.SetText("zap var");
  EXPECT_EQ(AttrsOf(m), "....kkk");  // the switch is off
  m.SetKeyWords_LoadFromFile(true);
  EXPECT_EQ(AttrsOf(m), "kkk....");
  m.SetKeyWords_LoadFromFile(false);
  EXPECT_EQ(AttrsOf(m), "....kkk");
}

TEST(KeywordsTest, FolderIsTrimmedAndGivenASeparatorOnLookup) {
  SyntaxMemoModel m;
  m.SetDir_KeyWords(" C:\\kw ");
  EXPECT_EQ(m.Dir_KeyWords(), " C:\\kw ");  // a plain field until a file is looked up
  m.SetKeyWords_LoadFromFile(true);
  EXPECT_EQ(m.Dir_KeyWords(), "C:\\kw\\");
  m.SetDir_KeyWords(" /opt/kvoran/ ");
  m.SetSyntaxType(stSQL);
  EXPECT_EQ(m.Dir_KeyWords(), "/opt/kvoran/");
  // stText has no keyword file: the folder is not touched.
  m.SetDir_KeyWords(" x ");
  m.SetSyntaxType(stText);
  EXPECT_EQ(m.Dir_KeyWords(), " x ");
}

}  // namespace
}  // namespace kv::editor
