// The download of a 64 MiB body from a loopback responder: ours (libcurl into a temporary
// file, renamed when complete) against the curl program writing the same body with -o. The
// figure to watch is the ratio of the two bytes_per_second rates.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/http_download.h"
#include "tests/support/http_responder.h"

// Passed to posix_spawnp below so that the spawned curl runs with this process's environment.
extern char** environ;

namespace {

// 64 << 20 is 67,108,864 bytes; the same constant sizes the served body and the byte count
// reported by both benchmarks.
constexpr std::size_t kBodySize = 64u << 20;

kv::test::HttpResponder& responder() {
  // A function-local static is built once, on first use, and the responder is never deleted, so
  // both benchmarks share one server and one body.
  static kv::test::HttpResponder* server = [] {
    auto* s = new kv::test::HttpResponder;
    std::string body(kBodySize, '\0');
    // The multiply binds before the shift, so the byte is (i * 131) >> 3 truncated to char; for i
    // = 8 that is 1048 >> 3 = 131.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 >> 3);
    s->setBody(std::move(body));
    return s;
  }();
  return *server;
}

std::string targetFile() {
  // The process id keeps concurrent benchmark processes apart; within one process both benchmarks
  // reuse this path and each iteration overwrites it.
  return (std::filesystem::temp_directory_path() / ("kv_bench_" + std::to_string(::getpid())))
      .string();
}

void BM_DownloadToFile(benchmark::State& state) {
  const std::string url = responder().url("/ok");
  const std::string target = targetFile();
  for (auto _ : state) {
    const auto r = kv::sys::downloadToFile(url, target);
    if (r.status != kv::sys::DownloadStatus::Done) state.SkipWithError(r.detail.c_str());
  }
  std::filesystem::remove(target);
  // The rate assumes every iteration delivered the whole body, so it is iterations times 64 MiB
  // over the measured time.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_DownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CurlProgram(benchmark::State& state) {
  const std::string url = responder().url("/ok");
  const std::string target = targetFile();
  std::vector<std::string> argv = {"curl", "-s", "-o", target, url};
  std::vector<char*> raw;
  // The pointers point into the strings held by argv, so argv must stay alive and unchanged while
  // raw is used.
  for (auto& a : argv) raw.push_back(a.data());
  // posix_spawnp needs the argument array to end in a null pointer.
  raw.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    // posix_spawnp looks up "curl" on the PATH; any non-zero return is reported as not found, and
    // break ends the loop.
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, raw.data(), environ) != 0) {
      state.SkipWithError("curl not found");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Both a signal (not WIFEXITED) and a non-zero exit code count as a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}
// Real time is needed here because the transfer happens in the child, whose CPU time is not this
// process's.
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
