// The size of the screen the program shows its windows on, for every part that asks it (the
// scripts' SYS_ScreenWidth and SYS_ScreenHeight, the grids' column limit). The GUI installs
// the provider; without one there is no screen and the size is 0 x 0.
#pragma once

#include <cstdint>
#include <functional>

namespace kv {

struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

using ScreenSizeProvider = std::function<ScreenSize()>;

// Installs the provider (an empty one: no screen); returns the previous one.
ScreenSizeProvider setScreenSizeProvider(ScreenSizeProvider provider);
ScreenSize screenSize();

}  // namespace kv
