// A run begun inside a poll handler. Statements that a poll handler runs do not poll again (a
// handler calling script code must not recurse into itself), but a host that starts a run of
// its own while its handler pumps (a call an automation client made meanwhile) wants that run
// to poll: to pump in turn and to see a stop requested for it.
//
//   script.OnPoll = [&] { pumpEvents(); };   // a client's call handled in here:
//   { run_poll::NestedRun nested; script.Evaluate(text); }   // polls like the run around it
#pragma once

namespace kv::engine::run_poll {

class NestedRun {
 public:
  NestedRun();
  ~NestedRun();
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;

 private:
  bool saved_;
};

}  // namespace kv::engine::run_poll
