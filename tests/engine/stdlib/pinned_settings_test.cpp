// Every test of this program runs with the pinned format settings ('.' decimal point,
// ',' thousands, dd.mm.yyyy dates, hh:nn:ss times, English names) and a started engine.
#include <gtest/gtest.h>

#include "engine/engine_init.h"
#include "engine/runtime/values/format_settings.h"

namespace {

class PinnedFormats : public ::testing::Environment {
 public:
  void SetUp() override {
    kv::engine::setFormatSettings(kv::engine::FormatSettings::fixed());
    kv::engine::StartEngine();
  }
  void TearDown() override { kv::engine::ShutdownEngine(); }
};
[[maybe_unused]] ::testing::Environment* const kPinned =
    ::testing::AddGlobalTestEnvironment(new PinnedFormats);

}  // namespace
