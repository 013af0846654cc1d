/*
 * Maps each key event kind to the script procedure that hears it, and calls that procedure with
 * the event's parameters while a run executes. ForwardKey answers whether the script took the key.
 * A stop raised inside the procedure is left pending, and any other exception goes to the caller's
 * error callback.
 */
#include "app/core/key_forwarding.h"

#include <array>
#include <exception>
#include <string>

#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/variant.h"

namespace kv::app {

namespace {
// Indexed by KeyEventKind's value, so the order Down, Press, Up must match the enum.
constexpr std::array<std::string_view, 3> kProcedures = {
    "predefined_EventHandler_OnKeyDown",
    "predefined_EventHandler_OnKeyPress",
    "predefined_EventHandler_OnKeyUp",
};
}  // namespace

std::string_view KeyProcedureName(KeyEventKind kind) {
  return kProcedures[static_cast<std::size_t>(kind)];
}

bool ForwardKey(engine::TfsScript& script, bool running, const KeyEventData& event,
                const std::function<void(std::string_view)>& showError) {
  if (!running) return false;
  // A press with no character has nothing to pass, so the key stays with the window.
  if (event.kind == KeyEventKind::Press && !event.chr) return false;
  const std::string_view name = KeyProcedureName(event.kind);
  if (!script.FindLocal(name)) return false;
  // A press passes the character as a one-letter string; down and up pass the key code and the
  // shift bits as an int, e.g. key 65 with shift 1 gives [65, 1].
  const engine::Variant params =
      event.kind == KeyEventKind::Press
          ? engine::Variant::arrayOf({engine::Variant(std::string(1, *event.chr))})
          : engine::Variant::arrayOf(
                {engine::Variant(event.key), engine::Variant(static_cast<int>(event.shift))});
  try {
    script.CallFunction(name, params);
  } catch (const engine::TfsStopError&) {
    // The request stays on the script: the run ends at its next statement.
    engine::run_poll::LookSoon();
  } catch (const std::exception& e) {
    if (showError) showError(engine::ExceptionText(e));
  }
  return true;
}

}  // namespace kv::app
