// Picture types and sizes from their headers: PNG, JPEG, GIF and BMP, as the XLSX writer
// embeds them.
#include <cstdint>
#include <string>

#include "platform/sheets/workbook.h"

namespace kv::sheets {

namespace {

// Big-endian reads. Callers check the length first, so i + 1 (or i + 3 for be32) lies inside s.
std::uint32_t be16(std::string_view s, std::size_t i) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << 8) |
         static_cast<unsigned char>(s[i + 1]);
}
std::uint32_t be32(std::string_view s, std::size_t i) {
  return (be16(s, i) << 16) | be16(s, i + 2);
}
// Little-endian reads for the GIF and BMP headers: the bytes 0x10 0x02 read as 0x0210 = 528.
std::uint32_t le16(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 1])) << 8);
}
std::uint32_t le32(std::string_view s, std::size_t i) {
  return le16(s, i) | (le16(s, i + 2) << 16);
}

// Sides of zero or beyond 65535 pixels are refused by sized.
constexpr std::uint32_t kMaxSide = 65535;

// Fills info only when both sides are usable, so a refused picture leaves it unchanged.
Status sized(PictureInfo& info, PictureType type, std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
    return Status::fail(Fault::Picture, "the picture has no usable size");
  info.type = type;
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  return {};
}

Status png(std::string_view s, PictureInfo& info) {
  // Signature, then the IHDR chunk first.
  if (s.size() < 33 || s.substr(12, 4) != "IHDR")
    return Status::fail(Fault::Picture, "a damaged PNG picture");
  // Width and height are the first two 32-bit fields of IHDR, at bytes 16 and 20, after the 8-byte
  // signature, the chunk length and the chunk type.
  return sized(info, PictureType::Png, be32(s, 16), be32(s, 20));
}

Status jpeg(std::string_view s, PictureInfo& info) {
  // Starts after the FF D8 start-of-image marker and walks the segments by their lengths until a
  // frame header gives the size.
  std::size_t i = 2;
  while (i + 4 <= s.size()) {
    if (static_cast<unsigned char>(s[i]) != 0xFF)
      return Status::fail(Fault::Picture, "a damaged JPEG picture");
    auto marker = static_cast<unsigned char>(s[i + 1]);
    // FF bytes may pad before a marker; they are skipped one at a time.
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // Markers without a length (start of image, TEM and the restarts RST0 to RST7) take two bytes.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // end, or scan data before any frame
    std::uint32_t len = be16(s, i + 2);
    if (len < 2) break;
    // Frame headers are C0 to CF except C4, C8 and CC. After the marker, length and precision come
    // the height at i + 5 and the width at i + 7.
    bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > s.size() || len < 7) break;
      return sized(info, PictureType::Jpeg, be16(s, i + 7), be16(s, i + 5));
    }
    // Skips the marker and its segment: a length of 16 moves i by 18.
    i += 2 + len;
  }
  return Status::fail(Fault::Picture, "a damaged JPEG picture");
}

Status gif(std::string_view s, PictureInfo& info) {
  if (s.size() < 13) return Status::fail(Fault::Picture, "a damaged GIF picture");
  return sized(info, PictureType::Gif, le16(s, 6), le16(s, 8));
}

Status bmp(std::string_view s, PictureInfo& info) {
  if (s.size() < 26) return Status::fail(Fault::Picture, "a damaged BMP picture");
  std::uint32_t header = le32(s, 14);
  // A 12-byte header holds 16-bit sides at bytes 18 and 20; headers of 40 bytes or more hold
  // signed 32-bit ones.
  if (header == 12) return sized(info, PictureType::Bmp, le16(s, 18), le16(s, 20));
  if (header < 40 || s.size() < 14 + 40)
    return Status::fail(Fault::Picture, "a damaged BMP picture");
  auto w = static_cast<std::int32_t>(le32(s, 18));
  auto h = static_cast<std::int32_t>(le32(s, 22));
  // A negative height marks a top-down bitmap; its size is the absolute value.
  std::int64_t ah = h < 0 ? -static_cast<std::int64_t>(h) : h;
  if (w <= 0) return Status::fail(Fault::Picture, "a damaged BMP picture");
  return sized(info, PictureType::Bmp, static_cast<std::uint64_t>(w),
               static_cast<std::uint64_t>(ah));
}

}  // namespace

Status identifyPicture(std::string_view s, PictureInfo& info) {
  // The format is chosen by the signature at the start; each reader then checks its own lengths.
  if (s.size() >= 8 && s.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
    return png(s, info);
  if (s.size() >= 3 && s.substr(0, 3) == "\xFF\xD8\xFF") return jpeg(s, info);
  if (s.size() >= 6 && (s.substr(0, 6) == "GIF87a" || s.substr(0, 6) == "GIF89a"))
    return gif(s, info);
  if (s.size() >= 2 && s.substr(0, 2) == "BM") return bmp(s, info);
  return Status::fail(Fault::Picture, "not a PNG, JPEG, GIF or BMP picture");
}

}  // namespace kv::sheets
