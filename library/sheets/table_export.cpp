/*
 * Turns any TableSource into export output. readTable copies the column names and values into an
 * ExportTable, renderExport picks a renderer by format, and writeExport writes the bytes to a
 * file. CSV, TXT and SQL are built as CP1251 text and pass through Out, which converts to UTF-8
 * only when the options ask for it. HTML and XML are always UTF-8, because escapeMarkup converts.
 * XLSX is not rendered here: writeExport hands the table to the writer that xlsxWriter returns.
 * kExportFormats is indexed by the ExportFormat value, so its order must match the enum; the
 * static_assert checks only its length.
 */
#include "library/sheets/table_export.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "library/sheets/table_export_xlsx.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251.h"
#include "platform/date_serial.h"
#include "platform/file_io.h"

namespace kv::lib {

const ExportFormatInfo kExportFormats[6] = {
    // ORDER: ExportFormat
    {ExportFormat::Csv, "CSV", ".csv", "CSV (*.csv)|*.csv"},
    {ExportFormat::Txt, "TXT", ".txt", "Text (*.txt)|*.txt"},
    {ExportFormat::Html, "HTML", ".html", "HTML (*.html)|*.html;*.htm"},
    {ExportFormat::Xml, "XML", ".xml", "XML (*.xml)|*.xml"},
    {ExportFormat::Xlsx, "XLSX", ".xlsx", "Excel (*.xlsx)|*.xlsx"},
    {ExportFormat::Sql, "SQL", ".sql", "SQL (*.sql)|*.sql"},
};
static_assert(std::size(kExportFormats) == static_cast<std::size_t>(ExportFormat::Sql) + 1);

// The format must be one of the enum's values, because the table is indexed directly.
const ExportFormatInfo& exportFormatInfo(ExportFormat format) {
  return kExportFormats[static_cast<std::size_t>(format)];
}

bool exportFormatTakes(ExportFormat format, std::string_view fileName) {
  // Only a dot after the last path separator counts, so "dir.v/file" has no extension and gives
  // false.
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos || fileName.find_first_of("/\\", dot) != std::string_view::npos)
    return false;
  // Case is ignored: "A.HTM" becomes ".htm", which matches the "*.htm" pattern of the HTML filter.
  const std::string ext = cp1251::lowerAscii(fileName.substr(dot));
  // The patterns follow the '|' of the filter, separated by ';': "*.html;*.htm".
  std::string_view patterns = exportFormatInfo(format).filter;
  // Skips past the '|'. For a filter without one, npos + 1 wraps to 0 and the whole filter is
  // kept.
  patterns.remove_prefix(patterns.find('|') + 1);
  while (!patterns.empty()) {
    // For "*.html;*.htm", end is 6 on the first pass. The remaining "*.htm" has no ';', so end
    // becomes its size, and the capped remove_prefix then empties the view.
    const std::size_t end = std::min(patterns.find(';'), patterns.size());
    if (patterns.substr(0, end) == "*" + ext) return true;
    patterns.remove_prefix(std::min(end + 1, patterns.size()));
  }
  return false;
}

std::optional<ExportFormat> exportFormatOfFile(std::string_view fileName) {
  // The first format in table order whose filter takes the name wins; if none does, the result is
  // nullopt.
  for (const ExportFormatInfo& info : kExportFormats)
    if (exportFormatTakes(info.format, fileName)) return info.format;
  return std::nullopt;
}

std::string GridTableSource::columnName(int col) const {
  const int fixed = grid_.fixedRows();
  // The last fixed row serves as the caption row. A blank caption, or a grid without fixed rows,
  // gives "COL_" plus the column index, e.g. COL_3.
  std::string name = fixed > 0 ? Trim(grid_.cell(col, fixed - 1)) : std::string();
  return name.empty() ? "COL_" + std::to_string(col) : name;
}

ExportValue GridTableSource::value(int row, int col) const {
  // Data row 0 is the first row below the fixed rows. Every value is Text, even when it reads as a
  // number.
  return {ExportValue::Kind::Text, grid_.cell(col, row + grid_.fixedRows()), 0};
}

namespace {

using Kind = ExportValue::Kind;
constexpr std::string_view kCrLf = "\r\n";

std::string two(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// NaN and infinity give empty text, which becomes NULL in SQL. %.15g prints 0.1 as 0.1 and 1e20 as
// 1e+20.
std::string numberText(double d) {
  if (std::isnan(d) || std::isinf(d)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

using Table = ExportTable;

Table readTable(const TableSource& source) {
  Table t;
  // A negative column count is treated as 0, so each row read is empty.
  const int cols = std::max(source.columnCount(), 0);
  for (int c = 0; c < cols; ++c) t.names.push_back(source.columnName(c));
  for (int r = 0; r < source.rowCount(); ++r) {
    auto& row = t.rows.emplace_back();
    for (int c = 0; c < cols; ++c) row.push_back(source.value(r, c));
  }
  return t;
}

// Output text in the file's encoding.
struct Out {
  bool utf8;
  std::string bytes;
  void put(std::string_view cp1251) {
    bytes += utf8 ? cp1251::toUtf8(cp1251) : std::string(cp1251);
  }
  void raw(std::string_view ascii) { bytes += ascii; }
};

// ---- CSV

void csvField(Out& out, std::string_view text) {
  // A field is quoted only when it holds the separator ';', a quote or a line break. Inner quotes
  // are doubled, so a"b becomes "a""b".
  if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
    out.put(text);
    return;
  }
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  out.put(quoted + '"');
}

void csvRecord(Out& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out.raw(";");
    csvField(out, fields[i]);
  }
  out.raw(kCrLf);
}

std::vector<std::string> texts(const std::vector<ExportValue>& row) {
  std::vector<std::string> v;
  for (const auto& value : row) v.push_back(exportText(value));
  return v;
}

std::string renderCsv(const Table& t, const ExportOptions& o) {
  Out out{o.utf8, {}};
  // Each header and footer line is written as a one-field record, so the same quoting rule applies
  // to it.
  for (const auto& line : o.header) csvRecord(out, {line});
  if (o.captionRow) csvRecord(out, t.names);
  for (const auto& row : t.rows) csvRecord(out, texts(row));
  for (const auto& line : o.footer) csvRecord(out, {line});
  return out.bytes;
}

// ---- Padded text

std::string oneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

std::string renderTxt(const Table& t, const ExportOptions& o) {
  std::vector<std::vector<std::string>> lines;
  if (o.captionRow) lines.push_back(t.names);
  for (const auto& row : t.rows) lines.push_back(texts(row));
  // Each column's width is the length of its longest text after line breaks have been turned into
  // spaces.
  std::vector<std::size_t> widths(t.names.size(), 0);
  for (auto& line : lines)
    for (std::size_t c = 0; c < line.size(); ++c) {
      line[c] = oneLine(std::move(line[c]));
      widths[c] = std::max(widths[c], line[c].size());
    }
  Out out{o.utf8, {}};
  for (const auto& line : o.header) out.put(oneLine(line) + std::string(kCrLf));
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (c) text += ' ';
      text += line[c];
      // The last column gets no padding, so lines have no trailing blanks. With widths 3 and 5,
      // "a" and "b" give "a   b".
      if (c + 1 < line.size()) text.append(widths[c] - line[c].size(), ' ');
    }
    out.put(text + std::string(kCrLf));
  }
  for (const auto& line : o.footer) out.put(oneLine(line) + std::string(kCrLf));
  return out.bytes;
}

// ---- HTML and XML

// Markup escaped; in XML a CR is written as a reference so that it survives the parser's
// line-end normalisation, and the control characters XML cannot hold are left out.
std::string escapeMarkup(std::string_view cp1251, bool xml) {
  std::string s;
  for (char ch : cp1251) {
    const auto u = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\r':
        s += xml ? "&#13;" : "";
        break;
      case '\n':
        // In HTML a CR is dropped and a line feed becomes <br>, so CR LF gives a single line
        // break.
        s += xml ? "&#10;" : "<br>";
        break;
      case '\t':
        s += xml ? "&#9;" : "\t";
        break;
      default:
        // Other control characters below 0x20 are dropped in both formats. Bytes 0x80 and up pass
        // through and are converted from CP1251 at the end.
        if (u >= 0x20) s += ch;
    }
  }
  return cp1251::toUtf8(s);
}

std::string renderHtml(const Table& t, const ExportOptions& o) {
  std::string s = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                  escapeMarkup(o.title, false) + "</title>\n</head>\n<body>\n";
  for (const auto& line : o.header) s += "<p>" + escapeMarkup(line, false) + "</p>\n";
  s += "<table border=\"1\">\n";
  if (o.captionRow) {
    s += "<tr>";
    for (const auto& name : t.names) s += "<th>" + escapeMarkup(name, false) + "</th>";
    s += "</tr>\n";
  }
  for (const auto& row : t.rows) {
    s += "<tr>";
    for (const auto& v : row) s += "<td>" + escapeMarkup(exportText(v), false) + "</td>";
    s += "</tr>\n";
  }
  s += "</table>\n";
  for (const auto& line : o.footer) s += "<p>" + escapeMarkup(line, false) + "</p>\n";
  return s + "</body>\n</html>\n";
}

std::string_view xmlType(Kind kind) {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Text:
      return "string";
    case Kind::Number:
      return "number";
    case Kind::Date:
      return "date";
    case Kind::Boolean:
      return "boolean";
  }
  // Reached only for a kind value outside the enumeration.
  return "string";
}

std::string renderXml(const Table& t, const ExportOptions& o) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n";
  for (const auto& line : o.header) s += "  <header>" + escapeMarkup(line, true) + "</header>\n";
  s += "  <columns>\n";
  for (const auto& name : t.names) s += "    <column>" + escapeMarkup(name, true) + "</column>\n";
  s += "  </columns>\n";
  for (const auto& row : t.rows) {
    s += "  <row>\n";
    for (std::size_t c = 0; c < row.size(); ++c) {
      const ExportValue& v = row[c];
      // Each field is named after the column at the same index.
      s += "    <field name=\"" + escapeMarkup(t.names[c], true) + "\" type=\"" +
           std::string(xmlType(v.kind)) + "\"";
      // A Null value becomes an empty element, so a reader can tell it apart from an empty text.
      if (v.kind == Kind::Null)
        s += "/>\n";
      else
        s += ">" + escapeMarkup(exportText(v), true) + "</field>\n";
    }
    s += "  </row>\n";
  }
  for (const auto& line : o.footer) s += "  <footer>" + escapeMarkup(line, true) + "</footer>\n";
  return s + "</table>\n";
}

// ---- SQL

std::string sqlIdentifier(std::string_view name) {
  std::string s = "\"";
  for (char ch : name) {
    if (ch == '"') s += '"';
    s += ch;
  }
  return s + '"';
}

// Booleans become 1 or 0. Text and dates become single-quoted literals with inner quotes doubled,
// so O'Neil becomes 'O''Neil'.
std::string sqlValue(const ExportValue& v) {
  switch (v.kind) {
    case Kind::Null:
      return "NULL";
    case Kind::Number: {
      const std::string n = numberText(v.number);
      return n.empty() ? "NULL" : n;
    }
    case Kind::Boolean:
      return v.number != 0 ? "1" : "0";
    default:
      break;
  }
  std::string s = "'";
  for (char ch : exportText(v)) {
    if (ch == '\'') s += '\'';
    s += ch;
  }
  return s + '\'';
}

std::string renderSql(const Table& t, const ExportOptions& o) {
  Out out{o.utf8, {}};
  for (const auto& line : o.header) out.put("-- " + oneLine(line) + std::string(kCrLf));
  std::string columns;
  for (std::size_t c = 0; c < t.names.size(); ++c)
    columns += (c ? ", " : "") + sqlIdentifier(t.names[c]);
  for (const auto& row : t.rows) {
    std::string values;
    for (std::size_t c = 0; c < row.size(); ++c) values += (c ? ", " : "") + sqlValue(row[c]);
    // Each row gets its own INSERT statement, ending in a semicolon and CR LF.
    out.put("INSERT INTO " + sqlIdentifier(o.tableName) + " (" + columns + ") VALUES (" + values +
            ");" + std::string(kCrLf));
  }
  for (const auto& line : o.footer) out.put("-- " + oneLine(line) + std::string(kCrLf));
  return out.bytes;
}

}  // namespace

std::string exportText(const ExportValue& v) {
  switch (v.kind) {
    case Kind::Null:
      return {};
    case Kind::Text:
      return v.text;
    case Kind::Number:
      return numberText(v.number);
    case Kind::Boolean:
      return v.number != 0 ? "True" : "False";
    case Kind::Date: {
      // A date is a serial number. Its integer part is decoded to dd.mm.yyyy, and a fractional
      // part adds hh:mm:ss, so a whole number prints the date alone.
      const date::YMD d = date::decodeDate(v.number);
      std::string s = two(d.day) + "." + two(d.month) + "." + std::to_string(d.year);
      if (v.number != std::trunc(v.number)) {
        const date::HMS t = date::decodeTime(v.number);
        s += " " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
      }
      return s;
    }
  }
  return {};
}

std::string renderExport(const TableSource& source, const ExportOptions& options) {
  const Table t = readTable(source);
  switch (options.format) {
    case ExportFormat::Csv:
      return renderCsv(t, options);
    case ExportFormat::Txt:
      return renderTxt(t, options);
    case ExportFormat::Html:
      return renderHtml(t, options);
    case ExportFormat::Xml:
      return renderXml(t, options);
    case ExportFormat::Sql:
      return renderSql(t, options);
    case ExportFormat::Xlsx:
      // XLSX has no text rendering here and gives an empty string; writeExport handles it
      // separately.
      break;
  }
  return {};
}

std::optional<std::string> writeExport(const TableSource& source, const ExportOptions& options,
                                       const std::string& cp1251Path) {
  const std::string target = osPath(cp1251Path);
  // XLSX goes straight to the writer with the table just read, and the writer's answer is returned
  // as is.
  if (options.format == ExportFormat::Xlsx) return xlsxWriter()(readTable(source), options, target);
  // errno is cleared so that a failure which sets none reports EIO rather than a stale code.
  errno = 0;
  // Success gives nullopt. A failure gives a message with the CP1251 path and the system's error
  // text.
  if (writeFileAtomic(target, renderExport(source, options))) return std::nullopt;
  return "Cannot create file " + cp1251Path + ". " + std::strerror(errno ? errno : EIO);
}

}  // namespace kv::lib
