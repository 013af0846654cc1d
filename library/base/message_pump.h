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

// Whether the user asked the run in progress to stop. The application installs the question
// while a run executes (an empty function removes it); a long routine that pumps (a download)
// ends early on it and leaves the stop itself to the engine's next statement.
void setStopQuery(std::function<bool()> query);
bool stopRequested();

}  // namespace kv::lib
