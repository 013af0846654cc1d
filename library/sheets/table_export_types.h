// The values, formats and options that the table export and its workbook writer share.
#pragma once

#include <string>
#include <vector>

namespace kv::lib {

struct ExportValue {
  enum class Kind { Null, Text, Number, Date, Boolean };
  Kind kind = Kind::Null;
  std::string text;   // Text (CP1251)
  double number = 0;  // Number, Date (a day count), Boolean (0 or 1)
};

// ORDER: the formats as the dialog lists them; kExportFormats (table_export.h) follows it.
enum class ExportFormat { Csv, Txt, Html, Xml, Xlsx, Sql };

struct ExportOptions {
  ExportFormat format = ExportFormat::Csv;
  std::vector<std::string> header;  // lines before the table
  std::vector<std::string> footer;  // lines after it
  bool captionRow = true;
  bool utf8 = false;                       // CSV, TXT, SQL: UTF-8 in place of CP1251
  std::string tableName = "EXPORT_TABLE";  // SQL
  std::string title;                       // HTML title, XLSX sheet name ('' for the default)
};

// A table's rows as values, the caption row first when asked.
struct ExportTable {
  std::vector<std::string> names;
  std::vector<std::vector<ExportValue>> rows;
};

}  // namespace kv::lib
