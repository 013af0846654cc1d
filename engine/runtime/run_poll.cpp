#include "engine/runtime/run_poll.h"

#include <algorithm>
#include <utility>

#include "engine/runtime/run_poll_nesting.h"
#include "engine/runtime/script.h"

namespace kv::engine {

TfsStopError::TfsStopError() : ScriptError(std::string(msg::kStoppedByUser)) {}

namespace run_poll {

namespace {

using Clock = std::chrono::steady_clock;

// The clock is read about once a millisecond: the countdown doubles while the ticks between
// two reads take less than half of that, and halves while they take more than twice.
constexpr auto kLookInterval = std::chrono::microseconds(1000);
constexpr int kMinTicks = 1;
constexpr int kMaxTicks = 1 << 16;

struct PollState {
  int ticks = 64;  // the countdown's reload
  Clock::time_point lastLook{};
  Clock::time_point lastPoll{};
  bool polling = false;  // inside a poll handler: nested statements do not poll again
};
thread_local PollState state;

}  // namespace

NestedRun::NestedRun() : saved_(std::exchange(state.polling, false)) {}

NestedRun::~NestedRun() {
  state.polling = saved_;
}

void Due(TfsScript& program) {
  const Clock::time_point now = Clock::now();
  const auto sinceLook = now - state.lastLook;
  if (sinceLook < kLookInterval / 2)
    state.ticks = std::min(state.ticks * 2, kMaxTicks);
  else if (sinceLook > kLookInterval * 2)
    state.ticks = std::max(state.ticks / 2, kMinTicks);
  state.lastLook = now;
  countdown = state.ticks;

  TfsScript* poller = nullptr;
  int depth = 0;
  for (TfsScript* s = &program; s && depth < TfsScript::kMaxChainLength; s = s->Parent, ++depth) {
    if (s->TakeStopRequest()) throw TfsStopError();
    if (!poller && s->OnPoll) poller = s;
  }
  if (!poller || state.polling || now - state.lastPoll < kPollInterval) return;
  state.lastPoll = now;
  state.polling = true;
  struct Done {
    ~Done() { state.polling = false; }
  } done;
  // The handler may request a stop (a click on the stop button handled there).
  std::function<void()> poll = poller->OnPoll;
  poll();
  for (TfsScript* s = &program; s && depth-- > 0; s = s->Parent)
    if (s->TakeStopRequest()) throw TfsStopError();
}

}  // namespace run_poll
}  // namespace kv::engine
