// The drawing functions on the graphics window's picture, and the plot's argument
// preparation. Colour texts are trimmed on the way in and colour results on the way out.
#include <algorithm>

#include "app/dispatch/binding_table.h"
#include "library/graphics/canvas.h"
#include "library/graphics/graphics_window.h"
#include "library/graphics/plot.h"
#include "library/strings/lists.h"

namespace kv::app {

using namespace args;

namespace {

// Every drawing call goes to the one canvas that lib::canvas() returns.
lib::Canvas& pic() {
  return lib::canvas();
}

std::string colorText(lib::TColor color) {
  // ColorToString's text is trimmed, so every colour the script receives is trimmed too.
  return lib::Trim(lib::ColorToString(color));
}

// Sets one of the canvas's colours and answers the colour it had.
template <lib::TColor (lib::Canvas::*Get)() const, void (lib::Canvas::*Set)(lib::TColor)>
Binding colorSetter() {
  // The colour text is parsed before the old colour is read. The previous colour's text is
  // returned, so a script can restore it later.
  return bind([](Trimmed Color) {
    const lib::TColor color = lib::StringToColor(Color);
    const std::string before = colorText((pic().*Get)());
    (pic().*Set)(color);
    return before;
  });
}

template <lib::TColor (lib::Canvas::*Get)() const>
Binding colorGetter() {
  // A getter trims the colour exactly as the setter's result is trimmed.
  return bind([] { return colorText((pic().*Get)()); });
}

void fit(bool width, bool height) {
  // With no graphics window, fitting does nothing.
  if (lib::GraphicsWindow* window = lib::graphicsWindow()) window->fitView(width, height);
}

// The plot's rectangle: negative corners become 0, the corners are put in order, all four 0
// mean the whole image control, and the far corner is clipped to it.
struct PlotArea {
  int x1, y1, x2, y2;
};
// The ordering step raises the far coordinate to the near one instead of swapping them. For
// example, (-5, 10, 3, 4) on a 200x100 control gives X1=0 and Y2=10, so the result is {0, 10, 3,
// 10}.
PlotArea plotArea(int X1, int Y1, int X2, int Y2, int controlWidth, int controlHeight) {
  X1 = std::max(X1, 0);
  Y1 = std::max(Y1, 0);
  X2 = std::max(X2, 0);
  Y2 = std::max(Y2, 0);
  if (X1 > X2) X2 = X1;
  if (Y2 < Y1) Y2 = Y1;
  // All four zero selects the whole control. On a 200x100 control this gives {0, 0, 199, 99}.
  if (X1 == 0 && Y1 == 0 && X2 == 0 && Y2 == 0) {
    X2 = controlWidth - 1;
    Y2 = controlHeight - 1;
  }
  // The far corner is clipped to the last pixel of the control, so X2=500 on a 200-wide control
  // becomes 199. The near corner is not clipped.
  return {X1, Y1, std::min(X2, controlWidth - 1), std::min(Y2, controlHeight - 1)};
}

}  // namespace

void wireGraphicsFunctions(BindingTable& t) {
  t.add("StringToColor", bind([](Trimmed sColor) { return lib::StringToColor(sColor); }));
  t.add("ColorToString", bind([](lib::TColor iColor) { return colorText(iColor); }));

  // Without a window (the command-line runner, tests) showing and hiding do nothing.
  t.add("BMP_Show", bind([] {
          // After showing, the view is fitted in both directions.
          if (lib::GraphicsWindow* window = lib::graphicsWindow()) {
            window->showView();
            window->fitView(true, true);
          }
        }));
  t.add("BMP_Hide", bind([] {
          if (lib::GraphicsWindow* window = lib::graphicsWindow()) window->hideView();
        }));

  t.add("BMP_GetPixel", bind([](int X, int Y) { return colorText(pic().pixel(X, Y)); }));
  t.add("BMP_SetPixel", bind([](int X, int Y, Trimmed Color) {
          const lib::TColor color = lib::StringToColor(Color);
          // The old colour is read before the pixel is set, so the previous colour is returned.
          const std::string before = colorText(pic().pixel(X, Y));
          pic().setPixel(X, Y, color);
          return before;
        }));

  t.add("BMP_GetWidth", bind([] { return pic().width(); }));
  t.add("BMP_GetHeight", bind([] { return pic().height(); }));
  // Sizes below 10, or pictures too large to make, change nothing.
  t.add("BMP_SetWidth", bind([](int W) {
          const int before = pic().width();
          // The control is resized and fitted only if the picture resize succeeded. Only the
          // changed dimension is fitted.
          if (W >= 10 && pic().setPictureSize(W, pic().height())) {
            pic().setControlSize(W, pic().controlHeight());
            fit(true, false);
          }
          return before;
        }));
  t.add("BMP_SetHeight", bind([](int H) {
          const int before = pic().height();
          // The height is handled the same way as the width, and only the vertical direction is
          // fitted.
          if (H >= 10 && pic().setPictureSize(pic().width(), H)) {
            pic().setControlSize(pic().controlWidth(), H);
            fit(false, true);
          }
          return before;
        }));

  t.add("BMP_Clear", bind([](Trimmed Color) {
          // The brush keeps the new colour after the call. The fill covers the control's size, not
          // the picture's size.
          pic().setBrushColor(lib::StringToColor(Color));
          pic().fillRect(0, 0, pic().controlWidth(), pic().controlHeight());
        }));

  t.add("BMP_GetBrushColor", colorGetter<&lib::Canvas::brushColor>());
  t.add("BMP_SetBrushColor", colorSetter<&lib::Canvas::brushColor, &lib::Canvas::setBrushColor>());
  t.add("BMP_GetPenColor", colorGetter<&lib::Canvas::penColor>());
  t.add("BMP_SetPenColor", colorSetter<&lib::Canvas::penColor, &lib::Canvas::setPenColor>());
  t.add("BMP_GetFontColor", colorGetter<&lib::Canvas::fontColor>());
  t.add("BMP_SetFontColor", colorSetter<&lib::Canvas::fontColor, &lib::Canvas::setFontColor>());

  t.add("BMP_GetPenWidth", bind([] { return pic().penWidth(); }));
  t.add("BMP_SetPenWidth", bind([](int W) {
          const int before = pic().penWidth();
          // Widths of 0 or below are ignored, but the old width is still returned.
          if (W > 0) pic().setPenWidth(W);
          return before;
        }));
  t.add("BMP_GetFontSize", bind([] { return pic().fontSize(); }));
  t.add("BMP_SetFontSize", bind([](int W) {
          const int before = pic().fontSize();
          // Sizes of 0 or below leave the font size unchanged.
          if (W > 0) pic().setFontSize(W);
          return before;
        }));

  // RightTrimmed keeps leading blanks, so an indented text is drawn at its offset.
  t.add("BMP_TextOut", bind([](int X, int Y, RightTrimmed Text) { pic().textOut(X, Y, Text); }));
  t.add("BMP_GetTextHeight", bind([](ForcedText Text) { return pic().textHeight(Text); }));
  t.add("BMP_GetTextWidth", bind([](ForcedText Text) { return pic().textWidth(Text); }));

  t.add("BMP_MoveTo", bind([](int X, int Y) { pic().moveTo(X, Y); }));
  t.add("BMP_LineTo", bind([](int X, int Y) { pic().lineTo(X, Y); }));
  t.add("BMP_FillRect",
        bind([](int X1, int Y1, int X2, int Y2) { pic().fillRect(X1, Y1, X2, Y2); }));
  t.add("BMP_Ellipse", bind([](int X1, int Y1, int X2, int Y2) { pic().ellipse(X1, Y1, X2, Y2); }));
  t.add("BMP_Rectangle",
        bind([](int X1, int Y1, int X2, int Y2) { pic().rectangle(X1, Y1, X2, Y2); }));

  // An empty separator text means TAB, blank and ";".
  t.add("BMP_ListToGraphic",
        bind([](ForcedText UnChars, lib::ListId ListData, lib::ListId ListOptions,
                bool YesLineBetweenPoint, int X1, int Y1, int X2, int Y2) {
          lib::Canvas& c = pic();
          // The rectangle is derived from the control's size, not the picture's size.
          const PlotArea a = plotArea(X1, Y1, X2, Y2, c.controlWidth(), c.controlHeight());
          // The separator text is turned into a character set; an empty UnChars is replaced by
          // tab, blank and ";".
          return lib::BMP_ListToGraphic(
              lib::Convert_String_to_CharSet(UnChars.empty() ? std::string_view("\t ;")
                                                             : std::string_view(UnChars)),
              lib::listOf(ListData), lib::listOf(ListOptions), c, YesLineBetweenPoint, a.x1, a.y1,
              a.x2, a.y2);
        }));
}

}  // namespace kv::app
