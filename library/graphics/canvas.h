// The one persistent picture that scripts draw on, with the drawing state of the image control
// that shows it: brush, pen, font and pen position, and the control's own size (the picture
// and the control may differ in size). Drawing follows the platform's canvas rules, without
// antialiasing: a line leaves out its end pixel, filled and outlined shapes leave out their
// right and bottom edge, shapes are outlined with the pen and filled with the brush, and text
// is written on an opaque ground of the brush colour.
//
// The process-wide canvas follows the clipboard's pattern: the graphics window installs its
// own; without one a headless canvas serves, made on first use (with an offscreen Qt GUI
// application when the process has none), so scripts draw and read pixels anywhere.
//
//   lib::Canvas& c = lib::canvas();
//   c.setPenColor(lib::StringToColor("clRed"));
//   c.moveTo(0, 0);
//   c.lineTo(10, 0);            // pixels 0..9 of row 0
//   lib::ColorToString(c.pixel(9, 0)) == "clRed"
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/graphics/colors.h"

class QFont;
class QPainter;

namespace kv::lib {

class Canvas {
 public:
  // Pictures are at most this many pixels a side and this many bytes in all.
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxBytes = std::int64_t{256} << 20;
  // The platform's value of a pixel outside the picture.
  static constexpr TColor kInvalidPixel = -1;

  // A white picture of that size, and a control of the same size.
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // The picture.
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  const QImage& image() const {
    endPainting();
    return image_;
  }
  // Whether a picture of that size may be made.
  static bool acceptableSize(int width, int height);
  // Resizes the picture, keeping its pixels at the top left; new pixels are white. False,
  // changing nothing, when the size is not acceptable.
  bool setPictureSize(int width, int height);
  // Puts a loaded or pasted picture in place and sizes the control to it. False, changing
  // nothing, for a null picture or one that is too large.
  bool setPicture(const QImage& picture);

  // The image control.
  int controlWidth() const { return controlWidth_; }
  int controlHeight() const { return controlHeight_; }
  void setControlSize(int width, int height);

  // Drawing state; colours as TColor (system colours draw as the application palette's,
  // clNone draws nothing).
  TColor brushColor() const { return brushColor_; }
  void setBrushColor(TColor color) { brushColor_ = color; }
  TColor penColor() const { return penColor_; }
  void setPenColor(TColor color) { penColor_ = color; }
  int penWidth() const { return penWidth_; }
  void setPenWidth(int width) { penWidth_ = width; }
  TColor fontColor() const { return fontColor_; }
  void setFontColor(TColor color) { fontColor_ = color; }
  int fontSize() const { return fontSize_; }  // points, at 96 dots per inch
  void setFontSize(int points) { fontSize_ = points; }
  QPoint penPos() const { return penPos_; }

  // kInvalidPixel outside the picture.
  TColor pixel(int x, int y) const;
  // Outside the picture nothing is drawn.
  void setPixel(int x, int y, TColor color);

  void moveTo(int x, int y) { penPos_ = QPoint(x, y); }
  // A line from the pen position to (x, y) without its end pixel; the pen moves there.
  void lineTo(int x, int y);
  // The rectangle x1..x2-1, y1..y2-1 with the brush, no outline (nothing when empty).
  void fillRect(int x1, int y1, int x2, int y2);
  // The rectangle and the inscribed ellipse, outlined with the pen and filled with the brush;
  // the corners are put in order first (in 64 bits: a plot's circle may reach past the integer
  // range).
  void rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void ellipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  // Copies the opaque pixels of an ARGB32 picture to (x, y), clipped (a shape drawn once and
  // stamped many times).
  void stamp(const QImage& picture, int x, int y);
  // Text (CP1251) with its top-left corner at (x, y) on a ground of the brush colour; the pen
  // moves to (x + the text's width, y).
  void textOut(int x, int y, std::string_view text);
  int textWidth(std::string_view text) const;
  int textHeight(std::string_view text) const;

  // Called after every change of the picture (the window repaints).
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  // Shapes share one painter on the picture until a pixel is read or written directly.
  QPainter& painter();
  void endPainting() const;
  void beginPaint(QPainter& painter, bool outline, bool fill) const;
  QFont font() const;
  void notify() const {
    if (changed_) changed_();
  }

  QImage image_;
  int controlWidth_;
  int controlHeight_;
  TColor brushColor_ = clWhite;
  TColor penColor_ = clBlack;
  int penWidth_ = 1;
  TColor fontColor_;
  int fontSize_ = 8;
  QPoint penPos_;
  std::function<void()> changed_;
  mutable std::unique_ptr<QPainter> painter_;
};

// The installed canvas, else the headless one (made on first use).
Canvas& canvas();
// Installs a canvas the caller keeps alive; nullptr goes back to the headless one.
void setCanvas(Canvas* canvas);

// The colour a TColor draws with: system colours from the application palette, the low
// 24 bits otherwise; nullopt for clNone (nothing is drawn).
std::optional<QColor> drawColorOf(TColor color);
// The TColor of a drawn RGB value.
TColor colorOfRgb(QRgb rgb);

// Makes an offscreen Qt GUI application when the process has none.
void ensureGuiApplication();

}  // namespace kv::lib
