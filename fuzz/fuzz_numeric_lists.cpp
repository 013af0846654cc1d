// Arbitrary lines into both fits and both convolutions. The input is split at its line ends
// into two lists (at the first NUL byte, when there is one): points or signal, then kernel.
// Numeric faults raise the engine's run-time error, an expected outcome; a result that is an
// infinity or a NaN, or anything else escaping, is a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "library/strings/numeric.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"

namespace {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  return lines;
}

void check(bool ok) {
  if (!ok) std::abort();
}

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const kv::engine::ScriptError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  auto& table = kv::HandleTable::instance();
  const auto first = table.add(std::make_unique<kv::LineList>(linesOf(input.substr(0, cut))));
  const auto second = table.add(std::make_unique<kv::LineList>(
      cut == std::string_view::npos ? std::vector<std::string>{"1", "2", "1"}
                                    : linesOf(input.substr(cut + 1))));
  const auto out = table.add(std::make_unique<kv::LineList>());

  guarded([&] {
    double a = 0, b = 0;
    if (kv::lib::Regress_Line(first, a, b)) check(std::isfinite(a) && std::isfinite(b));
  });
  guarded([&] {
    double a = 0, b = 0, c = 0;
    if (kv::lib::Regress_Square(first, a, b, c))
      check(std::isfinite(a) && std::isfinite(b) && std::isfinite(c));
  });
  guarded([&] {
    for (int point : {-1, 0, 1, 2, 7}) {
      long double res = 0;
      if (kv::lib::Get_Value_with_Convolution(point, res, first, second)) check(std::isfinite(res));
    }
  });
  guarded([&] {
    const int n = kv::lib::Treat_Signal_with_Convolution(first, second, out, 0.5L);
    check(n == kv::lib::listOf(out)->count());
    for (const std::string& line : kv::lib::listOf(out)->lines())
      check(line.find("INF") == std::string::npos && line.find("NAN") == std::string::npos);
  });

  table.release(first);
  table.release(second);
  table.release(out);
  return 0;
}
