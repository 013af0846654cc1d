// The keys of the main window passed on to a running script: "predefined_EventHandler_OnKeyDown",
// "predefined_EventHandler_OnKeyPress" and "predefined_EventHandler_OnKeyUp", when the script
// defines them. A key a procedure takes is swallowed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kv::engine {
class TfsScript;
}

namespace kv::app {

enum class KeyEventKind { Down, Press, Up };

// The procedure that hears an event kind.
std::string_view KeyProcedureName(KeyEventKind kind);

struct KeyEventData {
  KeyEventKind kind = KeyEventKind::Down;
  int key = 0;              // the key code (down and up)
  std::uint8_t shift = 0;   // bit 0 Shift, 1 Alt, 2 Ctrl, 3-5 mouse buttons, 6 double click
  std::optional<char> chr;  // the CP1251 character (press); none: no press is sent
};

// Calls the script's procedure for the event while a run executes (running) and answers
// whether the key was taken. An exception of the procedure goes to showError and the run goes
// on; a stop raised inside it stays requested and ends the run at its next statement.
bool ForwardKey(engine::TfsScript& script, bool running, const KeyEventData& event,
                const std::function<void(std::string_view)>& showError);

}  // namespace kv::app
