#include "library/graphics/plot.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "library/base/lib_error.h"
#include "library/base/message_pump.h"

namespace kv::lib {
namespace {

constexpr TColor kRed = 0x0000FF;
constexpr TColor kYellow = 0x00FFFF;
const TSetOfChars kSeparators = Convert_String_to_CharSet("\t ;");

// Whether a pixel of the colour lies in x1..x2, y1..y2.
bool anyIn(const Canvas& c, TColor color, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (c.pixel(x, y) == color) return true;
  return false;
}

int plot(Canvas& c, std::vector<std::string> data, std::vector<std::string> options, bool lines,
         int x1, int y1, int x2, int y2) {
  const LineList d(std::move(data)), o(std::move(options));
  return BMP_ListToGraphic(kSeparators, &d, &o, c, lines, x1, y1, x2, y2);
}

TEST(Plot, PointsLandOnTheCornersOfTheRectangle) {
  Canvas c(120, 120);
  EXPECT_EQ(plot(c, {"0 0", "100 100"}, {"Point_PenColor=clRed"}, false, 0, 0, 100, 100), 2);
  // Circles of radius 1 centred at (0, 0) and (100, 100).
  EXPECT_TRUE(anyIn(c, kRed, 99, 99, 100, 100));
  EXPECT_TRUE(anyIn(c, kRed, 0, 0, 1, 1));
  EXPECT_FALSE(anyIn(c, kRed, 3, 3, 97, 97));
  EXPECT_FALSE(anyIn(c, kRed, 102, 0, 119, 119));
  EXPECT_EQ(c.penPos(), QPoint(100, 100));
  // With lines the points are joined.
  Canvas joined(120, 120);
  plot(joined, {"0 0", "100 100"}, {"Line_PenColor=clRed"}, true, 0, 0, 100, 100);
  EXPECT_EQ(joined.pixel(50, 50), kRed);
}

TEST(Plot, CommentsAndBlankLinesAreNoPoints) {
  Canvas c(50, 50);
  EXPECT_EQ(
      plot(c, {"* comment", "   ", "5 5", "6;7"}, {"Line_PenColor=clRed"}, true, 0, 0, 40, 40), 2);
  // Exactly one line, from the first point's corner (0, 0) to the far corner (40, 40).
  EXPECT_EQ(c.pixel(20, 20), kRed);
  EXPECT_EQ(c.pixel(20, 21), clWhite);
}

TEST(Plot, DegenerateSpansAndScales) {
  // All points on one x: the scale is 1, so every point sits on the column X1.
  Canvas column(60, 60);
  plot(column, {"3 0", "3 10", "3 20"}, {"Point_PenColor=clRed", "Point_BrushColor=clRed"}, false,
       20, 0, 50, 50);
  for (int y = 0; y < 60; ++y)
    for (int x = 23; x < 60; ++x) EXPECT_NE(column.pixel(x, y), kRed) << x << "," << y;
  // X1 = X2 takes the span 10: the far point lands 10 pixels right of X1.
  Canvas span(60, 60);
  plot(span, {"0 0", "1 0"}, {"Point_PenColor=clRed"}, false, 5, 5, 5, 30);
  EXPECT_EQ(span.penPos(), QPoint(15, 5));
}

TEST(Plot, SmallOptionsCountAsOne) {
  Canvas a(40, 40), b(40, 40);
  plot(a, {"1 1", "30 30"}, {"Point_Radius=0", "Line_PenWidth=-3"}, true, 5, 5, 30, 30);
  plot(b, {"1 1", "30 30"}, {"Point_Radius=1", "Line_PenWidth=1"}, true, 5, 5, 30, 30);
  EXPECT_EQ(a.image(), b.image());
}

TEST(Plot, TheBrushColourIsRemembered) {
  Canvas c(40, 40);
  plot(c, {"1 1"}, {"BrushColor=clYellow"}, false, 0, 0, 20, 20);
  EXPECT_EQ(c.brushColor(), kYellow);
  EXPECT_EQ(c.pixel(15, 15), kYellow);  // the rectangle was filled
  c.setBrushColor(clWhite);
  plot(c, {"1 1"}, {}, false, 0, 0, 20, 20);
  EXPECT_EQ(c.brushColor(), kYellow);
  EXPECT_EQ(plotBrushColor(), kYellow);
  plot(c, {"1 1"}, {"BrushColor=clWhite"}, false, 0, 0, 20, 20);
}

TEST(Plot, NothingToDraw) {
  Canvas c(20, 20);
  EXPECT_EQ(BMP_ListToGraphic(kSeparators, nullptr, nullptr, c, true, 0, 0, 10, 10), 0);
  EXPECT_EQ(plot(c, {}, {}, true, 0, 0, 10, 10), 0);
  EXPECT_EQ(plot(c, {"* only a comment", ""}, {}, true, 0, 0, 10, 10), 0);
  // Unreadable words count 0.
  EXPECT_EQ(plot(c, {"x y", "a"}, {}, true, 0, 0, 10, 10), 2);
}

TEST(Plot, HugeAndEndlessValuesAreClamped) {
  Canvas c(40, 40);
  EXPECT_EQ(plot(c, {"0 0", "1e4000 -1e4000", "1e-4000 5"}, {}, true, 0, 0, 30, 30), 3);
}

TEST(Plot, LargeRadiiAndPensDrawWhatFallsOnThePicture) {
  // Circles and pens far larger than the picture: the plot returns its count, and the middle
  // point, which lands on (50, 50), shows the inside of its circle (the brush).
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::optional<TColor> centre;  // the colour at (50, 50)
  };
  const Case cases[] = {
      {"a radius past any picture", {"Point_Radius=42244", "Point_BrushColor=clRed"}, kRed},
      {"the largest radius", {"Point_Radius=2147483647", "Point_BrushColor=clRed"}, kRed},
      // The toolkit strokes no outline far wider than its circle: only the count is sure.
      {"the largest pen", {"Point_PenWidth=2147483647"}, std::nullopt},
      {"both largest",
       {"Point_Radius=2147483647", "Point_PenWidth=2147483647", "Point_BrushColor=clYellow"},
       kYellow},
  };
  for (const Case& c : cases) {
    Canvas picture(100, 100);
    EXPECT_EQ(plot(picture, {"1 2", "3 4", "5 6"}, c.options, false, 0, 0, 100, 100), 3) << c.name;
    if (c.centre) {
      EXPECT_EQ(picture.pixel(50, 50), *c.centre) << c.name;
    }
  }
  // Joining lines of the largest width cover the picture's middle.
  Canvas joined(100, 100);
  EXPECT_EQ(plot(joined, {"0 0", "100 100"}, {"Line_PenWidth=2147483647", "Line_PenColor=clRed"},
                 true, 0, 0, 100, 100),
            2);
  EXPECT_EQ(joined.pixel(70, 30), kRed);
  // Corners at the ends of the integer range span it without overflow.
  constexpr int kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
  EXPECT_EQ(plot(joined, {"0 0", "1 1"}, {}, true, kLow, kLow, kHigh, kHigh), 2);
}

TEST(Plot, TheOptionsAreColoursOrAnError) {
  Canvas c(20, 20);
  EXPECT_THROW(plot(c, {"1 1"}, {"Point_PenColor=reddish"}, false, 0, 0, 10, 10), LibraryError);
}

TEST(Plot, ThePumpRunsUnlessSwitchedOff) {
  int pumps = 0;
  setMessagePump([&pumps] { ++pumps; });
  Canvas c(20, 20);
  plot(c, {"1 1", "2 2"}, {}, false, 0, 0, 10, 10);
  EXPECT_GT(pumps, 0);
  pumps = 0;
  plot(c, {"1 1", "2 2"}, {"Yes_ProcessMessages=0"}, false, 0, 0, 10, 10);
  EXPECT_EQ(pumps, 0);
  plot(c, {"1 1", "2 2"}, {"Yes_ProcessMessages=-4"}, false, 0, 0, 10, 10);
  EXPECT_GT(pumps, 0);
  setMessagePump({});
}

}  // namespace
}  // namespace kv::lib
