/*
 * Keeps one process-wide hook in a function-local static and routes every playEventSound through
 * it; an empty hook plays nothing.
 */
#include "platform/event_sound.h"

#include <utility>

namespace kv {
namespace {

EventSoundHook& hook() {
  static EventSoundHook installed;
  return installed;
}

}  // namespace

const char* eventSoundName(EventSound sound) {
  switch (sound) {
    case EventSound::Bell:
      return "bell";
    case EventSound::DialogError:
      return "dialog-error";
    case EventSound::DialogWarning:
      return "dialog-warning";
    case EventSound::DialogInformation:
      return "dialog-information";
    case EventSound::DialogQuestion:
      return "dialog-question";
  }
  // Reached only for a value outside the enumerators; it falls back to the bell.
  return "bell";
}

EventSoundHook setEventSoundHook(EventSoundHook next) {
  return std::exchange(hook(), std::move(next));
}

void playEventSound(EventSound sound) {
  if (hook()) hook()(sound);
}

}  // namespace kv
