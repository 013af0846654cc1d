// The drawing functions as scripts call them, on the headless picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dispatch/dispatcher.h"
#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"
#include "library/graphics/canvas.h"
#include "library/graphics/graphics_window.h"
#include "platform/cp1251.h"

namespace kv::app {
namespace {

using engine::Variant;

// Every drawing routine must be handled by the dispatcher; isWired is given the table's mixed-case
// names.
TEST(GraphicsWiring, EveryDrawingFunctionIsCarriedOut) {
  const char* const names[] = {
      "BMP_Show",          "BMP_Hide",          "StringToColor",     "ColorToString",
      "BMP_SetPixel",      "BMP_GetPixel",      "BMP_GetWidth",      "BMP_GetHeight",
      "BMP_SetWidth",      "BMP_SetHeight",     "BMP_Clear",         "BMP_GetBrushColor",
      "BMP_SetBrushColor", "BMP_GetPenColor",   "BMP_SetPenColor",   "BMP_GetPenWidth",
      "BMP_SetPenWidth",   "BMP_GetFontColor",  "BMP_SetFontColor",  "BMP_GetFontSize",
      "BMP_SetFontSize",   "BMP_TextOut",       "BMP_GetTextHeight", "BMP_GetTextWidth",
      "BMP_MoveTo",        "BMP_LineTo",        "BMP_FillRect",      "BMP_Ellipse",
      "BMP_Rectangle",     "BMP_ListToGraphic",
  };
  for (const char* name : names) EXPECT_TRUE(ScriptDispatcher::isWired(name)) << name;
}

// A window that records what the drawing functions ask of it.
class RecordingWindow : public lib::GraphicsWindow {
 public:
  void showView() override { log.push_back("show"); }
  // The entry names the dimensions asked for: "fit width height", "fit width", "fit height", or
  // just "fit" when neither is.
  void fitView(bool width, bool height) override {
    log.push_back(std::string("fit") + (width ? " width" : "") + (height ? " height" : ""));
  }
  void hideView() override { log.push_back("hide"); }
  std::vector<std::string> log;
};

class Drawing : public ::testing::Test {
 protected:
  // The 200 by 100 picture is installed as the canvas the drawing functions use, before any test
  // body runs.
  Drawing() : picture_(200, 100) { lib::setCanvas(&picture_); }
  // Removes the canvas and any window a test installed, so no later test reaches objects owned by
  // a finished fixture.
  ~Drawing() override {
    lib::setCanvas(nullptr);
    lib::setGraphicsWindow(nullptr);
  }
  Variant call(std::string_view name, std::vector<Variant> args = {}) {
    // Names are passed upper-cased in ASCII, the form the dispatcher is called with.
    return d_.call(cp1251::upperAscii(name), args);
  }
  std::string text(std::string_view name, std::vector<Variant> args = {}) {
    return call(name, std::move(args)).toString();
  }
  lib::Canvas& picture() { return picture_; }

 private:
  // Declared before the dispatcher, so it is constructed first and destroyed last.
  lib::Canvas picture_;
  ScriptDispatcher d_;
};

// Each setter answers the previous colour by name. The pen starts as clBlack and the font as
// clWindowText.
TEST_F(Drawing, ColoursAreTrimmedAndReadBackByName) {
  EXPECT_EQ(text("BMP_SetPenColor", {"clRed"}), "clBlack");
  EXPECT_EQ(text("BMP_GetPenColor"), "clRed");
  // A hex text with the same value as a named colour reads back by that name.
  text("BMP_SetPenColor", {"$000000FF"});
  EXPECT_EQ(text("BMP_GetPenColor"), "clRed");
  text("BMP_SetBrushColor", {"  clYellow \t"});
  EXPECT_EQ(text("BMP_GetBrushColor"), "clYellow");
  // 123 is 0x7B, which has no name, so it is written as '$' with eight hex digits.
  EXPECT_EQ(text("ColorToString", {123}), "$0000007B");
  // StringToColor trims the blanks; clBlue is 0xFF0000, with blue in the high byte.
  EXPECT_EQ(call("StringToColor", {" clBlue "}).toInt(), 0xFF0000);
  EXPECT_EQ(text("BMP_SetFontColor", {"clMaroon"}), "clWindowText");
  EXPECT_EQ(text("BMP_GetFontColor"), "clMaroon");
}

// A colour text that cannot be read raises a script error, and the pen keeps its earlier colour.
TEST_F(Drawing, ABadColourIsARunTimeErrorAndChangesNothing) {
  text("BMP_SetPenColor", {"clGreen"});
  try {
    call("BMP_SetPenColor", {"greenish"});
    // Reached only if the call did not raise.
    ADD_FAILURE();
  } catch (const engine::ScriptError& e) {
    EXPECT_STREQ(e.what(), "'greenish' is not a valid integer value");
  }
  EXPECT_EQ(text("BMP_GetPenColor"), "clGreen");
}

// Setters answer the previous value. Values outside what the picture accepts leave it unchanged:
// width 9, height 20000, pen width 0 and font size -2.
TEST_F(Drawing, SizesWidthsAndFontSizes) {
  EXPECT_EQ(call("BMP_SetWidth", {9}).toInt(), 200);
  EXPECT_EQ(call("BMP_GetWidth").toInt(), 200);
  EXPECT_EQ(call("BMP_SetWidth", {300}).toInt(), 200);
  EXPECT_EQ(call("BMP_GetWidth").toInt(), 300);
  // An accepted width also resizes the picture's control.
  EXPECT_EQ(picture().controlWidth(), 300);
  EXPECT_EQ(call("BMP_SetHeight", {20000}).toInt(), 100);  // too large: nothing changes
  EXPECT_EQ(call("BMP_GetHeight").toInt(), 100);
  EXPECT_EQ(call("BMP_SetPenWidth", {0}).toInt(), 1);
  EXPECT_EQ(call("BMP_SetPenWidth", {3}).toInt(), 1);
  EXPECT_EQ(call("BMP_GetPenWidth").toInt(), 3);
  EXPECT_EQ(call("BMP_SetFontSize", {-2}).toInt(), 8);
  EXPECT_EQ(call("BMP_SetFontSize", {12}).toInt(), 8);
  EXPECT_EQ(call("BMP_GetFontSize").toInt(), 12);
}

TEST_F(Drawing, PixelsAndShapes) {
  // SetPixel answers the colour it replaced; the picture starts white.
  EXPECT_EQ(text("BMP_SetPixel", {5, 5, "clRed"}), "clWhite");
  EXPECT_EQ(text("BMP_GetPixel", {5, 5}), "clRed");
  // A point outside the picture answers "$FFFFFFFF", for reads and writes alike, and nothing is
  // drawn.
  EXPECT_EQ(text("BMP_GetPixel", {-1, 5}), "$FFFFFFFF");
  EXPECT_EQ(text("BMP_SetPixel", {500, 5, "clRed"}), "$FFFFFFFF");

  // Clearing also sets the brush to the clearing colour.
  call("BMP_Clear", {"clWhite"});
  EXPECT_EQ(text("BMP_GetPixel", {5, 5}), "clWhite");
  EXPECT_EQ(text("BMP_GetBrushColor"), "clWhite");
  text("BMP_SetPenColor", {"clBlue"});
  // The outline uses the pen colour and the inside uses the brush, and the right edge is left out,
  // as the comments below show.
  call("BMP_Rectangle", {10, 10, 20, 20});
  EXPECT_EQ(text("BMP_GetPixel", {15, 15}), "clWhite");  // filled with the white brush
  EXPECT_EQ(text("BMP_GetPixel", {10, 15}), "clBlue");
  EXPECT_EQ(text("BMP_GetPixel", {20, 15}), "clWhite");  // the right edge is left out

  call("BMP_MoveTo", {0, 50});
  // LineTo leaves out its end point, so 9 is drawn and 10 is not.
  call("BMP_LineTo", {10, 50});
  EXPECT_EQ(text("BMP_GetPixel", {9, 50}), "clBlue");
  EXPECT_EQ(text("BMP_GetPixel", {10, 50}), "clWhite");
  text("BMP_SetBrushColor", {"clLime"});
  // FillRect covers 30 to 31 only, because 32 is left out.
  call("BMP_FillRect", {30, 30, 32, 32});
  EXPECT_EQ(text("BMP_GetPixel", {31, 31}), "clLime");
  EXPECT_EQ(text("BMP_GetPixel", {32, 31}), "clWhite");
  // The ellipse's centre at 50,50 is filled with the lime brush.
  call("BMP_Ellipse", {40, 40, 60, 60});
  EXPECT_EQ(text("BMP_GetPixel", {50, 50}), "clLime");
}

// TextOut drops trailing blanks before writing, while GetTextWidth measures the text as given.
TEST_F(Drawing, TextLosesItsTrailingBlanksButIsMeasuredWhole) {
  text("BMP_SetBrushColor", {"clYellow"});
  call("BMP_TextOut", {0, 0, "ab  "});
  const int ab = call("BMP_GetTextWidth", {"ab"}).toInt();
  EXPECT_GT(call("BMP_GetTextWidth", {"ab  "}).toInt(), ab);
  // The pen ends where "ab" ends, not where "ab  " would.
  EXPECT_EQ(picture().penPos().x(), ab);  // written without the blanks
  // The pixel just past the written text is still white, so the blanks left no yellow background.
  EXPECT_EQ(text("BMP_GetPixel", {ab, 0}), "clWhite");
  EXPECT_GT(call("BMP_GetTextHeight", {"ab"}).toInt(), 0);
  // The measured text must arrive as a text.
  EXPECT_THROW(call("BMP_GetTextWidth", {12}), engine::ScriptError);
}

// BMP_Show answers 0 whether or not a window is installed. With one installed, each call below
// shows up in the window's log.
TEST_F(Drawing, ShowAndHideReachTheInstalledWindowOnly) {
  EXPECT_EQ(call("BMP_Show").toInt(), 0);  // no window: nothing
  RecordingWindow window;
  lib::setGraphicsWindow(&window);
  call("BMP_Show");
  call("BMP_SetWidth", {120});
  call("BMP_SetHeight", {5});
  call("BMP_SetHeight", {50});
  call("BMP_Hide");
  // Show logs "show" and then a fit of both dimensions. Width 120 fits the width; height 5 is
  // rejected and logs nothing, like width 9 earlier; height 50 fits the height.
  EXPECT_EQ(window.log, (std::vector<std::string>{"show", "fit width height", "fit width",
                                                  "fit height", "hide"}));
}

TEST_F(Drawing, ThePlotAreaIsPreparedBeforeThePlot) {
  // The two data lines are registered in the handle table, and the script function is given their
  // handle.
  const auto dataId = HandleTable::instance().add(
      std::make_unique<LineList>(std::vector<std::string>{"0 0", "1 1"}));
  struct Case {
    int x1, y1, x2, y2;
    // The test reads the end of the plot from penPos, the far corner of the plot area.
    QPoint last;  // where the pen is left: the far point
  };
  const Case cases[] = {
      // X2 := X1, Y2 := Y1: the area 5..5, whose spans of 0 the plot takes as 10.
      {5, 5, 2, 1, QPoint(15, 15)},
      {0, 0, 0, 0, QPoint(199, 99)},      // the whole image
      {-5, -5, 50, 50, QPoint(50, 50)},   // negative corners become 0
      {0, 0, 500, 500, QPoint(199, 99)},  // clipped to the image
  };
  for (const auto& c : cases) {
    // The arguments are a text, the data handle, 0 for no options list, a flag, and the four
    // corners. The answer is the number of points plotted, 2 here.
    EXPECT_EQ(call("BMP_ListToGraphic",
                   {"", static_cast<std::int32_t>(dataId), 0, false, c.x1, c.y1, c.x2, c.y2})
                  .toInt(),
              2);
    EXPECT_EQ(picture().penPos(), c.last) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
  // A zero data handle plots nothing and answers 0.
  EXPECT_EQ(call("BMP_ListToGraphic", {"", 0, 0, false, 0, 0, 0, 0}).toInt(), 0);
  // Releases the entry so the handle table does not keep the list after the test.
  HandleTable::instance().release(dataId);
}

// A script draws and plots, as the command-line runner and the window run it.
class DrawingScripts : public ::testing::Test {
 protected:
  // Format settings are fixed before the engine scope is made; one scope serves the whole suite
  // and is reset at teardown.
  static void SetUpTestSuite() {
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine_ = std::make_unique<engine::EngineScope>();
  }
  static void TearDownTestSuite() { engine_.reset(); }
  static std::unique_ptr<engine::EngineScope> engine_;
  // Each test gets its own host; the tests reset it before loading a script.
  ScriptHost host_;
};
std::unique_ptr<engine::EngineScope> DrawingScripts::engine_;

TEST_F(DrawingScripts, AScriptDrawsAndReadsItsPixels) {
  lib::Canvas picture(100, 100);
  // The local picture is installed before the script runs and removed at the end of the test,
  // before it goes out of scope.
  lib::setCanvas(&picture);
  host_.reset();
  // The end point of LineTo is left out, so s should read red at 49 and white at 50; t round-trips
  // a colour name.
  host_.script().Lines.setText(R"(var s, t: string;
begin
  BMP_Clear('clWhite');
  BMP_SetPenColor('clRed');
  BMP_MoveTo(0, 0);
  BMP_LineTo(50, 0);
  s := BMP_GetPixel(49, 0) + ' ' + BMP_GetPixel(50, 0);
  t := ColorToString(StringToColor('clTeal'));
end.)");
  // On a failed compile the engine's message is shown, and the test stops before Execute.
  ASSERT_TRUE(host_.script().Compile()) << host_.script().ErrorMsg;
  host_.script().Execute();
  // The script's variables are read back after the run through FindLocal.
  EXPECT_EQ(host_.script().FindLocal("s")->GetValue().toString(), "clRed clWhite");
  EXPECT_EQ(host_.script().FindLocal("t")->GetValue().toString(), "clTeal");
  lib::setCanvas(nullptr);
}

TEST_F(DrawingScripts, APlotWithARadiusPastThePictureDrawsItsPoints) {
  lib::Canvas picture(100, 100);
  lib::setCanvas(&picture);
  host_.reset();
  // The options list sets the point radius and the point brush colour; the three data lines give
  // three points.
  host_.script().Lines.setText(R"(var d, o: TStringList; r: Integer;
begin
  d := TStringList.Create; o := TStringList.Create; d.Add('1 2'); d.Add('3 4'); d.Add('5 6');
  o.Add('Point_Radius=42244'); o.Add('Point_BrushColor=clRed');
  r := BMP_ListToGraphic(' ', d, o, True, 0, 0, 100, 100);
  d.Free; o.Free;
end.)");
  ASSERT_TRUE(host_.script().Compile()) << host_.script().ErrorMsg;
  host_.script().Execute();
  EXPECT_EQ(host_.script().FindLocal("r")->GetValue().toInt(), 3);
  // The point fill reaches the middle of the picture even though the radius is larger than the
  // picture.
  EXPECT_EQ(lib::ColorToString(picture.pixel(50, 50)), "clRed");
  lib::setCanvas(nullptr);
}

}  // namespace
}  // namespace kv::app
