// Reading and writing workbooks. A file's format follows its name: ".xls" (any case) is the
// binary format, read and written through LibreOffice's converter; everything else is XLSX.
// Paths are operating-system paths (UTF-8).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/sheets/workbook.h"

namespace kv::sheets {

// What a reader accepts. A part (a file inside the zip) larger than maxPartBytes when
// inflated, or larger than the size its entry declares, is refused.
struct ReadLimits {
  std::uint64_t maxPartBytes = 512ull << 20;
  std::uint64_t maxCells = 32ull << 20;     // over all sheets
  std::uint64_t maxTextBytes = 2ull << 30;  // cell texts and formulas, over all sheets
};

// Called about every 10 ms while LibreOffice's converter works on an ".xls": the application's
// event pump, so that its windows stay alive and the user can stop the run. It answers false
// when the user asked to stop: the converter is ended and the operation fails (Fault::Stopped).
// An exception from it ends the converter too and passes on.
using ConvertPump = std::function<bool()>;

// Reads the file into out. On any failure out is unchanged. The workbook remembers the path
// and the parts it did not keep (see Workbook::droppedParts).
Status loadWorkbook(const std::string& path, Workbook& out, const ReadLimits& limits = {},
                    const ConvertPump& pump = {});

// Reads XLSX bytes (a whole zip) into out; on failure out is unchanged. No source is set.
Status readXlsx(std::string_view bytes, Workbook& out, const ReadLimits& limits = {});

// Writes the workbook to a temporary file beside path, syncs it and renames it over path, so
// path holds either its old contents or the complete new file. Refused (Fault::KeptParts)
// when path is the file the workbook was read from and parts of it were not kept. A workbook
// without sheets is written with one empty sheet.
Status saveWorkbook(const Workbook& book, const std::string& path, const ConvertPump& pump = {});

// Writes XLSX to path as it is (no temporary file, no rename). For tests and tools.
Status writeXlsx(const Workbook& book, const std::string& path);

bool isXlsName(std::string_view path);

// LibreOffice's converter, for ".xls". program is looked up in PATH when it has no '/'.
struct Converter {
  std::string program = "soffice";
  std::chrono::milliseconds timeLimit{300000};  // a loaded machine takes a minute per run
};
void setConverter(const Converter& converter);
Converter converter();
// True when the converter's program can be run.
bool converterAvailable();

// The package to install for ".xls", named in NoConverter messages.
inline constexpr std::string_view kConverterPackage = "libreoffice-calc-nogui";

}  // namespace kv::sheets
