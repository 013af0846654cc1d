/*
 * Tests the rich-edit helpers against a fake view that builds line offsets from a vector of
 * strings and records the selection, the scroll requests and the x of its last point probe.
 * GoToLine must select from a line's start plus an offset and leave the view untouched for lines
 * out of range. GetLastVisibleLine must probe just inside the formatting rect's bottom-left
 * corner.
 */
#include "library/desktop/rich_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::lib {
namespace {

// Lines of text with one-character line breaks; every line is 10 pixels high.
class FakeView : public RichEditView {
 public:
  explicit FakeView(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  int lineCount() const override { return static_cast<int>(lines_.size()); }
  int lineStart(int line) const override {
    int start = 0;
    for (int i = 0; i < line; ++i) start += static_cast<int>(lines_[i].size()) + 1;
    return start;
  }
  int lineLength(int line) const override { return static_cast<int>(lines_[line].size()); }
  void select(int start, int length) override {
    selStart = start;
    selLength = length;
  }
  void scrollCaretIntoView() override { ++scrolled; }
  Rect formattingRect() const override { return {4, 0, 200, 35}; }
  int lineAtPoint(int x, int y) const override {
    probeX = x;
    return y / 10;
  }

  int selStart = -1, selLength = -1, scrolled = 0;
  mutable int probeX = -1;

 private:
  std::vector<std::string> lines_;
};

TEST(RichEdit, GoToLineSelectsFromTheOffset) {
  FakeView view({"first", "second line", "x"});
  RichEdit_GoToLine(view, 1, 2);
  EXPECT_EQ(view.selStart, 6 + 2);
  // The length is the whole line's 11 characters, not shortened by the offset of 2.
  EXPECT_EQ(view.selLength, 11);
  EXPECT_EQ(view.scrolled, 1);
}

TEST(RichEdit, GoToMissingLineChangesNothing) {
  FakeView view({"only"});
  for (int line : {-1, 1, 99}) RichEdit_GoToLine(view, line, 0);
  EXPECT_EQ(view.selStart, -1);
  EXPECT_EQ(view.scrolled, 0);
}

TEST(RichEdit, LastVisibleLineProbesNearTheBottomLeft) {
  FakeView view({"a", "b", "c", "d", "e"});
  // Bottom 35, probe at 33: line 3.
  EXPECT_EQ(RichEdit_GetLastVisibleLine(view), 3);
  // One pixel right of the rect's left edge at 4.
  EXPECT_EQ(view.probeX, 5);
}

}  // namespace
}  // namespace kv::lib
