// The automation service's speed: client processes calling EvalExpr of the sample expression
// on the calculator started by a private bus, against a bare QtDBus echo on the same bus
// (calls/s, p50, p99), with 1 and with 8 clients at once; and the reset, registration and
// evaluation of every evaluation with and without a 100-line constants file.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/app_bench_support.h"

#ifdef KVORAN_BENCH_APP
#include "app/core/calculator_engine.h"
#endif

namespace {

constexpr const char* kSample = "10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))";

#ifdef KVORAN_BENCH_BUS

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

// A private session bus for the program's life, with the calculator registered for
// activation and the echo beside it; both are started by the bus at their first call.
class BusRig {
 public:
  BusRig() {
    char pattern[] = "/tmp/kv_bench_bus_XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/xdg/dbus-1/services");
    std::filesystem::create_directories(dir_ + "/prog");
    setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
    setenv("KVORAN_PROGRAM_DIR", (dir_ + "/prog/").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::istringstream lines(
        output("dbus-daemon --session --fork --print-address=1 --print-pid=1 "
               "--address=unix:dir=" +
               dir_));
    std::string address;
    std::getline(lines, address);
    lines >> daemon_;
    if (address.empty() || daemon_ <= 0) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    output(quoted(KVORAN_BENCH_KVORAN) + " -RegServer");
    kv::writeFileBytes(dir_ + "/xdg/dbus-1/services/Kvoran.BenchEcho.service",
                       "[D-BUS Service]\nName=Kvoran.BenchEcho\nExec=" +
                           quoted(KVORAN_BENCH_BUS_PEER) + " echo\n");
    ok_ = std::filesystem::exists(dir_ + "/xdg/dbus-1/services/Kvoran.Tools.service");
  }
  ~BusRig() {
    // The servers end with their bus.
    if (daemon_ > 0) kill(daemon_, SIGTERM);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string dir_;
  pid_t daemon_ = 0;
  bool ok_ = false;
};

BusRig& rig() {
  static BusRig r;
  return r;
}

// One round: `clients` processes at once, `calls` each; the rate over the whole round and
// the latencies of every call.
void clientsCalling(benchmark::State& state, const char* name, const char* factory) {
  if (!rig().ok()) {
    state.SkipWithError("no private bus");
    return;
  }
  const int clients = static_cast<int>(state.range(0));
  const int calls = 2000;
  double rate = 0;
  std::vector<long long> latencies;
  for (auto _ : state) {
    std::vector<FILE*> running;
    for (int i = 0; i < clients; ++i)
      running.push_back(popen((quoted(KVORAN_BENCH_BUS_PEER) + " client " + name + " " + factory +
                               " " + std::to_string(calls) + " " + quoted(kSample))
                                  .c_str(),
                              "r"));
    long long start = 0;
    long long end = 0;
    long long total = 0;
    latencies.clear();
    for (FILE* p : running) {
      int n = 0;
      long long s = 0;
      long long e = 0;
      if (!p || std::fscanf(p, "%d %lld %lld", &n, &s, &e) != 3) {
        if (p) pclose(p);
        state.SkipWithError("a client failed");
        return;
      }
      for (long long l; std::fscanf(p, "%lld", &l) == 1;) latencies.push_back(l);
      pclose(p);
      total += n;
      start = start == 0 ? s : std::min(start, s);
      end = std::max(end, e);
    }
    rate = static_cast<double>(total) / (static_cast<double>(end - start) / 1e9);
    state.SetIterationTime(static_cast<double>(end - start) / 1e9);
  }
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies.empty() ? 0.0
                             : static_cast<double>(latencies[static_cast<std::size_t>(
                                   q * static_cast<double>(latencies.size() - 1))]) /
                                   1e6;
  };
  state.counters["calls_per_s"] = rate;
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
}

void BM_ToolsEvalExpr(benchmark::State& state) {
  clientsCalling(state, "Kvoran.Tools", "/Kvoran/Tools");
}
void BM_BareEcho(benchmark::State& state) {
  clientsCalling(state, "Kvoran.BenchEcho", "/Kvoran/BenchEcho");
}
BENCHMARK(BM_BareEcho)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolsEvalExpr)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#endif  // KVORAN_BENCH_BUS

#ifdef KVORAN_BENCH_APP

// What every evaluation does: reset, registration (with the constants file, when there is
// one), then the evaluation. Arg 0: no constants file; 100: a file of 100 constants.
void BM_EvaluationWithConstantsFile(benchmark::State& state) {
  kv::bench::ensureQtApplication();
  kv::bench::ProgramDir dir;
  if (state.range(0) > 0) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
      text += "USER_CONST_" + std::to_string(i) + " Extended " + std::to_string(i) + ".25\r\n";
    dir.write("Kvoran_Consts.txt", text);
  }
  kv::app::CalculatorEngine calc(dir.dir());
  for (auto _ : state) benchmark::DoNotOptimize(calc.EvaluateExpression(kSample));
}
BENCHMARK(BM_EvaluationWithConstantsFile)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

#endif  // KVORAN_BENCH_APP

}  // namespace
