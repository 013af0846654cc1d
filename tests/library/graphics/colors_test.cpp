/*
 * Checks the table of colour identifiers and the conversions between colour texts and TColor
 * values through StringToColor and ColorToString. Names match regardless of case, and "$" hex and
 * decimal texts are accepted too. ColorToString gives an identifier where one has the value and
 * otherwise eight-digit "$" hex.
 */
#include "library/graphics/colors.h"

#include <gtest/gtest.h>

#include "library/base/lib_error.h"

namespace kv::lib {
namespace {

TEST(Colors, TheTableHasEveryIdentifierInOrder) {
  const auto idents = colorIdents();
  ASSERT_EQ(idents.size(), 42u);
  EXPECT_EQ(idents.front().name, "clBlack");
  EXPECT_EQ(idents[15].name, "clWhite");
  EXPECT_EQ(idents[16].name, "clScrollBar");
  // System colours begin at index 16 with kSystemColorBase, so index 40 holds base + 24.
  EXPECT_EQ(idents[16].value, kSystemColorBase);
  EXPECT_EQ(idents[40].name, "clInfoBk");
  EXPECT_EQ(idents[40].value, kSystemColorBase + 24);
  EXPECT_EQ(idents.back().name, "clNone");
  // Every identifier reads back as itself, both ways.
  for (const ColorIdent& c : idents) {
    EXPECT_EQ(StringToColor(c.name), c.value) << c.name;
    EXPECT_EQ(ColorToString(c.value), c.name) << c.name;
  }
}

TEST(Colors, TextsAndValues) {
  struct Case {
    const char* text;
    TColor value;
    const char* back;
  };
  const Case cases[] = {
      {"clRed", 0x0000FF, "clRed"},     {"CLRED", 0x0000FF, "clRed"},
      {"$000000FF", 0x0000FF, "clRed"}, {"255", 0x0000FF, "clRed"},
      {"123", 123, "$0000007B"},        {"$00123456", 0x123456, "$00123456"},
      {"-1", -1, "$FFFFFFFF"},          {"clBtnFace", kSystemColorBase + 15, "clBtnFace"},
      {"$1FFFFFFF", clNone, "clNone"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToColor(c.text), c.value) << c.text;
    EXPECT_EQ(ColorToString(c.value), c.back) << c.text;
  }
}

TEST(Colors, ATextThatIsNoColourIsAnError) {
  for (const char* text : {"clReddish", "", "12x", "$"}) {
    try {
      StringToColor(text);
      ADD_FAILURE() << text;
    } catch (const LibraryError& e) {
      // Every rejected text, the empty one included, gives the same message with the text quoted
      // inside it.
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(Colors, SystemColourIndexes) {
  EXPECT_EQ(systemColorIndex(kSystemColorBase), 0);
  EXPECT_EQ(systemColorIndex(kSystemColorBase + 24), 24);
  // Only offsets 0..24 from the base are system indexes; anything else, plain colours and clNone
  // included, gives -1.
  EXPECT_EQ(systemColorIndex(kSystemColorBase + 25), -1);
  EXPECT_EQ(systemColorIndex(0xFF), -1);
  EXPECT_EQ(systemColorIndex(clNone), -1);
}

}  // namespace
}  // namespace kv::lib
