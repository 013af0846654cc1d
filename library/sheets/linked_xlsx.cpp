// The workbook writer of a program that links it (see table_export_xlsx.h).
#include "library/sheets/table_export_xlsx.h"

namespace kv::lib {

XlsxWriter xlsxWriter() {
  return &writeXlsx;
}

}  // namespace kv::lib
