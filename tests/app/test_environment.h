// The environment of the application's test programs: the engine started once for the
// program, the engine's number and date texts pinned, a Qt application when widgets are
// tested, and the in-memory clipboard.
#pragma once

#include <gtest/gtest.h>

#include "engine/engine_init.h"
#include "engine/runtime/values/format_settings.h"

namespace kv::app::test {

class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine::StartEngine();
  }
  void TearDown() override { engine::ShutdownEngine(); }
};

}  // namespace kv::app::test
