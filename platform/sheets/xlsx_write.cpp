// XLSX out through libxlsxwriter.
#include <xlsxwriter.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/sheets/files.h"
#include "platform/sheets/text_utf8.h"
#include "platform/sheets/xlsx_styles.h"

namespace kv::sheets {

namespace {

// Number formats given to date values whose style shows no date: the first for whole day serials,
// the second when a time of day is present.
constexpr std::string_view kDateFormat = "dd.mm.yyyy";
constexpr std::string_view kDateTimeFormat = "dd.mm.yyyy hh:mm:ss";
// Limit on a cell text, counted in the units utf8Units reports; longer texts fail with
// Fault::Limits instead of being cut.
constexpr std::size_t kMaxCellText = 32767;

// Bytes that are not UTF-8 become U+FFFD, so the file stays well-formed.
std::string cleanText(std::string_view s) {
  // Valid input is returned as a single copy without a byte-by-byte scan.
  if (validUtf8(s)) return std::string(s);
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    auto b = static_cast<unsigned char>(s[i]);
    // A lead byte from 0xC2 to 0xF4 sets how many bytes the sequence should span; any other byte
    // is tried alone.
    if (b >= 0xC2 && b <= 0xF4) len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (i + len <= s.size() && validUtf8(s.substr(i, len))) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // A failed slice costs only its first byte, so the following bytes are examined again. For
      // "a\xC3b", the a is kept, 0xC3 is replaced and the b is kept.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// A text that looks like the file format's escape _xHHHH_ gets its underscore escaped, so
// readers take it literally.
std::string cellText(std::string_view s) {
  std::string clean = cleanText(s);
  // Text without "_x" needs no escaping and skips the scan.
  if (clean.find("_x") == std::string::npos) return clean;
  std::string out;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    // An underscore, x, four hex digits and an underscore get "_x005F" put in front, so "_x0041_"
    // is written as "_x005F_x0041_". The test i + 6 < size keeps the closing underscore inside the
    // string.
    if (clean[i] == '_' && i + 6 < clean.size() && clean[i + 1] == 'x' && clean[i + 6] == '_' &&
        std::isxdigit(static_cast<unsigned char>(clean[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(clean[i + 3])) &&
        std::isxdigit(static_cast<unsigned char>(clean[i + 4])) &&
        std::isxdigit(static_cast<unsigned char>(clean[i + 5])))
      out += "_x005F";
    out += clean[i];
  }
  return out;
}

std::string cellName(int row, int col) {
  std::string letters;
  // Bijective base 26 built from the right. For col 28, (27 % 26) gives 'B', then c = 1 gives 'A',
  // so cellName(3, 28) is "AB3"; a col of 0 or less yields only the row.
  for (int c = col; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

uint8_t hAlign(HAlign a) {
  switch (a) {
    case HAlign::General:
      return LXW_ALIGN_NONE;
    case HAlign::Left:
      return LXW_ALIGN_LEFT;
    case HAlign::Center:
      return LXW_ALIGN_CENTER;
    case HAlign::Right:
      return LXW_ALIGN_RIGHT;
    case HAlign::Fill:
      return LXW_ALIGN_FILL;
    case HAlign::Justify:
      return LXW_ALIGN_JUSTIFY;
    case HAlign::CenterAcross:
      return LXW_ALIGN_CENTER_ACROSS;
    case HAlign::Distributed:
      return LXW_ALIGN_DISTRIBUTED;
  }
  return LXW_ALIGN_NONE;
}

uint8_t vAlign(VAlign a) {
  switch (a) {
    case VAlign::Bottom:
      return LXW_ALIGN_VERTICAL_BOTTOM;
    case VAlign::Top:
      return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::Center:
      return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::Justify:
      return LXW_ALIGN_VERTICAL_JUSTIFY;
    case VAlign::Distributed:
      return LXW_ALIGN_VERTICAL_DISTRIBUTED;
  }
  // Values outside the enum fall back to bottom alignment, the same as the default.
  return LXW_ALIGN_VERTICAL_BOTTOM;
}

// Builds libxlsxwriter formats from the workbook's styles on demand and caches them, so each pair
// of style and date variant is added to the file once. The formats are created in wb_; book_ and
// wb_ must outlive the Writer.
class Writer {
 public:
  Writer(const Workbook& book, lxw_workbook* wb) : book_(book), wb_(wb) {}

  // The file format for a cell: its style, with a date format added for a date shown in a
  // cell that has none. Null for the default.
  lxw_format* format(std::uint32_t style, const Value& v) {
    int variant = 0;
    // Variant 1 adds a date-only format for a whole serial and variant 2 a date-time format: 45000
    // takes 1, 45000.5 takes 2. Styles that already show a date keep variant 0.
    if (v.kind == Value::Kind::Date && !isDateFormat(book_.formatAt(style).numberFormat))
      variant = std::floor(v.number) == v.number ? 1 : 2;
    // Style 0 with no variant gets the library's default format.
    if (style == 0 && variant == 0) return nullptr;
    // try_emplace inserts a null placeholder first, so make runs only for a new key.
    auto [it, added] = formats_.try_emplace({style, variant}, nullptr);
    if (added) it->second = make(book_.formatAt(style), variant);
    return it->second;
  }

 private:
  lxw_format* make(const Format& f, int variant) {
    lxw_format* x = workbook_add_format(wb_);
    if (f.font.bold) format_set_bold(x);
    if (f.font.italic) format_set_italic(x);
    if (f.font.underline) format_set_underline(x, LXW_UNDERLINE_SINGLE);
    if (f.font.strikeout) format_set_font_strikeout(x);
    // Sizes outside 1 to 409 points are left to the default.
    if (f.font.size > 0 && f.font.size <= 409) format_set_font_size(x, f.font.size);
    // Colours are masked to 24-bit RGB; any higher bits are dropped.
    if (f.font.color) format_set_font_color(x, *f.font.color & 0xFFFFFF);
    if (!f.font.name.empty()) format_set_font_name(x, cleanText(f.font.name).c_str());
    if (f.fill) {
      // A fill is written as a solid pattern whose foreground is the fill colour.
      format_set_pattern(x, LXW_PATTERN_SOLID);
      format_set_fg_color(x, *f.fill & 0xFFFFFF);
    }
    using Setter = void (*)(lxw_format*, uint8_t);
    using ColorSetter = void (*)(lxw_format*, lxw_color_t);
    static constexpr Setter kLine[] = {format_set_left, format_set_right, format_set_top,
                                       format_set_bottom};
    static constexpr ColorSetter kColor[] = {format_set_left_color, format_set_right_color,
                                             format_set_top_color, format_set_bottom_color};
    // borders[0..3] are written as left, right, top and bottom in that order. The LineKind value
    // is passed on as the style number, which holds while the enum follows the file format's list.
    for (std::size_t e = 0; e < 4; ++e) {
      const Border& b = f.borders[e];
      auto kind = xlsx::lineKind(b);
      if (kind == xlsx::LineKind::None) continue;
      kLine[e](x, static_cast<uint8_t>(kind));
      if (b.color) kColor[e](x, *b.color & 0xFFFFFF);
    }
    // A date variant replaces the style's own number format; otherwise an empty format leaves the
    // number format unset.
    std::string numberFormat = variant == 1   ? std::string(kDateFormat)
                               : variant == 2 ? std::string(kDateTimeFormat)
                                              : cleanText(f.numberFormat);
    if (!numberFormat.empty()) format_set_num_format(x, numberFormat.c_str());
    // Both alignments go through format_set_align, each only when it differs from the default.
    if (f.horizontal != HAlign::General) format_set_align(x, hAlign(f.horizontal));
    if (f.vertical != VAlign::Bottom) format_set_align(x, vAlign(f.vertical));
    if (f.wrap) format_set_text_wrap(x);
    // Stacked text is written as rotation 270; zero and other angles outside -90 to 90 are not
    // written.
    if (f.rotation == Format::kStacked) {
      format_set_rotation(x, 270);
    } else if (f.rotation != 0 && f.rotation >= -90 && f.rotation <= 90) {
      format_set_rotation(x, static_cast<int16_t>(f.rotation));
    }
    return x;
  }

  const Workbook& book_;
  lxw_workbook* wb_;
  // Keyed by style index and date variant.
  std::map<std::pair<std::uint32_t, int>, lxw_format*> formats_;
};

// Wraps a sheet name in single quotes for a reference, doubling each quote inside, so Q1's becomes
// 'Q1''s'.
std::string quotedSheet(std::string_view name) {
  std::string out = "'";
  for (char c : name) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The top-left cell of an array formula: the formula over its block. The writer keeps only
// a number as the cached result (a text or error result is recalculated by the reader).
lxw_error writeArrayFormula(lxw_worksheet* ws, const Range& block, const Cell& c, lxw_format* f) {
  const std::string formula = "{=" + cleanText(c.formula) + "}";
  const Value& v = c.value;
  const bool number =
      v.kind == Value::Kind::Number || v.kind == Value::Kind::Date || v.kind == Value::Kind::Bool;
  // A bool caches its number and a date is shifted to the file's day count. A text, error or
  // non-finite result is cached as 0.
  const double n = !number || !std::isfinite(v.number) ? 0
                   : v.kind == Value::Kind::Date       ? xlsx::dayToFile(v.number)
                                                       : v.number;
  // Block corners are 1-based in the store and 0-based in the library.
  return worksheet_write_array_formula_num(
      ws, static_cast<lxw_row_t>(block.firstRow - 1), static_cast<lxw_col_t>(block.firstCol - 1),
      static_cast<lxw_row_t>(block.lastRow - 1), static_cast<lxw_col_t>(block.lastCol - 1),
      formula.c_str(), f, n);
}

Status writeCell(lxw_worksheet* ws, Writer& w, int row, int col, const Cell& c,
                 const Range* array = nullptr) {
  const auto r = static_cast<lxw_row_t>(row - 1);
  const auto k = static_cast<lxw_col_t>(col - 1);
  lxw_format* f = w.format(c.style, c.value);
  const Value& v = c.value;
  lxw_error e = LXW_NO_ERROR;
  // array is passed only for a block's top-left cell, and only if that cell has a formula is it
  // written as the array.
  if (array && c.hasFormula()) {
    e = writeArrayFormula(ws, *array, c, f);
  } else if (c.hasFormula()) {
    std::string formula = "=" + cleanText(c.formula);
    // Text and error results are cached as strings, escaped like cell text; any other result is
    // cached as its number, or 0 when not finite.
    if (v.kind == Value::Kind::Text || v.kind == Value::Kind::Error) {
      e = worksheet_write_formula_str(ws, r, k, formula.c_str(), f, cellText(v.text).c_str());
    } else {
      double n = std::isfinite(v.number) ? v.number : 0;
      e = worksheet_write_formula_num(ws, r, k, formula.c_str(), f, n);
    }
  } else {
    switch (v.kind) {
      case Value::Kind::Empty:
        e = worksheet_write_blank(ws, r, k, f);
        break;
      case Value::Kind::Number:
      case Value::Kind::Date:
        if (std::isfinite(v.number)) {
          e = worksheet_write_number(
              ws, r, k, v.kind == Value::Kind::Date ? xlsx::dayToFile(v.number) : v.number, f);
        } else {
          // An infinite or NaN number is written as a formula yielding #NUM!, with that text as
          // its cached result.
          e = worksheet_write_formula_str(ws, r, k, "=#NUM!", f, "#NUM!");
        }
        break;
      case Value::Kind::Bool:
        e = worksheet_write_boolean(ws, r, k, v.number != 0, f);
        break;
      case Value::Kind::Text: {
        std::size_t units = 0;
        const bool valid = utf8Units(v.text, units);
        // The length check comes before any write, so an oversize text fails the sheet with
        // Fault::Limits.
        if (units > kMaxCellText)
          return Status::fail(Fault::Limits,
                              "cell " + cellName(row, col) + " holds more than 32767 characters");
        // An empty text is written as a blank cell that keeps the format.
        if (v.text.empty()) {
          e = worksheet_write_blank(ws, r, k, f);
        } else if (valid && v.text.find("_x") == std::string::npos) {
          e = worksheet_write_string(ws, r, k, v.text.c_str(), f);  // as it stands
        } else {
          e = worksheet_write_string(ws, r, k, cellText(v.text).c_str(), f);
        }
        break;
      }
      case Value::Kind::Error:
        // A known code is written as a formula of the constant, with the code as its cached
        // result, e.g. =#N/A; any other error text becomes a plain string.
        if (xlsx::isErrorCode(v.text)) {
          std::string formula = "=" + v.text;
          e = worksheet_write_formula_str(ws, r, k, formula.c_str(), f, v.text.c_str());
        } else {
          e = worksheet_write_string(ws, r, k, cleanText(v.text).c_str(), f);
        }
        break;
    }
  }
  // Library errors become Fault::Argument naming the cell, e.g. "cell AB3: ...".
  if (e != LXW_NO_ERROR)
    return Status::fail(Fault::Argument, "cell " + cellName(row, col) + ": " + lxw_strerror(e));
  return {};
}

Status writeSheet(lxw_workbook* wb, Writer& w, const Sheet& sheet) {
  std::string name = cleanText(sheet.name());
  // The cleaned name is checked first, so a bad name gives Fault::Argument before any sheet is
  // added.
  if (workbook_validate_sheet_name(wb, name.c_str()) != LXW_NO_ERROR)
    return Status::fail(Fault::Argument, "the sheet name " + name + " cannot be written");
  lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
  if (!ws) return Status::fail(Fault::Io, "cannot add the sheet " + name);
  // Widths and heights are written as stored, without a format.
  for (const auto& [col, width] : sheet.columnWidths())
    worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1),
                         width, nullptr);
  for (const auto& [row, height] : sheet.rowHeights())
    worksheet_set_row(ws, static_cast<lxw_row_t>(row - 1), height, nullptr);
  Status status;
  // Array formulas by their top-left cell; the block's other cells follow it in row order
  // and write their cached results over the block.
  std::map<std::pair<int, int>, Range> arrays;
  for (const ArrayFormula& a : sheet.arrayFormulas())
    arrays.emplace(std::pair{a.block.firstRow, a.block.firstCol}, a.block);
  sheet.forEachCell([&](int row, int col, const Cell& c) {
    // After the first failure the remaining cells are skipped, though forEachCell keeps calling.
    if (!status) return;
    const Range* array = nullptr;
    if (!arrays.empty())
      if (auto it = arrays.find({row, col}); it != arrays.end()) array = &it->second;
    status = writeCell(ws, w, row, col, c, array);
  });
  if (!status) return status;
  for (const Picture& p : sheet.pictures()) {
    lxw_image_options o{};
    // Scales of zero or less become 1.
    o.x_scale = p.scaleX > 0 ? p.scaleX : 1;
    o.y_scale = p.scaleY > 0 ? p.scaleY : 1;
    std::string descr = cleanText(p.name);
    // descr must outlive the insert call because the options hold a pointer into it.
    if (!descr.empty()) o.description = descr.data();
    lxw_error e = worksheet_insert_image_buffer_opt(
        ws, static_cast<lxw_row_t>(p.row - 1), static_cast<lxw_col_t>(p.col - 1),
        reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(), &o);
    if (e != LXW_NO_ERROR)
      return Status::fail(Fault::Picture, "picture " + descr + ": " + lxw_strerror(e));
  }
  return {};
}

}  // namespace

Status writeXlsx(const Workbook& book, const std::string& path) {
  lxw_workbook_options options{};
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  if (!wb) return Status::fail(Fault::Io, "cannot create " + path);
  Writer w(book, wb);
  Status status;
  std::vector<lxw_worksheet*> sheets;
  // A workbook with no sheets still gets one sheet, named by the library.
  if (book.sheetCount() == 0) workbook_add_worksheet(wb, nullptr);
  // Sheets are written in book order, and the loop stops at the first failure.
  for (int i = 0; i < book.sheetCount() && status; ++i) status = writeSheet(wb, w, book.sheet(i));
  // Hiding runs after every sheet exists, and the active sheet is never hidden. Each sheet is
  // found again by the same cleaned name that writeSheet used.
  for (int i = 0; i < book.sheetCount() && status; ++i)
    if (book.sheet(i).hidden() && i != book.activeSheet())
      if (lxw_worksheet* ws =
              workbook_get_worksheet_by_name(wb, cleanText(book.sheet(i).name()).c_str()))
        worksheet_hide(ws);
  if (status && book.sheetCount() > 0) {
    if (lxw_worksheet* active = workbook_get_worksheet_by_name(
            wb, cleanText(book.sheet(book.activeSheet()).name()).c_str()))
      worksheet_activate(active);
  }
  for (const DefinedName& n : book.names()) {
    if (!status) break;
    std::string name = cleanText(n.name);
    // A name whose sheet index is a valid sheet is scoped to it as 'Sheet'!name; any other index,
    // such as -1, gives a workbook-wide name.
    if (n.sheet >= 0 && n.sheet < book.sheetCount())
      name = quotedSheet(cleanText(book.sheet(n.sheet).name())) + "!" + name;
    std::string formula = "=" + cleanText(n.refersTo);
    if (workbook_define_name(wb, name.c_str(), formula.c_str()) != LXW_NO_ERROR)
      status =
          Status::fail(Fault::Argument, "the name " + cleanText(n.name) + " cannot be written");
  }
  // workbook_close runs even after a failure. An earlier fault is reported in place of a close
  // error.
  lxw_error closed = workbook_close(wb);
  if (!status) return status;
  if (closed != LXW_NO_ERROR)
    return Status::fail(Fault::Io, "cannot write " + path + ": " + lxw_strerror(closed));
  return {};
}

}  // namespace kv::sheets
