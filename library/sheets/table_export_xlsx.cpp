/*
 * Writes an ExportTable as a one-sheet workbook through libxlsxwriter: header lines, the optional
 * bold caption row, the records and the footer lines go down the sheet in that order, because one
 * running row counter `r` is shared by the `text` helper and every loop. The workbook is built in
 * a temporary file beside the target and renamed over it only after `workbook_close` succeeds.
 * TempFile's destructor removes the temporary on every earlier return.
 */
#include "library/sheets/table_export_xlsx.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/cp1251.h"

namespace kv::lib {
namespace {

using Kind = ExportValue::Kind;

// A temporary name beside the target, removed unless renamed over it.
struct TempFile {
  std::string path;
  bool keep = false;
  ~TempFile() {
    if (!keep) std::remove(path.c_str());
  }
};

}  // namespace

std::optional<std::string> writeXlsx(const ExportTable& t, const ExportOptions& o,
                                     const std::string& osTarget) {
  // The temporary lives in the target's own directory, so the final rename never has to cross file
  // systems.
  TempFile tmp{osTarget + ".tmp~"};
  lxw_workbook* wb = workbook_new(tmp.path.c_str());
  if (!wb) return std::string("Cannot create file ") + tmp.path;
  // A CP1251 byte is one character, so cutting before conversion caps the name at 31 characters. A
  // name the library rejects falls back to its default sheet name.
  std::string sheetName = cp1251::toUtf8(o.title.substr(0, 31));
  if (!sheetName.empty() && workbook_validate_sheet_name(wb, sheetName.c_str()) != LXW_NO_ERROR)
    sheetName.clear();
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.empty() ? nullptr : sheetName.c_str());
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd.mm.yyyy");
  lxw_format* dateTime = workbook_add_format(wb);
  format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");

  lxw_row_t r = 0;
  // Writes at the current row `r`. An empty string writes nothing and leaves the cell blank.
  auto text = [&](lxw_col_t c, std::string_view s, lxw_format* f) {
    if (!s.empty()) worksheet_write_string(ws, r, c, cp1251::toUtf8(s).c_str(), f);
  };
  for (const auto& line : o.header) {
    text(0, line, nullptr);
    ++r;
  }
  if (o.captionRow) {
    for (std::size_t c = 0; c < t.names.size(); ++c)
      text(static_cast<lxw_col_t>(c), t.names[c], bold);
    ++r;
  }
  for (const auto& row : t.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto c = static_cast<lxw_col_t>(i);
      const ExportValue& v = row[i];
      switch (v.kind) {
        case Kind::Null:
          break;
        case Kind::Text:
          text(c, v.text, nullptr);
          break;
        case Kind::Number:
          // NaN and infinities are left as empty cells.
          if (std::isfinite(v.number)) worksheet_write_number(ws, r, c, v.number, nullptr);
          break;
        case Kind::Boolean:
          worksheet_write_boolean(ws, r, c, v.number != 0, nullptr);
          break;
        case Kind::Date: {
          // The program's day count and the workbook's agree from March 1900 on.
          const bool hasTime = v.number != std::trunc(v.number);
          worksheet_write_number(ws, r, c, v.number, hasTime ? dateTime : date);
          break;
        }
      }
    }
    ++r;
  }
  for (const auto& line : o.footer) {
    text(0, line, nullptr);
    ++r;
  }
  // On a close error the function returns, and `tmp`'s destructor deletes the partial file.
  if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR)
    return std::string("Cannot write file: ") + lxw_strerror(e);
  std::error_code ec;
  std::filesystem::rename(tmp.path, osTarget, ec);
  if (ec) return "Cannot create file: " + ec.message();
  // After the rename the temporary name has become the target, so the destructor must not try to
  // remove it.
  tmp.keep = true;
  return std::nullopt;
}

}  // namespace kv::lib
