// The help browser over 100,000 entries with a 5 MB description: a click on a list entry
// (its "[name]" found in the description) and one step of the description search, in the
// model and through the open window (the list's click shown: row, selection, scrolling).
// Target: each under 50 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/core/help_index.h"
#include "bench/app_bench_support.h"

#ifdef KVORAN_BENCH_APP
#include <QListWidget>

#include "app/help_browser.h"
#endif

namespace {

constexpr int kEntries = 100000;

std::string entryName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "Func_%06d", i);
  return name;
}

// The list file and the description: "[name]", the prototype, an empty line (about 52 bytes
// an entry).
void writeHelpFiles(const kv::bench::ProgramDir& dir) {
  std::string list;
  std::string description;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = entryName(i);
    list += name + "\r\n";
    description += "[" + name + "]\r\nfunction " + name + "(X: Integer): string;\r\n\r\n";
  }
  dir.write(std::string(kv::app::help_text::kListFile), list);
  dir.write(std::string(kv::app::help_text::kFuncFile), description);
}

kv::app::HelpPrompts answeringYes() {
  kv::app::HelpPrompts prompts;
  prompts.ask = [](std::string_view) { return kv::app::HelpAnswer::Yes; };
  prompts.show = [](std::string_view) {};
  return prompts;
}

// Clicks spread over the list, the far end included.
int clickedRow(std::int64_t n) {
  return static_cast<int>((n * 7919) % kEntries);
}

void BM_HelpClickInTheModel(benchmark::State& state) {
  const kv::bench::ProgramDir dir;
  writeHelpFiles(dir);
  kv::app::HelpBrowser help(answeringYes());
  help.Execute(dir.dir(), "");
  help.Timer1Timer();
  state.counters["description_MB"] = static_cast<double>(help.description().size()) / 1e6;
  std::int64_t n = 0;
  for (auto _ : state) {
    help.ListFuncClick(n == 0 ? kEntries - 1 : clickedRow(n));
    ++n;
    benchmark::DoNotOptimize(help.descriptionSelection.start);
  }
}
BENCHMARK(BM_HelpClickInTheModel)->Unit(benchmark::kMillisecond);

// One step: from the description's start to a text near its end.
void BM_HelpDescriptionSearchStep(benchmark::State& state) {
  const kv::bench::ProgramDir dir;
  writeHelpFiles(dir);
  kv::app::HelpBrowser help(answeringYes());
  help.Execute(dir.dir(), "");
  help.Timer1Timer();
  help.RE_FuncEnter();
  const std::string last = entryName(kEntries - 1) + "(x";
  for (auto _ : state) benchmark::DoNotOptimize(help.Search(0, last));
}
BENCHMARK(BM_HelpDescriptionSearchStep)->Unit(benchmark::kMillisecond);

// One step of the list search whose only hit is the last entry.
void BM_HelpListSearchStep(benchmark::State& state) {
  const kv::bench::ProgramDir dir;
  writeHelpFiles(dir);
  kv::app::HelpBrowser help(answeringYes());
  help.Execute(dir.dir(), "");
  help.Timer1Timer();
  const std::string last = entryName(kEntries - 1);
  for (auto _ : state) benchmark::DoNotOptimize(help.Search(0, last));
}
BENCHMARK(BM_HelpListSearchStep)->Unit(benchmark::kMillisecond);

#ifdef KVORAN_BENCH_APP
void BM_HelpClickInTheWindow(benchmark::State& state) {
  kv::bench::ensureQtApplication();
  const kv::bench::ProgramDir dir;
  writeHelpFiles(dir);
  kv::app::TDlg_ListFunc_Scripts window(dir.dir(), dir.dir());
  window.model().prompts() = answeringYes();
  // The timed clicks run while the window is open; then it closes.
  window.runModal = [&state](QDialog& d) {
    d.show();
    QCoreApplication::processEvents();
    auto* list = d.findChild<QListWidget*>("ListFunc");
    if (!list || list->count() != kEntries) {
      state.SkipWithError("the list was not filled");
      return 0;
    }
    std::int64_t n = 0;
    for (auto _ : state) {
      QListWidgetItem* item = list->item(n == 0 ? kEntries - 1 : clickedRow(n));
      ++n;
      emit list->itemClicked(item);
      QCoreApplication::processEvents();
    }
    return 0;
  };
  window.Execute("");
}
BENCHMARK(BM_HelpClickInTheWindow)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
