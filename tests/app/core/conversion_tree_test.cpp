/*
 * Tests reading the conversion tree from indented text. Each line becomes a node whose level comes
 * from its leading tabs and blanks. The tests also cover sorting, absolute index lookup, loading a
 * file in CP1251 or UTF-8, and splitting a node's text at its bars into a name and an expression.
 * outline flattens a tree into "level:text" pairs in display order, so each case compares a single
 * string.
 */
#include "app/core/conversion_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

// Texts are written here in UTF-8 and read and compared in CP1251, as the program keeps them.
std::string cp(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}
std::string utf8(std::string_view bytes) {
  return cp1251::toUtf8(bytes);
}

// The tree in display order, one "level:text" per node, separated by ';'.
std::string outline(const ConversionTree& tree) {
  std::string s;
  // preorder yields node ids in display order, and node() looks each id up.
  for (int id : tree.preorder()) {
    if (!s.empty()) s += ';';
    s += std::to_string(tree.node(id).level) + ':' + utf8(tree.node(id).text);
  }
  return s;
}

TEST(ReadConversionTree, DepthRules) {
  struct Case {
    const char* name;
    std::string text;
    const char* outline;
  };
  // Tabs and blanks each count as one level. A line may be at most one level deeper than the line
  // before it, and a shallower line attaches under the nearest ancestor at its depth. CR LF, LF
  // and a lone CR each end a line, and a final line end adds no node, while a lone "\n" still
  // makes one empty node.
  const Case cases[] = {
      {"siblings", "a\nb\nc", "0:a;0:b;0:c"},
      {"children", "a\n\tb\n\t\tc\n\td", "0:a;1:b;2:c;1:d"},
      {"ancestor at the depth", "a\n b\n  c\n   d\ne\n f\n  g\n h",
       "0:a;1:b;2:c;3:d;0:e;1:f;2:g;1:h"},
      {"first line's depth ignored", "\t\t\ta\n\tb\nc", "0:a;1:b;0:c"},
      {"tabs and blanks count alike", "a\n\tb\n \tc\n\t d", "0:a;1:b;2:c;2:d"},
      {"CR LF, LF and lone CR", "a\r\n\tb\r\tc\nd\r\n", "0:a;1:b;1:c;0:d"},
      {"no final line end", "a\n\tb", "0:a;1:b"},
      {"empty lines are nodes", "a\n\n\tb\n", "0:a;0:;1:b"},
      {"an empty text", "", ""},
      {"a line end only", "\n", "0:"},
      {"bars only", "|\n\t||", "0:|;1:||"},
      {"NUL kept in the text", std::string("a\0b\n\tc", 6), ""},
  };
  for (const Case& c : cases) {
    const ConversionTreeLoad load = ReadConversionTree(cp(c.text));
    EXPECT_FALSE(load.error) << c.name << ": " << *load.error;
    // This case compares the first node's raw bytes instead of an outline, which shows that the
    // text is not cut at the NUL and that "\tc" makes the second node.
    if (std::string_view(c.name) == "NUL kept in the text") {
      ASSERT_EQ(load.tree.count(), 2);
      EXPECT_EQ(load.tree.node(0).text, std::string("a\0b", 3));
      continue;
    }
    EXPECT_EQ(outline(load.tree), c.outline) << c.name;
  }
}

TEST(ReadConversionTree, LevelErrorKeepsTheNodesBefore) {
  struct Case {
    const char* text;
    const char* error;
    const char* kept;
  };
  // The error names the bad depth and the line's text, and reading stops there: the nodes before
  // the bad line are kept and none after it, so "last" in the first case is lost.
  const Case cases[] = {
      // Two tabs right after a top-level line.
      {"Длина\n\t\tМетры в футы|X_in/0.3048\nlast",
       "Invalid level (2) for item \"Метры в футы|X_in/0.3048\"", "0:Длина"},
      {"a\n\tb\n\t\t\t\tc", "Invalid level (4) for item \"c\"", "0:a;1:b"},
      // A first line indented deeply is level 0, so its child may not copy its depth.
      {"\t\ta\n\t\tb", "Invalid level (2) for item \"b\"", "0:a"},
      // A blank-only line is deep and has empty text.
      {"a\n   ", "Invalid level (3) for item \"\"", "0:a"},
  };
  for (const Case& c : cases) {
    const ConversionTreeLoad load = ReadConversionTree(cp(c.text));
    ASSERT_TRUE(load.error) << c.text;
    EXPECT_EQ(utf8(*load.error), c.error);
    EXPECT_EQ(outline(load.tree), c.kept) << c.text;
  }
}

TEST(ReadConversionTree, NestingStopsAtTheLimit) {
  std::string text;
  // Lines run from depth 0 to kMaxConversionTreeLevel + 1, each one level deeper than the last.
  // Only the final line passes the limit, so the error reports it and every line before it stays
  // in the tree.
  for (int depth = 0; depth <= kMaxConversionTreeLevel + 1; ++depth)
    text += std::string(static_cast<std::size_t>(depth), '\t') + "n\n";
  const ConversionTreeLoad load = ReadConversionTree(text);
  ASSERT_TRUE(load.error);
  EXPECT_EQ(*load.error, "Invalid level (257) for item \"n\"");
  EXPECT_EQ(load.tree.count(), kMaxConversionTreeLevel + 1);
  EXPECT_EQ(load.tree.preorder().size(), static_cast<std::size_t>(kMaxConversionTreeLevel + 1));
}

TEST(ConversionTree, SortsEveryLevelCaseBlindWithTiesInFileOrder) {
  // Cyrillic folded (ж with Ж), Ё with Е; "b" twice keeps file order (seen by the children).
  ConversionTreeLoad load = ReadConversionTree(
      cp("zeta\n\tЖук\n\tёж\n\tЕль\n\tалый\nb\n\tsecond\nB\n\tfirst\nAlpha\n\ty\n\tX"));
  ASSERT_FALSE(load.error);
  // sort orders the siblings at every level, and each node takes its subtree with it.
  load.tree.sort();
  EXPECT_EQ(outline(load.tree),
            "0:Alpha;1:X;1:y;0:b;1:second;0:B;1:first;0:zeta;1:алый;1:ёж;1:Ель;"
            "1:Жук");
}

TEST(ConversionTree, AbsoluteIndexRoundTrip) {
  ConversionTreeLoad load = ReadConversionTree("b\n\tb2\n\tb1\na\n\ta1");
  load.tree.sort();
  // After sorting, absolute indexes count nodes in display order across all levels: a=0, a1=1,
  // b=2, b1=3, b2=4, and indexOf maps each id back.
  const char* expected[] = {"a", "a1", "b", "b1", "b2"};
  for (int i = 0; i < 5; ++i) {
    const int id = load.tree.nodeAtIndex(i);
    ASSERT_GE(id, 0);
    EXPECT_EQ(load.tree.node(id).text, expected[i]);
    EXPECT_EQ(load.tree.indexOf(id), i);
  }
  // An index past the end, a negative index or an empty tree gives -1.
  EXPECT_EQ(load.tree.nodeAtIndex(5), -1);
  EXPECT_EQ(load.tree.nodeAtIndex(-1), -1);
  EXPECT_EQ(ConversionTree().nodeAtIndex(0), -1);
}

TEST(ConversionTree, LoadsAFileInEitherEncodingAndNotAMissingOne) {
  lib::test::TempDir dir;
  const std::string utf8 = "Длина\r\n\tМетры в футы|X_in/0.3048\r\n";
  // Code page 1251, or UTF-8 as a Linux editor saves it (with the mark or without).
  for (const std::string& bytes : {cp(utf8), utf8, "\xEF\xBB\xBF" + utf8}) {
    // Each of the three byte forms must load to the same outline, CR LF endings included.
    const auto load = LoadConversionTreeFile(dir.file("tree.txt", bytes));
    ASSERT_TRUE(load);
    EXPECT_EQ(outline(load->tree), "0:Длина;1:Метры в футы|X_in/0.3048") << bytes;
  }
  // A missing file gives an empty optional, not an empty tree.
  EXPECT_FALSE(LoadConversionTreeFile(dir / "none.txt"));
}

TEST(SplitConversionNode, NameExpressionAndHeadings) {
  struct Case {
    const char* text;
    const char* name;
    const char* expression;
    bool converts;
  };
  // The text before the first bar is the name and the text between the first and second bars is
  // the expression, both trimmed; later parts are dropped. A node converts only when its
  // expression holds X_in in any case, so a heading, an empty expression or a constant like 2*3
  // does not.
  const Case cases[] = {
      {"Метры в футы|X_in/0.3048", "Метры в футы", "X_in/0.3048", true},
      {"  Name  |  x_in * 2 | ignored | more ", "Name", "x_in * 2", true},
      {"Футы в метры|X_IN*0.3048", "Футы в метры", "X_IN*0.3048", true},
      {"Длина", "Длина", "", false},
      {"Heading|", "Heading", "", false},
      {"Heading|   ", "Heading", "", false},
      {"Constant|2*3", "Constant", "2*3", false},
      {"My|um_Volume(X_in, 2)", "My", "um_Volume(X_in, 2)", true},
      {"", "", "", false},
      {"|||", "", "", false},
  };
  for (const Case& c : cases) {
    const ConversionItem item = SplitConversionNode(cp(c.text));
    EXPECT_EQ(utf8(item.name), c.name) << c.text;
    EXPECT_EQ(utf8(item.expression), c.expression) << c.text;
    EXPECT_EQ(item.converts, c.converts) << c.text;
  }
}

}  // namespace
}  // namespace kv::app
