// Member calls through the late-binding channel: a script calls a two-argument method of an
// in-process object a million times, beside the script-routine calls of calls.pas. The
// per_call counters compare the two; allocs_per_call counts the heap allocations of one call
// (its argument array alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "engine/engine_init.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/ole_registry.h"
#include "engine/stdlib/functions.h"
#include "platform/cp1251.h"

namespace {

// A plain counter, read before and after each script run in runCalls.
std::size_t allocations = 0;

}  // namespace

// Counts every allocation of the benchmark program (a plain increment).
void* operator new(std::size_t size) {
  // This replaces the global operator new, and the default array form forwards to it, so array
  // allocations are counted as well.
  ++allocations;
  // A request for zero bytes is turned into one, so a successful allocation never returns null; a
  // null from malloc becomes std::bad_alloc.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both delete forms free with std::free to match the malloc in operator new.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace kv::engine;

// An object that answers only to the name "Add" and returns the integer sum of its two arguments.
class Adder final : public Dispatch {
 public:
  OleStatus lookup(std::string_view name, DispId& id) override {
    // The id is set to 1 even for an unknown name; invoke does not look at the id.
    id = 1;
    return kv::cp1251::sameTextAscii(name, "Add") ? kOleOk : kOleUnknownName;
  }
  OleStatus invoke(DispId, DispatchFlags, std::span<Variant> args, ByRefMask,
                   Variant* result) override {
    // Any argument count other than two is refused before the arguments are read.
    if (args.size() != 2) return kOleBadParamCount;
    // result may be null when the caller does not want a value, and then nothing is written.
    if (result) *result = Variant(args[0].toInt() + args[1].toInt());
    return kOleOk;
  }
};

std::string program(const char* name) {
  // KVORAN_BENCH_SOURCE_DIR must expand to a string literal, so that it concatenates with
  // "/pascal/".
  std::ifstream in(std::string(KVORAN_BENCH_SOURCE_DIR "/pascal/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void runCalls(benchmark::State& state, const std::string& text, double calls) {
  StartEngine();
  // Swallows the script's closing ShowMessage so that it does not stop or print during the
  // benchmark.
  SetShowMessageHook([](std::string_view) {});
  // Registers the factory that CreateOleObject in the script uses for this ProgId.
  RegisterProgId("Kvoran.BenchAdder", [] { return DispatchPtr(makeIntrusive<Adder>()); });
  TfsScript script;
  script.Parent = GlobalScript();
  script.Lines.setText(text);
  // The script is compiled once, outside the timed loop, so only Execute is measured.
  if (!script.Compile()) {
    state.SkipWithError(script.ErrorMsg.c_str());
    return;
  }
  std::size_t allocs = 0;
  for (auto _ : state) {
    const std::size_t before = allocations;
    script.Execute();
    // The difference counts every allocation made during Execute.
    allocs += allocations - before;
  }
  const double runs = static_cast<double>(state.iterations());
  // kIsRate divides by the elapsed time and kInvert turns the result over, giving seconds per
  // call; 1e6 calls in 0.05 s show as 50 ns.
  state.counters["per_call"] =
      benchmark::Counter(runs * calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_call"] = static_cast<double>(allocs) / (runs * calls);
  // The registration and the hook are undone after the loop, so any later benchmark starts without
  // them.
  UnregisterProgId("Kvoran.BenchAdder");
  SetShowMessageHook(nullptr);
}

void BM_MemberCalls(benchmark::State& state) {
  runCalls(state,
           "var o: Variant; i, r: Integer;\n"
           "begin\n"
           "  o := CreateOleObject('Kvoran.BenchAdder');\n"
           "  for i := 1 to 1000000 do\n"
           "    r := o.Add(i, 2);\n"
           "  ShowMessage(r);\n"
           "end.",
           1e6);
}
BENCHMARK(BM_MemberCalls)->Unit(benchmark::kMillisecond);

void BM_RoutineCalls(benchmark::State& state) {
  // 2e5 is the number of calls that the per-call counters divide by for calls.pas.
  runCalls(state, program("calls.pas"), 2e5);
}
BENCHMARK(BM_RoutineCalls)->Unit(benchmark::kMillisecond);

}  // namespace
