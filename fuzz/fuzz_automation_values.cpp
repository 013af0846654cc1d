// Values from the bus: a value tree built from the input's bytes goes through the codec and
// then through the member argument conversion of every member, against a host with a plain
// window. Only the codec's and the members' own errors may come out.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/automation/automation_errors.h"
#include "app/automation/member_table.h"
#include "app/automation/tools_object.h"
#include "app/automation/value_codec.h"
#include "engine/engine_init.h"
#include "fuzz_support.h"

namespace {

using namespace kv::app::automation;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::int64_t number() {
    std::int64_t n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | byte();
    return n;
  }
};

// Codes near the real ones, so that most trees get past the first check.
constexpr std::uint16_t kTypes[] = {0,  1,  2,   3,      4,      5,      6,      7,
                                    8,  9,  10,  11,     12,     16,     17,     18,
                                    19, 20, 256, 0x200C, 0x2003, 0x2008, 0x2011, 99};
constexpr char kPayloads[] = "snidxbyquoa?";

WireValue tree(Reader& r, int depth) {
  WireValue w;
  const std::uint8_t t = r.byte();
  w.type = t < 200 ? kTypes[t % std::size(kTypes)] : std::uint16_t(r.byte() << 8 | r.byte());
  w.payload = kPayloads[r.byte() % (sizeof kPayloads - 1)];
  w.integer = r.number();
  std::uint64_t bits = static_cast<std::uint64_t>(r.number());
  __builtin_memcpy(&w.real, &bits, sizeof w.real);
  const std::size_t textSize = r.byte() % 16;
  for (std::size_t i = 0; i < textSize; ++i) w.text += static_cast<char>(r.byte());
  if (w.payload == 'a' && depth < 40) {
    const int dims = r.byte() % 70;
    for (int d = 0; d < dims && r.at < r.size; ++d)
      w.bounds.emplace_back(static_cast<std::int8_t>(r.byte()), static_cast<std::int8_t>(r.byte()));
    const int count = r.byte() % 8;
    for (int i = 0; i < count && r.at < r.size; ++i) w.elements.push_back(tree(r, depth + 1));
  }
  return w;
}

class PlainHost : public ToolsHost {
 public:
  PlainHost() : calc_("/nonexistent/") {}
  kv::app::CalculatorEngine& calculator() override { return calc_; }
  bool windowVisible() const override { return visible_; }
  void setWindowVisible(bool v) override { visible_ = v; }
  bool windowStayOnTop() const override { return top_; }
  void setWindowStayOnTop(bool v) override { top_ = v; }
  std::string batchStatus() const override { return status_; }
  void setBatchStatus(std::string_view s) override { status_ = s; }
  void showDesktopWindow(std::uint32_t, int) override {}
  void pumpMessages() override {}

 private:
  kv::app::CalculatorEngine calc_;
  bool visible_ = false;
  bool top_ = false;
  std::string status_;
};

// Members that touch nothing outside the process: property reads and writes, the status,
// the 1C members and the list of no files.
constexpr int kSafeMembers[] = {1,  3,  4,  6,  7,  9,  10, 11, 12, 13, 14,
                                15, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kv::engine::EngineScope engine;
  static PlainHost host;
  Reader r{data, size};
  std::vector<kv::engine::Variant> args;
  const int count = r.byte() % 4;
  for (int i = 0; i < count; ++i) {
    try {
      const kv::engine::Variant v = FromWire(tree(r, 0), nullptr);
      // What was read goes back to the bus unchanged in kind.
      (void)ToWire(v, nullptr);
      args.push_back(v);
    } catch (const AutomationError& e) {
      if (e.status() != OleStatus::TypeMismatch) std::abort();
    }
  }
  const int id = kSafeMembers[r.byte() % std::size(kSafeMembers)];
  const auto kind = static_cast<CallKind>(1 + r.byte() % 4);
  const auto tools = kv::engine::makeIntrusive<ToolsObject>(host, ToolsObject::Client::InProcess);
  try {
    (void)tools->callMember(id, kind, args);
  } catch (const AutomationError&) {
  }
  return 0;
}
