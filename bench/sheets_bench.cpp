// The workbook store on 10,000 rows x 10 columns, half numbers, half Cyrillic texts: putting
// the cells, saving as XLSX (temporary file, sync, rename), opening, reading every cell, and
// the four in a row. One iteration is one whole pass over the 100,000 cells.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/sheets/files.h"
#include "platform/sheets/workbook.h"

namespace {

using namespace kv::sheets;

constexpr int kRows = 10000;
constexpr int kCols = 10;

std::string scratchFile() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kv_sheetsbench_XXXXXX";
    return ::mkdtemp(tmpl) ? std::string(tmpl) : std::string("/tmp");
  }();
  return dir + "/bench.xlsx";
}

const std::string& cyrillic(int i) {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (int k = 0; k < 1000; ++k) w.push_back("Строка номер " + std::to_string(k) + " в таблице");
    return w;
  }();
  return words[static_cast<std::size_t>(i) % words.size()];
}

void put(Workbook& book) {
  Sheet& s = *book.addSheet("Лист1");
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      s.setValue(r, c, c % 2 ? Value::ofNumber(r * 0.5 + c) : Value::ofText(cyrillic(r + c)));
}

std::size_t read(const Workbook& book) {
  const Sheet& s = book.sheet(0);
  std::size_t n = 0;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      Value v = s.value(r, c);
      n += v.kind == Value::Kind::Text ? v.text.size() : static_cast<std::size_t>(v.number);
    }
  return n;
}

void BM_SheetsPut(benchmark::State& state) {
  for (auto _ : state) {
    Workbook book;
    put(book);
    benchmark::DoNotOptimize(book.sheet(0).cellCount());
  }
}
BENCHMARK(BM_SheetsPut)->Unit(benchmark::kMillisecond);

void BM_SheetsSave(benchmark::State& state) {
  Workbook book;
  put(book);
  for (auto _ : state) {
    Status s = saveWorkbook(book, scratchFile());
    if (!s) state.SkipWithError(s.message().c_str());
  }
}
BENCHMARK(BM_SheetsSave)->Unit(benchmark::kMillisecond);

void BM_SheetsOpen(benchmark::State& state) {
  {
    Workbook book;
    put(book);
    saveWorkbook(book, scratchFile());
  }
  for (auto _ : state) {
    Workbook book;
    Status s = loadWorkbook(scratchFile(), book);
    if (!s) state.SkipWithError(s.message().c_str());
    benchmark::DoNotOptimize(book.sheetCount());
  }
}
BENCHMARK(BM_SheetsOpen)->Unit(benchmark::kMillisecond);

void BM_SheetsRead(benchmark::State& state) {
  Workbook book;
  put(book);
  for (auto _ : state) benchmark::DoNotOptimize(read(book));
}
BENCHMARK(BM_SheetsRead)->Unit(benchmark::kMillisecond);

// Put, save, open, read: the whole trip a script makes with block writes and reads.
void BM_SheetsRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    {
      Workbook book;
      put(book);
      saveWorkbook(book, scratchFile());
    }
    Workbook back;
    loadWorkbook(scratchFile(), back);
    benchmark::DoNotOptimize(read(back));
  }
}
BENCHMARK(BM_SheetsRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
