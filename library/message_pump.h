// Long-running library routines let the application handle its events between steps. The
// application installs its event processing here; without one (tests, tools) pumping does
// nothing.
#pragma once

#include <functional>

namespace kv::lib {

// Installs the hook; an empty function removes it.
void setMessagePump(std::function<void()> pump);
// Runs the installed hook once.
void pumpMessages();

}  // namespace kv::lib
