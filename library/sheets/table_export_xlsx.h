// The workbook writer of the table export, in a file of its own: it is the one part that needs
// the workbook library, which a program may load only when a workbook is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/sheets/table_export_types.h"

namespace kv::lib {

// Writes the workbook atomically (a temporary file beside the target, renamed over it); the
// error text on failure.
std::optional<std::string> writeXlsx(const ExportTable& t, const ExportOptions& o,
                                     const std::string& osTarget);

// The program's workbook writer: writeXlsx linked in (linked_xlsx.cpp, kv_xlsx_linked), or in a
// program that loads its backends as modules, one that loads writeXlsx from its module on
// first use (see platform/db/backend.h).
using XlsxWriter = std::optional<std::string> (*)(const ExportTable&, const ExportOptions&,
                                                  const std::string&);
XlsxWriter xlsxWriter();

}  // namespace kv::lib
