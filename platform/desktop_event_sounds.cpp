#include "platform/desktop_event_sounds.h"

#include <canberra.h>

#include <memory>

#include "platform/event_sound.h"

namespace kv {
namespace {

struct ContextFree {
  void operator()(ca_context* c) const { ca_context_destroy(c); }
};

}  // namespace

void installDesktopEventSounds() {
  ca_context* raw = nullptr;
  if (ca_context_create(&raw) != CA_SUCCESS) return;
  std::shared_ptr<ca_context> context(raw, ContextFree{});
  ca_context_change_props(raw, CA_PROP_APPLICATION_NAME, "Kvoran", nullptr);
  setEventSoundHook([context](EventSound sound) {
    // Played asynchronously by the library; a sound still playing is not cut off.
    ca_context_play(context.get(), 0, CA_PROP_EVENT_ID, eventSoundName(sound), nullptr);
  });
}

}  // namespace kv
