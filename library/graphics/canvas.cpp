#include "library/graphics/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "platform/qt_text.h"

namespace kv::lib {
namespace {

// 96 dots per inch, so that point sizes give the same pixels on every machine.
constexpr int kDotsPerMeter = 3780;
// The size of the headless picture.
constexpr int kHeadlessWidth = 300;
constexpr int kHeadlessHeight = 200;
// Qt strokes pens up to this width; wider ones draw as this one.
constexpr int kWidestPen = 32767;
// Qt's font metrics wrap past about 14,000 points; larger fonts draw as this size, whose
// letters are already taller than the largest picture.
constexpr int kLargestFontPoints = 12000;
// The platform's default font, by its stand-in.
constexpr const char* kFontFamily = "DejaVu Sans";

QImage whiteImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  image.fill(Qt::white);
  return image;
}

// ORDER: the system colours by index (clScrollBar .. clInfoBk) and the palette role each
// draws as.
constexpr std::array<QPalette::ColorRole, kSystemColorCount> kSystemRoles{{
    QPalette::Button,           // clScrollBar
    QPalette::Window,           // clBackground
    QPalette::Highlight,        // clActiveCaption
    QPalette::Mid,              // clInactiveCaption
    QPalette::Window,           // clMenu
    QPalette::Base,             // clWindow
    QPalette::Shadow,           // clWindowFrame
    QPalette::WindowText,       // clMenuText
    QPalette::Text,             // clWindowText
    QPalette::HighlightedText,  // clCaptionText
    QPalette::Window,           // clActiveBorder
    QPalette::Window,           // clInactiveBorder
    QPalette::Dark,             // clAppWorkSpace
    QPalette::Highlight,        // clHighlight
    QPalette::HighlightedText,  // clHighlightText
    QPalette::Button,           // clBtnFace
    QPalette::Dark,             // clBtnShadow
    QPalette::PlaceholderText,  // clGrayText
    QPalette::ButtonText,       // clBtnText
    QPalette::Text,             // clInactiveCaptionText
    QPalette::Light,            // clBtnHighlight
    QPalette::Shadow,           // cl3DDkShadow
    QPalette::Midlight,         // cl3DLight
    QPalette::ToolTipText,      // clInfoText
    QPalette::ToolTipBase,      // clInfoBk
}};

Canvas*& installed() {
  static Canvas* current = nullptr;
  return current;
}

// Qt adds a text's advances in 32-bit fixed point (26.6), which wraps past 2^25 pixels: a long
// text is measured in pieces short enough for that at the font's widest character, and the
// pieces are summed in 64 bits.
constexpr std::int64_t kSafePieceWidth = std::int64_t{1} << 24;
constexpr qsizetype kLongestPiece = 4096;

qsizetype pieceLength(const QFontMetrics& metrics) {
  const std::int64_t widest = std::max(1, metrics.maxWidth());
  return static_cast<qsizetype>(
      std::clamp<std::int64_t>(kSafePieceWidth / widest, 1, kLongestPiece));
}

std::int64_t advanceOf(const QFontMetrics& metrics, const QString& text) {
  const qsizetype piece = pieceLength(metrics);
  if (text.size() <= piece) return metrics.horizontalAdvance(text);
  std::int64_t sum = 0;
  // CP1251 text has no surrogate pairs, so a piece never splits a character.
  for (qsizetype at = 0; at < text.size(); at += piece)
    sum += metrics.horizontalAdvance(text.mid(at, piece));
  return sum;
}

// How many characters from the start reach at least span pixels (the whole text when it is
// shorter): what drawing needs to lay out.
qsizetype lengthReaching(const QFontMetrics& metrics, const QString& text, std::int64_t span) {
  const qsizetype piece = pieceLength(metrics);
  std::int64_t sum = 0;
  for (qsizetype at = 0; at < text.size(); at += piece) {
    sum += metrics.horizontalAdvance(text.mid(at, piece));
    if (sum >= span) return std::min(text.size(), at + piece);
  }
  return text.size();
}

// The whole pieces that end left of the picture: their length and width, so that drawing
// starts at the first piece that reaches it.
std::pair<qsizetype, std::int64_t> piecesLeftOf(const QFontMetrics& metrics, const QString& text,
                                                std::int64_t left) {
  const qsizetype piece = pieceLength(metrics);
  qsizetype from = 0;
  std::int64_t width = 0;
  while (from + piece < text.size()) {
    const std::int64_t next = metrics.horizontalAdvance(text.mid(from, piece));
    if (left + width + next > 0) break;
    width += next;
    from += piece;
  }
  return {from, width};
}

int saturated(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

void ensureGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 3;
  static char name[] = "kvoran";
  static char platformSwitch[] = "-platform";
  static char offscreen[] = "offscreen";
  static char* argv[] = {name, platformSwitch, offscreen, nullptr};
  static QGuiApplication application(argc, argv);
}

std::optional<QColor> drawColorOf(TColor color) {
  if (color == clNone) return std::nullopt;
  const int system = systemColorIndex(color);
  if (system >= 0) {
    ensureGuiApplication();
    return QGuiApplication::palette().color(QPalette::Active, kSystemRoles[system]);
  }
  const auto u = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                static_cast<int>((u >> 16) & 0xFF));
}

TColor colorOfRgb(QRgb rgb) {
  return static_cast<TColor>(static_cast<std::uint32_t>(qRed(rgb)) |
                             static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
                             static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

Canvas::Canvas(int width, int height)
    : image_(whiteImage(width, height)),
      controlWidth_(width),
      controlHeight_(height),
      fontColor_(kSystemColorBase + 8) {}  // clWindowText, the platform font's colour

Canvas::~Canvas() {
  endPainting();
}

QPainter& Canvas::painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
  }
  return *painter_;
}

void Canvas::endPainting() const {
  painter_.reset();
}

bool Canvas::acceptableSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         std::int64_t{width} * height * 4 <= kMaxBytes;
}

bool Canvas::setPictureSize(int width, int height) {
  if (!acceptableSize(width, height)) return false;
  if (width == image_.width() && height == image_.height()) return true;
  endPainting();
  QImage resized = whiteImage(width, height);
  {
    QPainter painter(&resized);
    painter.drawImage(0, 0, image_);
  }
  image_ = std::move(resized);
  notify();
  return true;
}

bool Canvas::setPicture(const QImage& picture) {
  if (picture.isNull() || !acceptableSize(picture.width(), picture.height())) return false;
  endPainting();
  image_ = picture.convertToFormat(QImage::Format_RGB32);
  image_.setDotsPerMeterX(kDotsPerMeter);
  image_.setDotsPerMeterY(kDotsPerMeter);
  controlWidth_ = image_.width();
  controlHeight_ = image_.height();
  notify();
  return true;
}

void Canvas::setControlSize(int width, int height) {
  controlWidth_ = width;
  controlHeight_ = height;
  notify();
}

TColor Canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return kInvalidPixel;
  endPainting();
  const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
  return colorOfRgb(line[x]);
}

void Canvas::setPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
  const std::optional<QColor> c = drawColorOf(color);
  if (!c) return;
  endPainting();
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = c->rgb();
  notify();
}

void Canvas::beginPaint(QPainter& painter, bool outline, bool fill) const {
  painter.setRenderHint(QPainter::Antialiasing, false);
  const std::optional<QColor> pen = outline ? drawColorOf(penColor_) : std::nullopt;
  if (pen) {
    QPen p(*pen);
    p.setWidth(std::clamp(penWidth_, 1, kWidestPen));
    p.setJoinStyle(Qt::MiterJoin);
    painter.setPen(p);
  } else {
    painter.setPen(Qt::NoPen);
  }
  const std::optional<QColor> brush = fill ? drawColorOf(brushColor_) : std::nullopt;
  painter.setBrush(brush ? QBrush(*brush) : QBrush(Qt::NoBrush));
}

namespace {

// A line's part that can reach the picture: the segment cut, in floating point, to a box this
// much larger than the picture on every side. Within the box
// the pixels stepped over stay few and their sums stay in range; the cut ends lie outside the
// picture by more than half the widest pen, so what falls on it is the line's own. Null when
// nothing of it comes near.
constexpr std::int64_t kLineMargin = std::int64_t{1} << 16;

struct Segment {
  std::int64_t x0, y0, x1, y1;
};

std::optional<Segment> lineNear(QPoint from, QPoint to, int width, int height) {
  const std::int64_t lowX = -kLineMargin, lowY = -kLineMargin;
  const std::int64_t highX = width + kLineMargin, highY = height + kLineMargin;
  auto inBox = [&](QPoint p) {
    return p.x() >= lowX && p.x() <= highX && p.y() >= lowY && p.y() <= highY;
  };
  if (inBox(from) && inBox(to)) return Segment{from.x(), from.y(), to.x(), to.y()};
  // Liang-Barsky: the parameters t0..t1 of the segment inside the box.
  const long double x0 = from.x(), y0 = from.y();
  const long double dx = static_cast<long double>(to.x()) - x0;
  const long double dy = static_cast<long double>(to.y()) - y0;
  long double t0 = 0, t1 = 1;
  const long double p[4] = {-dx, dx, -dy, dy};
  const long double q[4] = {x0 - lowX, highX - x0, y0 - lowY, highY - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const long double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return std::nullopt;
  }
  return Segment{std::llround(x0 + t0 * dx), std::llround(y0 + t0 * dy), std::llround(x0 + t1 * dx),
                 std::llround(y0 + t1 * dy)};
}

}  // namespace

void Canvas::lineTo(int x, int y) {
  const QPoint from = penPos_;
  penPos_ = QPoint(x, y);
  const std::optional<QColor> pen = drawColorOf(penColor_);
  if (!pen) return;
  const std::optional<Segment> near = lineNear(from, penPos_, image_.width(), image_.height());
  if (!near) return;
  if (penWidth_ <= 1) {
    // Bresenham from the start up to, not including, the end pixel.
    endPainting();
    const QRgb rgb = pen->rgb();
    std::int64_t x0 = near->x0, y0 = near->y0;
    const std::int64_t x1 = near->x1, y1 = near->y1;
    const std::int64_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const std::int64_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    std::int64_t err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      if (x0 >= 0 && y0 >= 0 && x0 < image_.width() && y0 < image_.height())
        reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y0)))[x0] = rgb;
      const std::int64_t e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  } else {
    QPainter& p = painter();
    beginPaint(p, true, false);
    QPen pen = p.pen();
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QLineF(static_cast<qreal>(near->x0), static_cast<qreal>(near->y0),
                      static_cast<qreal>(near->x1), static_cast<qreal>(near->y1)));
  }
  notify();
}

void Canvas::fillRect(int x1, int y1, int x2, int y2) {
  if (x2 <= x1 || y2 <= y1) return;
  const std::optional<QColor> brush = drawColorOf(brushColor_);
  if (!brush) return;
  // Clipped to the picture first: Qt's rectangles would overflow their own width.
  const int left = std::max(x1, 0), top = std::max(y1, 0);
  const int right = std::min(x2, image_.width()), bottom = std::min(y2, image_.height());
  if (left < right && top < bottom)
    painter().fillRect(QRect(left, top, right - left, bottom - top), *brush);
  notify();
}

namespace {
// The box of a shape, null when it is empty. In floating point: the corners may lie anywhere
// in the integer range, where Qt's integer rectangles overflow.
std::optional<QRectF> shapeRect(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                std::int64_t y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return std::nullopt;
  // Qt outlines x..x+w with a one-pixel pen: x1..x2-1 leaves out the right edge.
  return QRectF(static_cast<qreal>(x1), static_cast<qreal>(y1), static_cast<qreal>(x2 - x1 - 1),
                static_cast<qreal>(y2 - y1 - 1));
}
}  // namespace

void Canvas::rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const std::optional<QRectF> r = shapeRect(x1, y1, x2, y2);
  if (!r) return;
  QPainter& p = painter();
  beginPaint(p, true, true);
  p.drawRect(*r);
  notify();
}

void Canvas::ellipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const std::optional<QRectF> r = shapeRect(x1, y1, x2, y2);
  if (!r) return;
  QPainter& p = painter();
  beginPaint(p, true, true);
  // Through the pixel centres, so that the outline keeps to x1..x2-1 and y1..y2-1.
  p.drawEllipse(r->translated(0.5, 0.5));
  notify();
}

void Canvas::stamp(const QImage& picture, int x, int y) {
  endPainting();
  for (int sy = 0; sy < picture.height(); ++sy) {
    const int ty = y + sy;
    if (ty < 0 || ty >= image_.height()) continue;
    const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(sy));
    auto* to = reinterpret_cast<QRgb*>(image_.scanLine(ty));
    for (int sx = 0; sx < picture.width(); ++sx) {
      const int tx = x + sx;
      if (tx >= 0 && tx < image_.width() && qAlpha(from[sx]) != 0) to[tx] = from[sx] | 0xFF000000u;
    }
  }
  notify();
}

QFont Canvas::font() const {
  ensureGuiApplication();
  QFont f(kFontFamily);
  f.setPointSize(std::clamp(fontSize_, 1, kLargestFontPoints));
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

int Canvas::textWidth(std::string_view text) const {
  return saturated(advanceOf(QFontMetrics(font(), &image_), toQt(text)));
}

int Canvas::textHeight(std::string_view text) const {
  (void)text;  // the platform measures the font's height whatever the text
  return QFontMetrics(font(), &image_).height();
}

void Canvas::textOut(int x, int y, std::string_view text) {
  const QFont f = font();
  const QFontMetrics metrics(f, &image_);
  const QString s = toQt(text);
  const std::int64_t width = advanceOf(metrics, s);
  // The text's box in 64 bits; only what falls on the picture is drawn (the rest is clipped).
  const std::int64_t left = x, top = y, right = left + width, bottom = top + metrics.height();
  if (right > 0 && left < image_.width() && bottom > 0 && top < image_.height()) {
    QPainter& p = painter();
    p.setFont(f);
    if (const std::optional<QColor> ground = drawColorOf(brushColor_)) {
      const QRect box(QPoint(saturated(std::max<std::int64_t>(left, 0)), saturated(top)),
                      QPoint(saturated(std::min<std::int64_t>(right, image_.width()) - 1),
                             saturated(bottom - 1)));
      p.fillRect(box, *ground);
    }
    if (const std::optional<QColor> ink = drawColorOf(fontColor_)) {
      p.setPen(*ink);
      // Only the characters that can reach the picture are laid out, so no glyph position
      // passes the range of Qt's fixed point.
      const auto [from, skipped] = piecesLeftOf(metrics, s, left);
      const QString rest = from > 0 ? s.mid(from) : s;
      const qsizetype shown = lengthReaching(metrics, rest, image_.width() - (left + skipped));
      p.drawText(QPoint(saturated(left + skipped), y + metrics.ascent()),
                 shown < rest.size() ? rest.left(shown) : rest);
    }
  }
  penPos_ = QPoint(saturated(right), y);
  notify();
}

Canvas& canvas() {
  if (Canvas* c = installed()) return *c;
  static std::unique_ptr<Canvas> headless;
  if (!headless) {
    ensureGuiApplication();
    headless = std::make_unique<Canvas>(kHeadlessWidth, kHeadlessHeight);
  }
  return *headless;
}

void setCanvas(Canvas* c) {
  installed() = c;
}

}  // namespace kv::lib
