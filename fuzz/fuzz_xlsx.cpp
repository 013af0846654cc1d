// The workbook reader on any bytes. An input whose first byte is even is taken as a whole
// zip; otherwise its rest is split at NUL bytes into the parts of a workbook (rels, workbook,
// sheet, shared strings, styles, drawing...), stored uncompressed in a zip built here, so
// that the XML readers see the mutations. Every outcome is a workbook or an error; a failed
// read leaves the target workbook as it was.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheets/files.h"
#include "platform/sheets/workbook.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kParts[] = {
    "_rels/.rels",
    "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels",
    "xl/worksheets/sheet1.xml",
    "xl/sharedStrings.xml",
    "xl/styles.xml",
    "xl/worksheets/_rels/sheet1.xml.rels",
    "xl/drawings/drawing1.xml",
    "xl/drawings/_rels/drawing1.xml.rels",
    "xl/media/image1.png",
};

std::string zipOf(std::string_view rest) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < std::size(kParts)) {
    std::size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) break;
    parts.push_back(rest.substr(0, nul));
    rest.remove_prefix(nul + 1);
  }
  parts.push_back(rest);
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  std::string out;
  if (!src) return out;
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!z) {
    zip_source_free(src);
    return out;
  }
  zip_source_keep(src);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    zip_source_t* part = zip_source_buffer(z, parts[i].data(), parts[i].size(), 0);
    zip_int64_t index = zip_file_add(z, kParts[i], part, 0);
    if (index < 0) {
      zip_source_free(part);
      continue;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    char buf[4096];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0)
      out.append(buf, static_cast<std::size_t>(n));
    zip_source_close(src);
  } else {
    zip_discard(z);
  }
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::sheets;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string bytes = (data[0] & 1) ? zipOf(input.substr(1)) : std::string(input.substr(1));

  ReadLimits limits;
  limits.maxPartBytes = 8u << 20;
  limits.maxCells = 200000;
  limits.maxTextBytes = 16u << 20;
  Workbook book;
  book.addSheet("kept");
  Status s = readXlsx(bytes, book, limits);
  if (!s) {
    check(!s.message().empty());
    check(book.sheetCount() == 1 && book.sheet(0).name() == "kept");
    return 0;
  }
  check(book.sheetCount() >= 1);
  for (int i = 0; i < book.sheetCount(); ++i) {
    const Sheet& sheet = book.sheet(i);
    const Range used = sheet.usedRange();
    std::size_t cells = 0;
    sheet.forEachCell([&](int row, int col, const Cell& cell) {
      ++cells;
      check(validCell(row, col));
      check(row >= used.firstRow && row <= used.lastRow && col >= used.firstCol &&
            col <= used.lastCol);
      check(cell.style < book.formatCount());
    });
    check(cells == sheet.cellCount());
    for (const Picture& p : sheet.pictures()) check(validCell(p.row, p.col) && p.info.width > 0);
  }
  return 0;
}
