// The product's own details shown to users (the about box, the settings' ABOUT section and
// the template of the conversion script).
#pragma once

#include <string_view>

namespace kv::app {

inline constexpr std::string_view kProductWebAddress = "https://kvoran.example.org";

}  // namespace kv::app
