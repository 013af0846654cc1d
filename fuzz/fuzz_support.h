// Shared set-up of the fuzz targets: the engine is started once per process, and only the
// engine's own error class counts as an expected outcome; anything else escapes and is
// reported by libFuzzer as a crash.
#pragma once

#include <array>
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

// The text cut at its first N - 1 NUL bytes into N parts; the last part holds the rest, and
// parts past the end of the text are empty.
template <std::size_t N>
std::array<std::string_view, N> CutAtNuls(std::string_view rest) {
  std::array<std::string_view, N> parts;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const auto cut = rest.find('\0');
    parts[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  parts[N - 1] = rest;
  return parts;
}

// The four built-in languages; a fuzz input picks one with its first byte.
inline constexpr std::string_view kLanguages[] = {"PascalScript", "C++Script", "JScript",
                                                  "BasicScript"};

}  // namespace kv::fuzz
