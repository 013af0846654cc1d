// The conversion page's tree of 10,000 nodes (100 headings of 99 conversions, in no order):
// read and sorted alone, and read, sorted, put into the page's tree view and its stored
// selection restored (every node expanded, the last one selected), as the first tick and
// every page entry do. Target: under 50 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/core/conversion_tree.h"
#include "platform/file_io.h"

#ifdef KVORAN_BENCH_APP
#include "app/convert_page.h"
#include "app/main_window.h"
#include "bench/app_bench_support.h"
#endif

namespace {

constexpr int kHeadings = 100;
constexpr int kLeaves = 99;  // 100 x (1 + 99) = 10,000 nodes

// Names from a fixed pseudo-random sequence, half of them Cyrillic, so the sort has work.
std::string treeText() {
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const auto name = [&](std::string_view prefix) {
    std::string n(prefix);
    n += (next() >> 16) % 2 ? "\xC4\xEB\xE8\xED\xE0 " : "Length ";  // Длина
    n += std::to_string((next() >> 8) % 100000);
    return n;
  };
  std::string text;
  for (int h = 0; h < kHeadings; ++h) {
    text += name("") + "\r\n";
    for (int l = 0; l < kLeaves; ++l)
      text += "\t" + name("") + "|X_in*" + std::to_string(l) + "\r\n";
  }
  return text;
}

void BM_ConversionTreeReadAndSort(benchmark::State& state) {
  const std::string text = treeText();
  for (auto _ : state) {
    kv::app::ConversionTreeLoad load = kv::app::ReadConversionTree(text);
    load.tree.sort();
    benchmark::DoNotOptimize(load.tree.nodeAtIndex(9999));
  }
}
BENCHMARK(BM_ConversionTreeReadAndSort)->Unit(benchmark::kMillisecond);

#ifdef KVORAN_BENCH_APP
void BM_ConversionTreeIntoThePage(benchmark::State& state) {
  kv::bench::ensureQtApplication();
  const kv::bench::ProgramDir dir;
  if (!dir.ok()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  dir.write("Kvoran_UM_Func_Tree.txt", treeText());
  dir.write("Kvoran.ini", "[UM]\r\nTree_UM_SelectedIndex=9999\r\n");
  kv::app::TForm1 form({dir.dir(), kv::app::CommandLine{}});
  form.showMessage = [&state](std::string_view m) { state.SkipWithError(std::string(m).c_str()); };
  form.showError = form.showMessage;
  form.show();
  form.Timer1Timer();
  QCoreApplication::processEvents();
  auto* page = form.findChild<kv::app::ConvertPage*>("TabSheet_Convert");
  if (!page) {
    state.SkipWithError("no conversion page");
    return;
  }
  for (auto _ : state) page->FirstTickTree();
}
BENCHMARK(BM_ConversionTreeIntoThePage)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
