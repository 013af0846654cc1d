// The dispatcher's functions of the desktop: the event sounds of MessageBeep, the screen's
// size and the main window's components.
#include <array>

#include "app/dispatch/binding_table.h"
#include "app/dispatch/dispatcher.h"
#include "platform/event_sound.h"

namespace kv::app {

using namespace args;

namespace {

// The sounds that the platform's MessageBeep plays for its codes (MB_ICONHAND,
// MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK); every other code is the default beep.
struct BeepOfCode {
  int code;
  EventSound sound;
};
constexpr std::array<BeepOfCode, 4> kBeeps{{
    {16, EventSound::DialogError},
    {32, EventSound::DialogQuestion},
    {48, EventSound::DialogWarning},
    {64, EventSound::DialogInformation},
}};

EventSound beepOf(int code) {
  for (const BeepOfCode& b : kBeeps)
    if (b.code == code) return b.sound;
  return EventSound::Bell;
}

}  // namespace

void wireDesktopFunctions(BindingTable& t) {
  t.add("MessageBeep", bind([](int Nr) { playEventSound(beepOf(Nr)); }));
  t.add("SYS_ScreenWidth", bind([](CallFrame& f) { return f.host->screenSize().width; }));
  t.add("SYS_ScreenHeight", bind([](CallFrame& f) { return f.host->screenSize().height; }));
  t.add("SYS_FindComponent",
        bind([](CallFrame& f, Trimmed cn) { return f.host->findComponent(cn); }));
}

}  // namespace kv::app
