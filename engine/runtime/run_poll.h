// Run control between statements: a host's poll, called about every kPollInterval of run
// time, and the stop a host requests. Every statement and every loop turn ticks a countdown;
// only when it runs out does the engine look at the clock, walk the scope chain for a poll
// handler and a stop request, and set the next countdown from how fast the last ones ran.
//
//   script.OnPoll = [&] { pumpEvents(); };   // the window stays live in `while true do ;`
//   ... a click handled there: script.RequestStop();
//   script.Execute();   // raises TfsStopError at the next statement; finally blocks run
#pragma once

#include <chrono>

#include "engine/runtime/values/errors.h"

namespace kv::engine {

class TfsScript;

// The stop of a run the host asked for. A try/except block does not handle it (it passes on
// after the except block is skipped); finally blocks run. Its text is kStoppedByUser.
class TfsStopError : public ScriptError {
 public:
  TfsStopError();
};

namespace run_poll {

inline constexpr std::chrono::milliseconds kPollInterval{20};

// Statements and loop turns left before the next look at the clock. One per thread: the
// engine runs on the thread that calls it. The engine is linked into executables only, so the
// countdown is addressed straight from the thread pointer: a tick is one instruction and its
// jump, not three.
inline thread_local int countdown __attribute__((tls_model("local-exec"))) = 0;

// The countdown ran out: polls when due, raises TfsStopError when a stop is requested on the
// scope chain of program.
void Due(TfsScript& program);

// One statement or loop turn of program.
inline void Tick(TfsScript& program) {
  if (--countdown < 0) Due(program);
}

// Tick in two parts, for a caller that keeps Due out of its common path: counts the statement
// and answers whether Due must run now.
inline bool CountIsDue() {
  return --countdown < 0;
}

// The next tick looks (a stop request takes effect at the next statement).
inline void LookSoon() {
  countdown = 0;
}

}  // namespace run_poll
}  // namespace kv::engine
