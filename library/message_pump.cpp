/*
 * Keeps one hook in a function-local static; pumpMessages calls it only when one is installed.
 */
#include "library/message_pump.h"

#include <utility>

namespace kv::lib {
namespace {

std::function<void()>& hook() {
  static std::function<void()> pump;
  return pump;
}

}  // namespace

void setMessagePump(std::function<void()> pump) {
  hook() = std::move(pump);
}

void pumpMessages() {
  if (auto& pump = hook()) pump();
}

}  // namespace kv::lib
