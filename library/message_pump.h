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
// The hook that runs the event loop whatever the pump's own pacing (Application_ProcessMessages
// always runs it); without one, processMessagesNow runs the pump.
void setForcedMessagePump(std::function<void()> pump);
void processMessagesNow();

}  // namespace kv::lib
