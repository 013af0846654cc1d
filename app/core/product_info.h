// What the program says of itself: its web address (the about box's link and the conversion
// script's template share it).
#pragma once

#include <string_view>

namespace kv::app {

inline constexpr std::string_view kProductWebAddress = "https://kvoran.org/";

}  // namespace kv::app
