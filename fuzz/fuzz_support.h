// Shared set-up of the fuzz targets: the engine is started once per process, and only the
// engine's own error class counts as an expected outcome; anything else escapes and is
// reported by libFuzzer as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/engine_init.h"

namespace kv::fuzz {

inline void StartEngineOnce() {
  static kv::engine::EngineScope engine;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The four built-in languages; a fuzz input picks one with its first byte.
inline constexpr std::string_view kLanguages[] = {"PascalScript", "C++Script", "JScript",
                                                  "BasicScript"};

}  // namespace kv::fuzz
