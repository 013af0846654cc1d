// The spreadsheet bridge on the in-process server, 10,000 rows x 10 columns, half numbers,
// half Cyrillic texts, one iteration a whole pass:
//   BlockPass  Excel_PutCells_from_Variant, Excel_SaveFile, Excel_OpenExistingFile,
//              Excel_GetCells_to_Variant
//   CellPass   the same with Excel_PutValue_to_Cell and Excel_GetValue_from_Cell per cell
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <string>

#include "engine/runtime/values/dispatch.h"
#include "library/servers/excel_server.h"
#include "library/servers/server_registration.h"
#include "library/sheets/spreadsheet.h"
#include "platform/cp1251.h"

namespace {

using kv::engine::Variant;
namespace lib = kv::lib;

constexpr int kRows = 10000;
constexpr int kCols = 10;

// The directory is made once, on the first call; if mkdtemp fails, the file goes straight into
// /tmp.
const std::string& scratchFile() {
  static const std::string file = [] {
    char tmpl[] = "/tmp/kv_serverbench_XXXXXX";
    return std::string(::mkdtemp(tmpl) ? tmpl : "/tmp") + "/bench.xlsx";
  }();
  return file;
}

// Odd columns hold digit text (row 3, column 5 gives "35"); even columns hold a Cyrillic sentence
// converted from UTF-8 to CP1251, cycling over 1,000 row numbers.
std::string cellText(int r, int c) {
  if (c % 2 == 1) return std::to_string(r * 10 + c);
  return kv::cp1251::fromUtf8("Строка номер " + std::to_string(r % 1000) + " в таблице");
}

// Calls Quit as a method with no arguments; each pass quits both the app it wrote with and the one
// it reopened.
void quit(const Variant& app) {
  std::array<Variant, 0> none;
  kv::engine::CallMember(app, "Quit", kv::engine::kDispatchMethod, none, 0, false);
}

void BlockPass(benchmark::State& state) {
  lib::servers::SpreadsheetServersScope servers;
  // Built once, before timing. This 1-based 10,000 x 10 array has the same even-column texts as
  // cellText and holds the odd columns as numbers, not digit text.
  Variant data = Variant::createArray({{1, kRows}, {1, kCols}}, kv::engine::varVariant);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      const int idx[] = {r, c};
      data.putElement(
          idx, c % 2 == 1 ? Variant(static_cast<double>(r * 10 + c)) : Variant(cellText(r, c)));
    }
  for (auto _ : state) {
    Variant app = lib::Excel_Open(0, 1);
    lib::Excel_PutCells_from_Variant(app, 1, 1, 1, kRows, kCols, data);
    lib::Excel_SaveFile(app, scratchFile(), true, false);
    quit(app);
    Variant again = lib::Excel_OpenExistingFile(scratchFile());
    Variant back = lib::Excel_GetCells_to_Variant(again, 1, 1, 1, kRows, kCols);
    benchmark::DoNotOptimize(back);
    quit(again);
  }
}
// UseRealTime makes wall-clock time drive the iteration count and the report, so time spent saving
// and opening files counts.
BENCHMARK(BlockPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void CellPass(benchmark::State& state) {
  lib::servers::SpreadsheetServersScope servers;
  for (auto _ : state) {
    Variant app = lib::Excel_Open(0, 1);
    // Sheet 1 of the new workbook receives every cell, one call per cell.
    Variant sheet = lib::Excel_GetList(app, 1);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c)
        lib::Excel_PutValue_to_Cell(sheet, r, c, 0, 0, cellText(r, c));
    lib::Excel_SaveFile(app, scratchFile(), true, false);
    quit(app);
    Variant again = lib::Excel_OpenExistingFile(scratchFile());
    Variant s = lib::Excel_GetList(again, 1);
    std::size_t total = 0;
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) total += lib::Excel_GetValue_from_Cell(s, r, c).size();
    benchmark::DoNotOptimize(total);
    quit(again);
  }
}
BENCHMARK(CellPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
