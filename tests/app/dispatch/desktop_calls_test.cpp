// The dispatcher's desktop functions without a main window: beeps through the event-sound
// hook, no screen and no components.
#include <gtest/gtest.h>

#include <vector>

#include "app/dispatch/dispatcher.h"
#include "platform/cp1251.h"
#include "platform/event_sound.h"

namespace kv::app {
namespace {

using engine::Variant;

// Each call gets a fresh dispatcher and the name upper-cased, as the engine passes it.
Variant call(std::string_view name, std::vector<Variant> params) {
  ScriptDispatcher d;
  return d.call(cp1251::upperAscii(name), params);
}

// The hook records each sound and is restored at the end. Codes 16, 32, 48 and 64 have their own
// sounds and anything else rings the bell. A floating code is rounded (15.6 to 16), and a numeric
// text is accepted.
TEST(DesktopCalls, MessageBeepPlaysTheSoundOfItsCode) {
  std::vector<EventSound> played;
  const EventSoundHook previous = setEventSoundHook([&](EventSound s) { played.push_back(s); });
  struct Case {
    Variant code;
    EventSound sound;
  } const cases[] = {
      {16, EventSound::DialogError},
      {32, EventSound::DialogQuestion},
      {48, EventSound::DialogWarning},
      {64, EventSound::DialogInformation},
      {0, EventSound::Bell},
      {-1, EventSound::Bell},
      {17, EventSound::Bell},
      {15.6, EventSound::DialogError},  // rounded to 16
      {"48", EventSound::DialogWarning},
  };
  for (const Case& c : cases) {
    played.clear();
    EXPECT_EQ(call("MessageBeep", {c.code}).toInt(), 0);
    // Each call must play exactly one sound.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], c.sound);
  }
  setEventSoundHook(previous);
}

// With no main window, the screen size is 0 and no component is found.
TEST(DesktopCalls, NoMainWindowNoScreenNoComponents) {
  EXPECT_EQ(call("SYS_ScreenWidth", {}).toInt(), 0);
  EXPECT_EQ(call("SYS_ScreenHeight", {}).toInt(), 0);
  EXPECT_EQ(call("SYS_FindComponent", {" RE_MSG "}).toInt(), 0);
}

}  // namespace
}  // namespace kv::app
