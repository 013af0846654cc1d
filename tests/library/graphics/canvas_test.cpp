// The platform's drawing rules on the headless canvas, checked pixel by pixel.
#include "library/graphics/canvas.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kv::lib {
namespace {

// The low byte holds red and the high byte blue, as drawColorOf(kRed)->red() being 255 at the end
// of this file shows.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kYellow = 0x00FFFF;

// Each test starts from a fresh 40 by 30 canvas, so count's default bounds 0..39 and 0..29 span
// the whole picture.
class CanvasRules : public ::testing::Test {
 protected:
  CanvasRules() : c(40, 30) {}
  // The number of pixels of a colour in the rectangle x1..x2, y1..y2 (inclusive).
  int count(TColor color, int x1 = 0, int y1 = 0, int x2 = 39, int y2 = 29) const {
    int n = 0;
    // The comparison adds as 0 or 1, so n is the number of matching pixels in the inclusive box.
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += c.pixel(x, y) == color;
    return n;
  }
  Canvas c;
};

TEST_F(CanvasRules, APictureStartsWhiteWithTheDefaultState) {
  EXPECT_EQ(count(clWhite), 40 * 30);
  EXPECT_EQ(c.brushColor(), clWhite);
  EXPECT_EQ(c.penColor(), clBlack);
  EXPECT_EQ(c.penWidth(), 1);
  EXPECT_EQ(c.fontSize(), 8);
  // The default font colour is checked by its identifier rather than by a numeric value.
  EXPECT_EQ(ColorToString(c.fontColor()), "clWindowText");
}

TEST_F(CanvasRules, PixelsOutsideThePictureReadInvalid) {
  // Any coordinate off the picture, negative or equal to the width or height, reads the sentinel
  // rather than some other pixel.
  EXPECT_EQ(c.pixel(-1, 0), Canvas::kInvalidPixel);
  EXPECT_EQ(c.pixel(40, 0), Canvas::kInvalidPixel);
  EXPECT_EQ(c.pixel(0, 30), Canvas::kInvalidPixel);
  c.setPixel(100, 100, kRed);  // clipped, no failure
  c.setPixel(3, 4, kRed);
  EXPECT_EQ(c.pixel(3, 4), kRed);
  // Only (3, 4) turned red, so the clipped write at (100, 100) touched no pixel.
  EXPECT_EQ(count(kRed), 1);
}

TEST_F(CanvasRules, ALineLeavesOutItsEndPixel) {
  struct Case {
    int x0, y0, x1, y1;
    int pixels;
  };
  // The count equals the longer of the x and y spans: (0,0) to (10,0) colours x 0..9, 10 pixels;
  // the diagonal to (7,7) colours (0,0)..(6,6), 7 pixels; a line to its own start colours none.
  const Case cases[] = {
      {0, 0, 10, 0, 10},  // horizontal
      {5, 2, 5, 12, 10},  // vertical
      {0, 0, 7, 7, 7},    // diagonal
      {10, 5, 0, 5, 10},  // right to left
      {3, 3, 3, 3, 0},    // a point: nothing
  };
  for (const auto& k : cases) {
    Canvas line(40, 30);
    line.setPenColor(kRed);
    line.moveTo(k.x0, k.y0);
    line.lineTo(k.x1, k.y1);
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) n += line.pixel(x, y) == kRed;
    EXPECT_EQ(n, k.pixels) << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1;
    // The end pixel stays uncoloured in every case, yet the pen position still moves onto it.
    EXPECT_EQ(line.pixel(k.x1, k.y1) == kRed, false);
    EXPECT_EQ(line.penPos(), QPoint(k.x1, k.y1));
  }
}

TEST_F(CanvasRules, FillRectLeavesOutTheRightAndBottomEdge) {
  c.setBrushColor(kBlue);
  // The corners (2,3) and (6,8) fill x 2..5 and y 3..7, 4 by 5 = 20 pixels.
  c.fillRect(2, 3, 6, 8);
  EXPECT_EQ(count(kBlue), 4 * 5);
  EXPECT_EQ(c.pixel(2, 3), kBlue);
  EXPECT_EQ(c.pixel(5, 7), kBlue);
  EXPECT_EQ(c.pixel(6, 7), clWhite);
  EXPECT_EQ(c.pixel(5, 8), clWhite);
  // Equal or reversed corners fill nothing here, unlike rectangle, which accepts its corners in
  // any order.
  c.fillRect(10, 10, 10, 20);  // empty
  c.fillRect(20, 20, 15, 25);  // reversed: empty
  EXPECT_EQ(count(kBlue), 20);
}

TEST_F(CanvasRules, ARectangleIsOutlinedWithThePenAndFilledWithTheBrush) {
  c.setPenColor(kRed);
  c.setBrushColor(kYellow);
  c.rectangle(2, 2, 12, 8);
  // The outline covers x 2..11, y 2..7; inside is yellow.
  EXPECT_EQ(c.pixel(2, 2), kRed);
  EXPECT_EQ(c.pixel(11, 7), kRed);
  EXPECT_EQ(c.pixel(12, 7), clWhite);
  EXPECT_EQ(c.pixel(11, 8), clWhite);
  // The outline is two rows of 10 (x 2..11) plus two columns of 4 (y 3..6), 28 red pixels; the
  // inside x 3..10 by y 3..6 gives 8 by 4 = 32 yellow.
  EXPECT_EQ(count(kRed), 2 * 10 + 2 * 4);
  EXPECT_EQ(count(kYellow), 8 * 4);
  // Corners in any order make the same rectangle.
  Canvas other(40, 30);
  other.setPenColor(kRed);
  other.setBrushColor(kYellow);
  other.rectangle(12, 8, 2, 2);
  EXPECT_EQ(other.image(), c.image());
}

TEST_F(CanvasRules, AnEllipseStaysInsideItsRectangle) {
  c.setPenColor(kRed);
  c.setBrushColor(kBlue);
  c.ellipse(5, 5, 25, 15);
  // No outline pixel lies in columns 0..4 or 25..39, nor rows 0..4 or 15..29, so the right and
  // bottom corners are left out as in fillRect.
  EXPECT_EQ(count(kRed, 0, 0, 4, 29) + count(kRed, 25, 0, 39, 29), 0);
  EXPECT_EQ(count(kRed, 0, 0, 39, 4) + count(kRed, 0, 15, 39, 29), 0);
  EXPECT_GT(count(kRed), 0);
  EXPECT_EQ(c.pixel(15, 10), kBlue);  // the centre is filled
  // The corner (5,5) lies in the bounding rectangle but outside the curve.
  EXPECT_EQ(c.pixel(5, 5), clWhite);  // the corner is not
}

// With clNone as pen and brush, no drawing call paints anything, not even a fill over the whole
// picture.
TEST_F(CanvasRules, NoneDrawsNothing) {
  c.setPenColor(clNone);
  c.setBrushColor(clNone);
  c.rectangle(1, 1, 20, 20);
  c.moveTo(0, 0);
  c.lineTo(30, 0);
  c.fillRect(0, 0, 40, 30);
  EXPECT_EQ(count(clWhite), 40 * 30);
}

TEST_F(CanvasRules, TextIsWrittenOnTheBrushAndMovesThePen) {
  c.setBrushColor(kYellow);
  c.setFontColor(kRed);
  const int w = c.textWidth("ab");
  const int h = c.textHeight("ab");
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  c.textOut(3, 4, "ab");
  // textOut advances the pen by the measured width along x and keeps y.
  EXPECT_EQ(c.penPos(), QPoint(3 + w, 4));
  // The w by h cell from (3,4) is wholly brush or font colour, so the brush paints the ground
  // under the glyphs.
  EXPECT_EQ(count(kYellow) + count(kRed), w * h);  // the ground covers the text's extent
  EXPECT_GT(count(kRed), 0);
  EXPECT_EQ(c.pixel(2, 4), clWhite);
  EXPECT_EQ(c.pixel(3 + w, 4), clWhite);
  // A larger font is wider and higher; blanks have width.
  EXPECT_GT(c.textWidth("ab  "), w);
  c.setFontSize(16);
  EXPECT_GT(c.textWidth("ab"), w);
  EXPECT_GT(c.textHeight("ab"), h);
}

TEST_F(CanvasRules, LongTextsMeasureWithoutWrapping) {
  const std::string tenMillion(10'000'000, 'W');
  // The average letter width from a 4096-letter sample; ten million letters must give the same
  // average within 0.01 pixel, so the sum neither wraps nor drifts.
  const double perLetter = c.textWidth(std::string(4096, 'W')) / 4096.0;
  const int w = c.textWidth(tenMillion);
  EXPECT_GT(w, 0) << "the width wrapped";
  EXPECT_NEAR(w / 1e7, perLetter, 0.01);

  // In a large font a shorter text passes the toolkit's range (2^25 pixels), and beyond the
  // Integer range the width stops at its top.
  c.setFontSize(1000);
  // Two million letters at 1000 points pass the int range, so the width saturates at its maximum
  // instead of wrapping.
  EXPECT_EQ(c.textWidth(std::string(2'000'000, 'W')), std::numeric_limits<int>::max());
  const std::string wide(40'000, 'W');
  const int wideWidth = c.textWidth(wide);
  // 40,000 letters measure past 2^25 = 33,554,432 pixels, so measuring is not bounded by the
  // toolkit's range.
  EXPECT_GT(wideWidth, 1 << 25);

  // Written, it draws what a short text draws where the picture shows it, and the pen stops
  // at the text's end, at most at the top of the range.
  c.setBrushColor(kYellow);
  c.setFontColor(kRed);
  Canvas shortText(40, 30);
  shortText.setFontSize(1000);
  shortText.setBrushColor(kYellow);
  shortText.setFontColor(kRed);
  // Only the start of the text falls within the 40 pixels, so the long text must paint exactly
  // what this two-letter text paints.
  shortText.textOut(-5, 2, "WW");
  c.textOut(-5, 2, wide);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(c.pixel(x, y), shortText.pixel(x, y)) << x << "," << y;
  EXPECT_EQ(c.penPos(), QPoint(wideWidth - 5, 2));
  // Starting 10 below the int maximum, the pen's x stops at that maximum rather than wrapping
  // negative.
  c.textOut(std::numeric_limits<int>::max() - 10, 0, "WW");
  EXPECT_EQ(c.penPos().x(), std::numeric_limits<int>::max());
  // Ending at the picture's left edge, nothing shows.
  Canvas off(40, 30);
  off.setFontSize(1000);
  off.setBrushColor(kYellow);
  // Starting at minus its width, the text ends exactly at x = 0, which its excluded right edge
  // leaves white.
  off.textOut(-wideWidth, 0, wide);
  EXPECT_EQ(off.pixel(0, 0), clWhite);
}

// Each side must lie between 1 and kMaxSide, and the area is bounded too: 16384 by 16384 at four
// bytes a pixel is refused, while 16384 by 4096 is accepted exactly at the limit.
TEST_F(CanvasRules, SizesAreLimited) {
  EXPECT_TRUE(c.setPictureSize(100, 50));
  EXPECT_EQ(c.width(), 100);
  EXPECT_EQ(c.pixel(99, 49), clWhite);
  EXPECT_FALSE(c.setPictureSize(Canvas::kMaxSide + 1, 10));
  EXPECT_FALSE(c.setPictureSize(16384, 16384));  // 1 GB
  EXPECT_FALSE(c.setPictureSize(0, 10));
  // A refused size leaves the picture as it was, 100 wide.
  EXPECT_EQ(c.width(), 100);
  EXPECT_TRUE(c.setPictureSize(16384, 4096));  // 256 MB exactly
  EXPECT_TRUE(c.setPictureSize(40, 30));
}

TEST_F(CanvasRules, CoordinatesAndWidthsOfTheWholeIntegerRangeAreClipped) {
  constexpr int kLow = std::numeric_limits<int>::min();
  constexpr int kHigh = std::numeric_limits<int>::max();
  struct Case {
    const char* name;
    int penWidth;
    void (*draw)(Canvas&);
    QPoint at;
    TColor expected;
    int reds;  // the red pixels of the picture, -1: not counted
  };
  const Case cases[] = {
      {"a line across the range",
       1,
       [](Canvas& c) {
         c.moveTo(kLow, 15);
         c.lineTo(kHigh, 15);
       },
       {20, 15},
       kRed,
       40},
      {"a diagonal across the range",
       1,
       [](Canvas& c) {
         // The diagonal crosses the picture through (0,0)..(29,29), 30 red pixels.
         c.moveTo(kLow, kLow);
         c.lineTo(kHigh, kHigh);
       },
       {10, 10},
       kRed,
       30},
      {"a line that passes the picture",
       1,
       [](Canvas& c) {
         c.moveTo(kLow, 100);
         c.lineTo(kHigh, 100);
       },
       {20, 15},
       clWhite,
       0},
      {"a wide line across the range",
       5,
       [](Canvas& c) {
         // A 5-pixel pen centred on row 15 covers rows 13..17, 5 rows of 40 = 200 pixels.
         c.moveTo(kLow, 15);
         c.lineTo(kHigh, 15);
       },
       {20, 13},
       kRed,
       200},
      {"a pen wider than the toolkit strokes",
       kHigh,
       [](Canvas& c) {
         // A pen of the largest width stroking 100 rows above the picture still covers all 40 by
         // 30 = 1200 pixels.
         c.moveTo(0, -100);
         c.lineTo(39, -100);
       },
       {20, 15},
       kRed,
       1200},
      {"a rectangle over the range",
       1,
       [](Canvas& c) { c.rectangle(kLow, kLow, kHigh, kHigh); },
       {20, 15},
       kBlue,
       0},
      {"an ellipse over the range",
       1,
       [](Canvas& c) { c.ellipse(kLow, kLow, kHigh, kHigh); },
       {20, 15},
       kBlue,
       0},
      {"a fill over the range",
       1,
       [](Canvas& c) { c.fillRect(kLow, kLow, kHigh, kHigh); },
       {39, 29},
       kBlue,
       0},
  };
  for (const Case& k : cases) {
    Canvas picture(40, 30);
    picture.setPenColor(kRed);
    picture.setBrushColor(kBlue);
    picture.setPenWidth(k.penWidth);
    k.draw(picture);
    EXPECT_EQ(picture.pixel(k.at.x(), k.at.y()), k.expected) << k.name;
    // A negative reds skips the count; for the shapes over the range the outline lies off the
    // picture, so only the blue brush shows.
    if (k.reds >= 0) {
      int reds = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) reds += picture.pixel(x, y) == kRed;
      EXPECT_EQ(reds, k.reds) << k.name;
    }
  }
}

// Point sizes from 12000 up to the int maximum are kept as set, measure larger than 1000 points,
// and still paint the ground at (0,0).
TEST_F(CanvasRules, HugeFontsMeasureAndWriteAsTheLargestTheToolkitLaysOut) {
  c.setFontSize(1000);
  const int height = c.textHeight("W");
  const int width = c.textWidth("W");
  for (const int points : {12000, 20000, 100000, std::numeric_limits<int>::max()}) {
    c.setFontSize(points);
    EXPECT_EQ(c.fontSize(), points);
    EXPECT_GT(c.textHeight("W"), height) << points;
    EXPECT_GT(c.textWidth("W"), width) << points;
    c.setBrushColor(kYellow);
    c.textOut(0, 0, "W");
    EXPECT_EQ(c.pixel(0, 0), kYellow) << points;  // the ground of the text covers the picture
  }
}

// Growing the picture keeps each old pixel at its coordinates and fills the new area white.
TEST_F(CanvasRules, ResizingKeepsThePixelsAtTheTopLeft) {
  c.setPixel(1, 1, kRed);
  ASSERT_TRUE(c.setPictureSize(80, 60));
  EXPECT_EQ(c.pixel(1, 1), kRed);
  EXPECT_EQ(c.pixel(70, 50), clWhite);
}

// setCanvas(nullptr) brings back the same headless object as before, as the address comparison
// shows.
TEST(Canvas, TheProcessWideCanvasIsHeadlessUntilOneIsInstalled) {
  Canvas& headless = canvas();
  EXPECT_GT(headless.width(), 0);
  Canvas mine(20, 20);
  setCanvas(&mine);
  EXPECT_EQ(&canvas(), &mine);
  setCanvas(nullptr);
  EXPECT_EQ(&canvas(), &headless);
}

// ensureGuiApplication runs first; a system colour gives a valid palette colour, clNone gives no
// value, and a plain colour keeps its channels.
TEST(Canvas, SystemColoursDrawAsThePalette) {
  ensureGuiApplication();
  const auto face = drawColorOf(StringToColor("clBtnFace"));
  ASSERT_TRUE(face.has_value());
  EXPECT_TRUE(face->isValid());
  EXPECT_FALSE(drawColorOf(clNone).has_value());
  EXPECT_EQ(drawColorOf(kRed)->red(), 255);
}

}  // namespace
}  // namespace kv::lib
