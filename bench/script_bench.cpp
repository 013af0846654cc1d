// Name lookup in scopes with hundreds of items, as the main window's script holds them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/items.h"
#include "engine/runtime/script.h"

namespace {

using namespace kv::engine;

// Adds n integer variables named prefix + "_Function_" + index and returns the names in the order
// added; prefix "Kv" and n 3 give Kv_Function_0 to Kv_Function_2.
std::vector<std::string> fill(TfsScript& s, const std::string& prefix, int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    names.push_back(prefix + "_Function_" + std::to_string(i));
    s.Add(std::make_unique<TfsVariable>(names.back(), tcInteger, "Integer"));
  }
  return names;
}

void BM_FindLocal(benchmark::State& state) {
  TfsScript s;
  const std::vector<std::string> names = fill(s, "Kv", static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.FindLocal(names[i]));
    // Stepping by 7 modulo the count visits the names out of insertion order; with 10 names the
    // order is 0, 7, 4, 1, 8 and so on.
    i = (i + 7) % names.size();
  }
}
BENCHMARK(BM_FindLocal)->Arg(10)->Arg(400)->Arg(4000);

// A name of the root scope looked up from a routine's scope: three levels up.
void BM_FindThroughChain(benchmark::State& state) {
  TfsScript root, main, local;
  const std::vector<std::string> rootNames = fill(root, "Std", 62);
  fill(main, "App", static_cast<int>(state.range(0)));
  // local holds no items of its own, so each lookup of a root name starts with two scopes that
  // lack it.
  main.Parent = &root;
  local.Parent = &main;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(local.Find(rootNames[i]));
    i = (i + 1) % rootNames.size();
  }
}
BENCHMARK(BM_FindThroughChain)->Arg(10)->Arg(400);

void BM_FindMissing(benchmark::State& state) {
  TfsScript root, main;
  fill(root, "Std", 62);
  fill(main, "App", static_cast<int>(state.range(0)));
  main.Parent = &root;
  // No item of either scope has this name, so each iteration times a failed lookup from main,
  // whose parent is root.
  for (auto _ : state) benchmark::DoNotOptimize(main.Find("NoSuchName"));
}
BENCHMARK(BM_FindMissing)->Arg(400);

}  // namespace
