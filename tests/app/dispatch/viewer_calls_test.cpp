// The viewer and string-grid routines as scripts call them: ids of the wrong kind are nil,
// sSel is written back, the character codes are truncated and kept to a byte.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/dispatch/dispatcher.h"
#include "library/desktop/viewers.h"
#include "library/sheets/string_grid.h"
#include "platform/cp1251.h"
#include "platform/line_list.h"
#include "platform/screen_size.h"

namespace kv::app {
namespace {

using engine::Variant;

// 8 pixels a character, 20 for a 'w', so that measuring in pixels (the text plus a 'w') and
// per character give different widths.
class WideW : public lib::TextMeasurer {
 public:
  int textWidth(const lib::GridFont&, std::string_view text) const override {
    int w = 0;
    for (char c : text) w += c == 'w' ? 20 : 8;
    return w;
  }
  int textHeight(const lib::GridFont&, std::string_view) const override { return 16; }
};

Variant callAs(std::string_view name, std::vector<Variant>& params) {
  ScriptDispatcher d;
  return d.call(cp1251::upperAscii(name), params);
}

class ViewerCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = lib::setViewers(&rec);
    lib::setTextMeasurer(&measurer_);
    // The column limit of a 1024-pixel screen is far above these widths.
    setScreenSizeProvider([] { return ScreenSize{1024, 768}; });
    grid = HandleTable::instance().add(std::make_unique<lib::StringGrid>());
    list = HandleTable::instance().add(
        std::make_unique<LineList>(std::vector<std::string>{"a", "  b  "}));
  }
  void TearDown() override {
    lib::setViewers(previous_);
    lib::setTextMeasurer(nullptr);
    setScreenSizeProvider({});
    HandleTable::instance().release(grid);
    HandleTable::instance().release(list);
  }
  lib::RecordingViewers rec;
  HandleTable::Id grid = 0;
  HandleTable::Id list = 0;

 private:
  lib::Viewers* previous_ = nullptr;
  WideW measurer_;
};

TEST_F(ViewerCalls, WrongKindsAreNil) {
  std::vector<Variant> rowOfList{Variant(list)};
  EXPECT_EQ(callAs("StringGrid_Row", rowOfList).toInt(), -1);
  std::vector<Variant> viewGridAsList{Variant("h"), Variant(grid), Variant(false)};
  EXPECT_FALSE(callAs("List_View", viewGridAsList).toBool());
  std::vector<Variant> viewListAsGrid{Variant("c"), Variant("h"), Variant(list), Variant(false)};
  EXPECT_FALSE(callAs("StringGrid_View", viewListAsGrid).toBool());
  std::vector<Variant> clearList{Variant(list)};
  callAs("StringGrid_Clear", clearList);
  EXPECT_NE(HandleTable::instance().get<LineList>(list), nullptr) << "a list is not a grid";
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(ViewerCalls, SelFromListWritesTheChoiceBack) {
  std::vector<Variant> p{Variant("h"), Variant(list), Variant(1), Variant("old")};
  EXPECT_EQ(callAs("Sel_from_List", p).toInt(), 1);
  EXPECT_EQ(p[3].toString(), "b");
  std::vector<Variant> nil{Variant("h"), Variant(0), Variant(1), Variant("old")};
  EXPECT_EQ(callAs("Sel_from_List", nil).toInt(), -1);
  EXPECT_EQ(nil[3].toString(), "");
}

TEST_F(ViewerCalls, AutoResizeCodesAreTruncatedAndClamped) {
  struct Case {
    double code;
    int width;  // column 1, whose longest text has 3 characters
  };
  // 65.9 truncates to 'A' (n + 1 letters); 300 clamps to 255 (also per character); -4 and
  // 0.7 become 0, which measures pixels: the text plus a 'w'.
  const Case cases[] = {{65.9, 32}, {300, 32}, {-4, 44}, {0.7, 44}, {0, 44}};
  for (const Case& c : cases) {
    auto* g = HandleTable::instance().get<lib::StringGrid>(grid);
    g->setCell(1, 1, "abc");
    std::vector<Variant> p{Variant(grid), Variant(true), Variant(0), Variant(65.0),
                           Variant(c.code)};
    EXPECT_TRUE(callAs("StringGrid_AutoResize", p).toBool());
    EXPECT_EQ(g->colWidth(1), c.width) << c.code;
  }
}

TEST_F(ViewerCalls, ScriptsMakeAndFreeGrids) {
  std::vector<Variant> none{Variant(0), Variant(0)};
  const auto id = callAs("fs_Create_StringGrid", none).toInt();
  ASSERT_NE(HandleTable::instance().get<lib::StringGrid>(id), nullptr);
  std::vector<Variant> put{Variant(id), Variant(2), Variant(3), Variant(" v "), Variant(true)};
  EXPECT_TRUE(callAs("StringGrid_Cells_Put", put).toBool());
  std::vector<Variant> row{Variant(id)};
  EXPECT_EQ(callAs("StringGrid_Row", row).toInt(), 3);
  std::vector<Variant> clear{Variant(id)};
  callAs("StringGrid_Clear", clear);
  EXPECT_EQ(HandleTable::instance().get<lib::StringGrid>(id), nullptr);
  EXPECT_EQ(callAs("StringGrid_Row", row).toInt(), -1);
}

}  // namespace
}  // namespace kv::app
