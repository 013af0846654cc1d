// The export dialog's writers: a table (a grid, a query's records) written as CSV, padded
// text, HTML, XML, an XLSX workbook or SQL INSERT statements, with header and footer lines and
// a caption row. Every format reads back exactly what was written: CSV quotes what needs it,
// HTML and XML escape markup, SQL doubles quotes and writes NULL. Files are written atomically
// and never opened afterwards.
//
//   GridTableSource source(grid);
//   ExportOptions o{.format = ExportFormat::Csv};
//   if (auto error = writeExport(source, o, "/tmp/t.csv")) ...;
//
// Texts of the table are CP1251. CSV, TXT and SQL are written in CP1251 with CR LF (UTF-8 on
// request); HTML, XML and XLSX in UTF-8, as they declare.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/sheets/string_grid.h"
#include "library/sheets/table_export_types.h"

namespace kv::lib {

// A table as the writers see it: named columns and rows of values.
class TableSource {
 public:
  virtual ~TableSource() = default;
  virtual int columnCount() const = 0;
  virtual int rowCount() const = 0;
  virtual std::string columnName(int col) const = 0;
  virtual ExportValue value(int row, int col) const = 0;
};

// A grid: the caption row is its last fixed row ("COL_n" names without one), the rows below
// the fixed ones are the records, every column is exported, every cell is text.
class GridTableSource : public TableSource {
 public:
  explicit GridTableSource(const StringGrid& grid) : grid_(grid) {}
  int columnCount() const override { return grid_.colCount(); }
  int rowCount() const override { return grid_.rowCount() - grid_.fixedRows(); }
  std::string columnName(int col) const override;
  ExportValue value(int row, int col) const override;

 private:
  const StringGrid& grid_;
};

struct ExportFormatInfo {
  ExportFormat format;
  std::string_view name;       // the dialog's item
  std::string_view extension;  // with the dot
  std::string_view filter;     // "description|pattern"
};
extern const ExportFormatInfo kExportFormats[6];
const ExportFormatInfo& exportFormatInfo(ExportFormat format);
// Whether the file name's extension is one of the format's patterns ("x.htm" is HTML),
// without regard to case.
bool exportFormatTakes(ExportFormat format, std::string_view fileName);
// The format whose patterns take the file name's extension; none for another or no extension.
std::optional<ExportFormat> exportFormatOfFile(std::string_view fileName);

// The file's bytes for every format but XLSX (which gives '').
std::string renderExport(const TableSource& source, const ExportOptions& options);
// Writes the file atomically; the error text (CP1251) on failure.
std::optional<std::string> writeExport(const TableSource& source, const ExportOptions& options,
                                       const std::string& cp1251Path);

// A value as the text formats show it: numbers with a point and up to 15 digits, dates
// "dd.MM.yyyy" (with " hh:mm:ss" when there is a time of day), booleans True/False, Null ''.
std::string exportText(const ExportValue& v);

}  // namespace kv::lib
