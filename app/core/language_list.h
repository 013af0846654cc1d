// The names of the engine's languages for the window's language list (the engine's grammar
// headers stay out of the Qt sources).
#pragma once

#include "platform/line_list.h"

namespace kv::app {

// The registered language names in registration order.
kv::LineList SupportedLanguages();

}  // namespace kv::app
