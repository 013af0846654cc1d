// The desktop backend of the event sounds: the freedesktop sound theme played through
// libcanberra. The program installs it at start; tests leave the hook to a recorder.
#pragma once

namespace kv {

// Installs the hook of platform/event_sound.h that plays the sounds through libcanberra.
// Errors (no sound server, no theme) are ignored: the sound is simply not heard.
void installDesktopEventSounds();

}  // namespace kv
