// The texts a script hands to the graphics window: a colour text, a text to measure and write,
// and the plot's data and option lines, cut from one input at its first three NUL bytes. The
// first four bytes before them are the text's place, the font size and the shapes' pen width
// and far corner. A colour reads back as itself through its text; a text's width and height
// never go negative and the pen ends at the text's end, saturated; shapes and lines of any
// place and width are clipped; only the library's own error may come out of a colour or the
// plot.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "library/base/lib_error.h"
#include "library/graphics/canvas.h"
#include "library/graphics/colors.h"
#include "library/graphics/plot.h"
#include "library/strings/str_basics.h"
#include "platform/line_list.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A place far off the picture as often as on it.
int placeOf(std::uint8_t code) {
  static constexpr int kPlaces[] = {
      0,       3, -7, 100, std::numeric_limits<int>::max() - 5, std::numeric_limits<int>::min() + 5,
      -100000, 20};
  return kPlaces[code % std::size(kPlaces)] + code / std::size(kPlaces);
}

// A font size or pen width: small, near the toolkit's limits, or up to the integer range.
int sizeOf(std::uint8_t code) {
  static constexpr int kSizes[] = {
      1, 2, 5, 1000, 12000, 14000, 20000, 32767, 32768, 65536, std::numeric_limits<int>::max()};
  return kSizes[code % std::size(kSizes)] + code / std::size(kSizes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int x = placeOf(data[0]);
  const int y = placeOf(data[1]);
  // Mostly the small fonts scripts use; now and then a large one, which passes the toolkit's
  // range with short texts, or one of the sizes at and past what the toolkit lays out.
  const int fontSize = (data[3] & 0x40) != 0   ? sizeOf(data[2])
                       : (data[3] & 0x80) != 0 ? 1 + data[2] * 4
                                               : 1 + data[2] % 32;
  const auto parts = kv::fuzz::CutAtNuls<4>(kv::fuzz::AsText(data + 4, size - 4));

  kv::lib::ensureGuiApplication();
  kv::lib::Canvas canvas(48, 32);
  try {
    const kv::lib::TColor color = kv::lib::StringToColor(parts[0]);
    check(kv::lib::StringToColor(kv::lib::ColorToString(color)) == color);
    canvas.setBrushColor(color);
  } catch (const kv::lib::LibraryError&) {
  }

  canvas.setFontSize(fontSize);
  const std::string text(parts[1]);
  const int width = canvas.textWidth(text);
  check(width >= 0);
  check(canvas.textHeight(text) >= 0);
  canvas.textOut(x, y, text);
  const std::int64_t end = std::int64_t{x} + width;
  check(canvas.penPos().x() ==
        static_cast<int>(std::clamp<std::int64_t>(end, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max())));
  check(canvas.penPos().y() == y);

  // The shapes between the text's place and a second place, with a pen of any width.
  canvas.setPenWidth(sizeOf(data[3]));
  const int x2 = placeOf(data[2]);
  const int y2 = placeOf(static_cast<std::uint8_t>(data[3] ^ data[0]));
  canvas.lineTo(x2, y2);
  canvas.rectangle(x, y, x2, y2);
  canvas.ellipse(x, y, x2, y2);
  canvas.fillRect(x, y, x2, y2);

  kv::LineList lines;
  lines.setText(parts[2]);
  kv::LineList options;
  options.setText(parts[3]);
  try {
    (void)kv::lib::BMP_ListToGraphic(kv::lib::Convert_String_to_CharSet(" \t;"), &lines, &options,
                                     canvas, (data[0] & 1) != 0, 0, 0, 47, 31);
  } catch (const kv::lib::LibraryError&) {
  }
  return 0;
}
