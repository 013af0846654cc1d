// The desktop's event sounds: the beeps of message boxes, failures and MessageBeep. Playing
// goes through one replaceable hook, so tests record the sounds asked for; the default hook
// plays nothing until a sound backend is installed by the program.
#pragma once

#include <functional>

namespace kv {

// The freedesktop sound names: "bell", "dialog-error", "dialog-warning",
// "dialog-information", "dialog-question".
enum class EventSound { Bell, DialogError, DialogWarning, DialogInformation, DialogQuestion };

const char* eventSoundName(EventSound sound);

using EventSoundHook = std::function<void(EventSound)>;
// Installs the hook (empty: back to the default); returns the previous one.
EventSoundHook setEventSoundHook(EventSoundHook hook);
// Plays the sound through the hook; never fails.
void playEventSound(EventSound sound);

}  // namespace kv
