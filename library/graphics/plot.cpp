#include "library/graphics/plot.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "library/base/message_pump.h"
#include "library/strings/lists.h"
#include "library/strings/str_convert.h"

namespace kv::lib {
namespace {

// The module's brush colour, kept between calls for the whole run.
TColor rememberedBrush = clWhite;

struct Point {
  long double x, y;
};

// A pixel coordinate from a long double that may be huge or not finite.
int toPixel(long double v) {
  if (std::isnan(v)) return 0;
  constexpr long double kLow = std::numeric_limits<int>::min() / 2;
  constexpr long double kHigh = std::numeric_limits<int>::max() / 2;
  if (v < kLow) return static_cast<int>(kLow);
  if (v > kHigh) return static_cast<int>(kHigh);
  return static_cast<int>(std::trunc(v));
}

std::string option(const LineList* options, std::string_view name) {
  if (!options) return {};
  const int i = options->indexOfName(name);
  return i < 0 ? std::string() : std::string(LineList::valueOf((*options)[i]));
}

std::string optionOr(const LineList* options, std::string_view name, std::string_view fallback) {
  if (!options || options->indexOfName(name) < 0) return std::string(fallback);
  return option(options, name);
}

// Circles whose stamp would be wider than this are drawn afresh at every point: a large
// radius or pen would make a stamp larger than any picture, or none at all.
constexpr std::int64_t kLargestStamp = 1024;

// The point circle drawn once, as Canvas::ellipse draws it, with the pixels it leaves alone
// transparent: the plot stamps it at every point. The picture's origin lies at (-margin,
// -margin) of the circle's box.
QImage pointStamp(int radius, TColor pen, int penWidth, TColor brush, int margin) {
  const int side = 2 * radius + 2 * margin + 1;
  Canvas probe(side, side);
  // A ground colour that neither the pen nor the brush draws with.
  const QRgb penRgb = drawColorOf(pen).value_or(QColor()).rgb();
  const QRgb brushRgb = drawColorOf(brush).value_or(QColor()).rgb();
  TColor ground = 0x010203;
  while (colorOfRgb(penRgb) == ground || colorOfRgb(brushRgb) == ground) ground += 0x010101;
  probe.setBrushColor(ground);
  probe.fillRect(0, 0, side, side);
  probe.setPenColor(pen);
  probe.setPenWidth(penWidth);
  probe.setBrushColor(brush);
  probe.ellipse(margin, margin, margin + 2 * radius, margin + 2 * radius);
  QImage stamp = probe.image().convertToFormat(QImage::Format_ARGB32);
  const QRgb groundRgb = drawColorOf(ground)->rgb();
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(stamp.scanLine(y));
    for (int x = 0; x < side; ++x)
      if ((line[x] | 0xFF000000u) == (groundRgb | 0xFF000000u)) line[x] = 0;
  }
  return stamp;
}

}  // namespace

TColor plotBrushColor() {
  return rememberedBrush;
}

int BMP_ListToGraphic(const TSetOfChars& UnChars, const LineList* ListData,
                      const LineList* ListOptions, Canvas& canvas, bool YesLineBetweenPoint, int X1,
                      int Y1, int X2, int Y2) {
  if (!ListData || ListData->empty()) return 0;
  // Options and data are read once: the pumps below may run events that change the lists.
  const int pumpSetting = kvStrToInt(optionOr(ListOptions, "Yes_ProcessMessages", "1"), 1);
  const bool pump = pumpSetting != 0;
  const bool hasFill = ListOptions && ListOptions->indexOfName("BrushColor") >= 0;
  const TColor fill = hasFill ? StringToColor(option(ListOptions, "BrushColor")) : clWhite;
  const TColor pointPen = StringToColor(optionOr(ListOptions, "Point_PenColor", "clBlack"));
  const int pointPenWidth =
      std::max(1, kvStrToInt(optionOr(ListOptions, "Point_PenWidth", "1"), 1));
  const TColor pointBrush = StringToColor(optionOr(ListOptions, "Point_BrushColor", "clWhite"));
  const int radius = std::max(1, kvStrToInt(optionOr(ListOptions, "Point_Radius", "1"), 1));
  const TColor linePen = StringToColor(optionOr(ListOptions, "Line_PenColor", "clBlack"));
  const int linePenWidth = std::max(1, kvStrToInt(optionOr(ListOptions, "Line_PenWidth", "1"), 1));

  if (hasFill) {
    rememberedBrush = fill;
    canvas.setBrushColor(fill);
    canvas.fillRect(X1, Y1, X2, Y2);
  }
  canvas.setBrushColor(rememberedBrush);

  // The data lines are read in one go, before any pump can let an event change the list.
  std::vector<Point> points;
  const int lineCount = ListData->count();
  for (const std::string& line : ListData->lines()) {
    const std::string trimmed = AllTrim(line);
    if (trimmed.empty() || trimmed.front() == '*') continue;
    points.push_back({kvStrToExtended(Get_WordFromString(UnChars, line, 1), 0),
                      kvStrToExtended(Get_WordFromString(UnChars, line, 2), 0)});
  }
  if (pump)
    for (int i = 0; i < lineCount; ++i) pumpMessages();
  if (points.empty()) return 0;

  long double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
  for (const Point& p : points) {
    if (pump) pumpMessages();
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const std::int64_t spanX = std::int64_t{X2} - X1, spanY = std::int64_t{Y2} - Y1;
  const long double dx = spanX == 0 ? 10 : static_cast<long double>(spanX);
  const long double dy = spanY == 0 ? 10 : static_cast<long double>(spanY);
  long double kx = (maxX - minX) / dx, ky = (maxY - minY) / dy;
  if (!(std::fabs(kx) > 0.00000001L)) kx = 1;
  if (!(std::fabs(ky) > 0.00000001L)) ky = 1;

  const std::int64_t margin = std::int64_t{pointPenWidth} + 1;
  const bool stamped = 2 * (std::int64_t{radius} + margin) + 1 <= kLargestStamp;
  const QImage circle =
      stamped ? pointStamp(radius, pointPen, pointPenWidth, pointBrush, static_cast<int>(margin))
              : QImage();
  int count = 0;
  int prevX = 0, prevY = 0;
  for (const Point& p : points) {
    if (pump) pumpMessages();
    const int px = toPixel(toPixel((p.x - minX) / kx) + static_cast<long double>(X1));
    const int py = toPixel(toPixel((p.y - minY) / ky) + static_cast<long double>(Y1));
    canvas.setBrushColor(pointBrush);
    if (YesLineBetweenPoint && count > 0) {
      canvas.setPenColor(linePen);
      canvas.setPenWidth(linePenWidth);
      canvas.moveTo(prevX, prevY);
      canvas.lineTo(px, py);
    }
    canvas.setPenColor(pointPen);
    canvas.setPenWidth(pointPenWidth);
    if (stamped) {
      canvas.stamp(circle, static_cast<int>(px - radius - margin),
                   static_cast<int>(py - radius - margin));
    } else {
      canvas.ellipse(std::int64_t{px} - radius, std::int64_t{py} - radius,
                     std::int64_t{px} + radius, std::int64_t{py} + radius);
    }
    canvas.moveTo(px, py);
    prevX = px;
    prevY = py;
    ++count;
  }
  canvas.setBrushColor(rememberedBrush);
  return count;
}

}  // namespace kv::lib
