// Every test of a program linked with this file runs with the pinned settings: '.' decimal
// point, dd.mm.yyyy dates, hh:nn:ss times, English names.
#include <gtest/gtest.h>

#include "engine/runtime/values/format_settings.h"

namespace kv::engine {
namespace {

class PinnedFormats : public ::testing::Environment {
 public:
  void SetUp() override { setFormatSettings(FormatSettings::fixed()); }
};
[[maybe_unused]] ::testing::Environment* const kPinned =
    ::testing::AddGlobalTestEnvironment(new PinnedFormats);

}  // namespace
}  // namespace kv::engine
