/*
 * Holds three process-wide hooks in function-local statics, each replaced by its setter: an
 * ordinary pump, a forced pump and a stop query.
 */
#include "library/base/message_pump.h"

#include <utility>

namespace kv::lib {
namespace {

std::function<void()>& hook() {
  static std::function<void()> pump;
  return pump;
}

std::function<void()>& forced() {
  static std::function<void()> pump;
  return pump;
}

std::function<bool()>& stopQuery() {
  static std::function<bool()> query;
  return query;
}

}  // namespace

void setStopQuery(std::function<bool()> query) {
  stopQuery() = std::move(query);
}

bool stopRequested() {
  const auto& query = stopQuery();
  // No installed query means no stop was asked.
  return query && query();
}

void setForcedMessagePump(std::function<void()> pump) {
  forced() = std::move(pump);
}

// The forced hook wins; otherwise the ordinary pump, if any, runs.
void processMessagesNow() {
  if (auto& pump = forced())
    pump();
  else
    pumpMessages();
}

void setMessagePump(std::function<void()> pump) {
  hook() = std::move(pump);
}

void pumpMessages() {
  if (auto& pump = hook()) pump();
}

}  // namespace kv::lib
