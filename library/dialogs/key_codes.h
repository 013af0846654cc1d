// The platform's view of a Qt key event, as the key procedures of running scripts and the key
// events of script-made controls expect it: the virtual-key code, the CP1251 character and the
// shift byte.
#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace kv::lib::dialogs {

// Letters and digits give their upper-case ASCII in any layout (from the scan code when the
// platform gives one), F1-F12 112-123, arrows 37-40, Enter 13, Esc 27, keypad digits 96-105;
// 0 for a key without a code.
int VirtualKeyCode(const QKeyEvent& event);
// Bit 0 Shift, 1 Alt, 2 Ctrl, 3 left, 4 right, 5 middle mouse button.
std::uint8_t ShiftByte(const QKeyEvent& event);
// The character typed: Ctrl+letter gives 1-26; none when the text is not one CP1251 byte.
std::optional<char> KeyCharacter(const QKeyEvent& event);

}  // namespace kv::lib::dialogs
