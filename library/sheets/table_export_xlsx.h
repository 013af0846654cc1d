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

}  // namespace kv::lib
