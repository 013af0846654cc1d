// The automation service's speed on a private session bus: EvalExpr of the sample expression
// from one client and from eight client processes at once, against a bare QtDBus echo server
// on the same bus as the baseline (calls/s, p50, p99); and the engine's reset, registration
// and evaluation with and without a 100-line user constants file.
//
//   automation_bench [benchmark flags]
//
// The program is also its own helper processes: "--echo" serves the echo, "--client NAME PATH
// N" makes N calls and prints their latencies in microseconds.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/calculator_engine.h"
#include "engine/runtime/engine_init.h"
#include "platform/file_io.h"

namespace {

using Clock = std::chrono::steady_clock;
// The one expression text that the engine benchmark evaluates and that every bus call sends, so
// the echo, bus and engine figures all use the same input.
constexpr const char* kSample = "10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))";

// Answers each message on its path by sending back a reply that carries the call's own arguments,
// with no parsing or evaluation, so its timings give the bare bus round trip.
class Echo : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    c.send(m.createReply(m.arguments()));
    return true;
  }
};

// The interface is "Kvoran.ITools" only when the name is exactly "Kvoran.Tools"; every other name
// gets "Echo", which Echo::handleMessage never looks at. The arguments are the sample text and the
// integer 0.
QDBusMessage callOf(const std::string& name, const std::string& path) {
  QDBusMessage m = QDBusMessage::createMethodCall(
      QString::fromStdString(name), QString::fromStdString(path),
      name == "Kvoran.Tools" ? QStringLiteral("Kvoran.ITools") : QStringLiteral("Echo"),
      QStringLiteral("EvalExpr"));
  m << QString::fromLatin1(kSample) << 0;
  return m;
}

// Each latency runs from just before the blocking call until its reply is back, with a 30-second
// timeout. A reply that is not a ReplyMessage (an error or a timeout) aborts the whole process, so
// a failed client shows up as missing output in eightClients.
std::vector<double> timedCalls(QDBusConnection& bus, const QDBusMessage& m, int n) {
  std::vector<double> us;
  us.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const auto t = Clock::now();
    const QDBusMessage r = bus.call(m, QDBus::Block, 30000);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    if (r.type() != QDBusMessage::ReplyMessage) std::abort();
  }
  return us;
}

// The samples are sorted and the percentiles are read by index. With 4000 samples, p50 is us[2000]
// and p99 is us[3960]. The rate is the sample count divided by the wall time the caller measured.
void report(benchmark::State& state, std::vector<double> us, double seconds) {
  std::sort(us.begin(), us.end());
  state.counters["calls_per_s"] = double(us.size()) / seconds;
  state.counters["p50_ms"] = us[us.size() / 2] / 1000;
  state.counters["p99_ms"] = us[us.size() * 99 / 100] / 1000;
}

// This is the setup that main builds and the benchmarks read through the global pointer: the
// temporary directory, the daemon and echo pids, the instance path from CreateInstance, and the
// benchmark's own named connection.
struct World {
  std::string dir;
  pid_t daemon = 0;
  pid_t echo = 0;
  std::string instance;
  std::unique_ptr<QDBusConnection> bus;
};
World* world = nullptr;
std::string self;

// Each iteration makes one call on the shared connection. The wall time spans the whole loop, so
// calls_per_s also counts the framework's per-iteration overhead.
void oneClient(benchmark::State& state, const std::string& name, const std::string& path) {
  const QDBusMessage m = callOf(name, path);
  std::vector<double> us;
  const auto t = Clock::now();
  for (auto _ : state) {
    auto one = timedCalls(*world->bus, m, 1);
    us.push_back(one[0]);
  }
  report(state, us, std::chrono::duration<double>(Clock::now() - t).count());
}

// Each iteration starts eight copies of this program in client mode through popen, so they run at
// the same time, and then reads their output one pipe after another. The measured time therefore
// also includes process start-up and each child's own connection and CreateInstance.
void eightClients(benchmark::State& state, const std::string& name, const std::string& path) {
  for (auto _ : state) {
    std::vector<FILE*> outs;
    const auto t = Clock::now();
    for (int c = 0; c < 8; ++c) {
      const std::string command = self + " --client " + name + " " + path + " 500";
      outs.push_back(popen(command.c_str(), "r"));
    }
    std::vector<double> us;
    for (FILE* f : outs) {
      double v;
      while (std::fscanf(f, "%lf", &v) == 1) us.push_back(v);
      pclose(f);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t).count();
    // With UseManualTime, this wall time replaces the framework's own timing for the iteration.
    state.SetIterationTime(seconds);
    // 8 clients × 500 calls = 4000 lines; any shortfall means a child aborted or printed less.
    if (us.size() != 4000) state.SkipWithError("a client failed");
    else report(state, us, seconds);
  }
}

void BM_EvalExpr_OneClient(benchmark::State& s) { oneClient(s, "Kvoran.Tools", world->instance); }
void BM_Echo_OneClient(benchmark::State& s) { oneClient(s, "Kvoran.Echo", "/Echo"); }
void BM_EvalExpr_EightClients(benchmark::State& s) {
  // For "Kvoran.Tools", clientMain replaces this path with the one its own CreateInstance returns.
  eightClients(s, "Kvoran.Tools", "/Kvoran/Tools");
}
void BM_Echo_EightClients(benchmark::State& s) { eightClients(s, "Kvoran.Echo", "/Echo"); }
BENCHMARK(BM_Echo_OneClient)->MinTime(2);
BENCHMARK(BM_EvalExpr_OneClient)->MinTime(2);
BENCHMARK(BM_Echo_EightClients)->Iterations(3)->UseManualTime();
BENCHMARK(BM_EvalExpr_EightClients)->Iterations(3)->UseManualTime();

// Reset, registration and the sample's evaluation, as the expression page does.
void BM_ResetRegisterEvaluate(benchmark::State& state) {
  const std::string dir = world->dir + "/consts" + std::to_string(state.range(0)) + "/";
  std::filesystem::create_directories(dir);
  std::string lines;
  for (int i = 0; i < state.range(0); ++i)
    lines += "USER_CONST_" + std::to_string(i) + " Integer " + std::to_string(i) + "\r\n";
  // With 0 constants no file is written at all.
  if (state.range(0)) kv::writeFileBytes(dir + "Kvoran_Consts.txt", lines);
  kv::app::CalculatorEngine calc(dir);
  for (auto _ : state) benchmark::DoNotOptimize(calc.EvaluateExpression(kSample));
}
BENCHMARK(BM_ResetRegisterEvaluate)->Arg(0)->Arg(100);

// The bus address comes from the environment that main set before starting the children. For the
// tools service the client makes its own instance. Each latency is printed with one decimal on its
// own line, in the form the parent reads back with %lf.
int clientMain(const std::string& name, const std::string& path, int n) {
  QDBusConnection bus = QDBusConnection::connectToBus(
      QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("client"));
  std::string target = path;
  if (name == "Kvoran.Tools") {
    const QDBusMessage r = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("Kvoran.Tools"), QStringLiteral("/Kvoran/Tools"),
        QStringLiteral("Kvoran.ClassFactory"), QStringLiteral("CreateInstance")));
    target = r.arguments().value(0).value<QDBusObjectPath>().path().toStdString();
  }
  for (double us : timedCalls(bus, callOf(name, target), n)) std::printf("%.1f\n", us);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The children re-execute this same binary, found through /proc, whatever argv[0] held.
  self = std::filesystem::read_symlink("/proc/self/exe").string();
  QCoreApplication app(argc, argv);
  // The echo child joins through sessionBus, which uses the DBUS_SESSION_BUS_ADDRESS it inherits.
  // It registers the object before the name, so the name that main polls for only appears once
  // /Echo can answer.
  if (argc >= 2 && std::string(argv[1]) == "--echo") {
    Echo echo;
    QDBusConnection::sessionBus().registerVirtualObject(QStringLiteral("/Echo"), &echo);
    QDBusConnection::sessionBus().registerService(QStringLiteral("Kvoran.Echo"));
    return app.exec();
  }
  if (argc >= 5 && std::string(argv[1]) == "--client") return clientMain(argv[2], argv[3], std::atoi(argv[4]));

  kv::engine::EngineScope engine;
  World w;
  world = &w;
  char pattern[] = "/tmp/kv_autobench_XXXXXX";
  w.dir = mkdtemp(pattern);
  std::filesystem::create_directories(w.dir + "/xdg");
  std::filesystem::create_directories(w.dir + "/prog");
  // The private bus listens in the temporary directory, lets any connection own any name and send
  // anywhere, and raises the limit on pending replies per connection to 50000.
  kv::writeFileBytes(w.dir + "/bus.conf",
                     "<busconfig><type>session</type><listen>unix:dir=" + w.dir +
                         "</listen><standard_session_servicedirs/>"
                         "<limit name=\"max_replies_per_connection\">50000</limit>"
                         "<policy context=\"default\"><allow send_destination=\"*\"/>"
                         "<allow own=\"*\"/></policy></busconfig>\n");
  // These are set before the daemon, the registration command and the children start, so all of
  // them inherit the values.
  setenv("XDG_DATA_HOME", (w.dir + "/xdg").c_str(), 1);
  setenv("KVORAN_PROGRAM_DIR", (w.dir + "/prog/").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // With --fork, the daemon prints its address line and then its pid to the pipe. The pid read is
  // the one signalled at the end.
  FILE* d = popen(("dbus-daemon --config-file=" + w.dir +
                   "/bus.conf --fork --print-address=1 --print-pid=1").c_str(), "r");
  char address[512] = {};
  if (!std::fgets(address, sizeof address, d)) return 1;
  if (std::fscanf(d, "%d", &w.daemon) != 1) return 1;
  pclose(d);
  std::string a = address;
  // Drops the trailing newline that fgets keeps.
  a.erase(a.find_last_not_of('\n') + 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
  // A non-zero exit from the registration command ends the run with status 1.
  if (std::system((std::string(KVORAN_PROGRAM) + " -RegServer").c_str()) != 0) return 1;
  w.echo = fork();
  if (w.echo == 0) {
    execl(self.c_str(), self.c_str(), "--echo", nullptr);
    // _exit skips the parent's exit handlers and destructors in the child when exec fails.
    _exit(127);
  }
  w.bus = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(QString::fromStdString(a), QStringLiteral("bench")));
  // The object path returned here is the target of the one-client EvalExpr benchmark.
  const QDBusMessage r = w.bus->call(QDBusMessage::createMethodCall(
      QStringLiteral("Kvoran.Tools"), QStringLiteral("/Kvoran/Tools"),
      QStringLiteral("Kvoran.ClassFactory"), QStringLiteral("CreateInstance")));
  w.instance = r.arguments().value(0).value<QDBusObjectPath>().path().toStdString();
  // Polls every 10 ms, with no limit, until the echo child owns its name.
  while (!w.bus->interface()->isServiceRegistered(QStringLiteral("Kvoran.Echo")).value())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  // The framework parses its flags only after the bus setup is complete.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Asks the daemon for the server's pid; a value of 0 skips the kill. The echo child is killed
  // and reaped, the daemon gets SIGTERM, and errors from removing the directory are ignored.
  const uint server = w.bus->interface()->servicePid(QStringLiteral("Kvoran.Tools")).value();
  if (server) kill(pid_t(server), SIGKILL);
  kill(w.echo, SIGKILL);
  waitpid(w.echo, nullptr, 0);
  kill(w.daemon, SIGTERM);
  std::error_code ec;
  std::filesystem::remove_all(w.dir, ec);
  return 0;
}
