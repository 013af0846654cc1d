/*
 * Translates Qt key events into the virtual-key code, shift byte and CP1251 character that
 * scripts' key handling takes. VirtualKeyCode tries keypad digits, function keys, the physical key
 * position, Qt's letter and digit keys and then a fixed table, in that order. KeyCharacter builds
 * on it for Ctrl+letter.
 */
#include "library/dialogs/key_codes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <array>
#include <utility>

#include "platform/cp1251.h"

namespace kv::lib::dialogs {
namespace {

// X11 key codes (evdev + 8) of the letter and digit keys, by position.
constexpr std::string_view kRowQ = "QWERTYUIOP";    // 24..33
constexpr std::string_view kRowA = "ASDFGHJKL";     // 38..46
constexpr std::string_view kRowZ = "ZXCVBNM";       // 52..58
constexpr std::string_view kDigits = "1234567890";  // 10..19

// Each row starts at its first code, so scan code 25 falls in the Q row at index 1 and gives 'W',
// 87; a code in none of the rows gives 0.
int fromScanCode(quint32 scan) {
  const auto in = [scan](std::string_view row, quint32 first) -> int {
    return scan >= first && scan < first + row.size() ? row[scan - first] : 0;
  };
  for (const auto& [row, first] : {std::pair{kRowQ, 24u}, std::pair{kRowA, 38u},
                                   std::pair{kRowZ, 52u}, std::pair{kDigits, 10u}})
    if (const int code = in(row, first)) return code;
  return 0;
}

// These are Qt keys with no position-based code; some Qt keys share one code, such as Return and
// Enter.
constexpr std::array<std::pair<int, int>, 24> kKeys = {{
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},  {Qt::Key_Menu, 93},
}};

}  // namespace

int VirtualKeyCode(const QKeyEvent& event) {
  const int key = event.key();
  // Keypad digits are checked before the scan code and the plain digit range, so keypad 5 gives 96
  // + 5 = 101.
  if ((event.modifiers() & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9)
    return 96 + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  // The scan code comes before Qt's key, so a letter key gives the same code under any keyboard
  // layout.
  if (const int code = fromScanCode(event.nativeScanCode())) return code;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // Qt's letter keys are ASCII
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  for (const auto& [qt, code] : kKeys)
    if (qt == key) return code;
  return 0;
}

std::uint8_t ShiftByte(const QKeyEvent& event) {
  const Qt::KeyboardModifiers m = event.modifiers();
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  std::uint8_t shift = 0;
  if (m & Qt::ShiftModifier) shift |= 1;
  if (m & Qt::AltModifier) shift |= 2;
  if (m & Qt::ControlModifier) shift |= 4;
  // Mouse buttons come from the application's current state, not from the event; Shift and Ctrl
  // with the left button held give 1|4|8 = 13.
  if (b & Qt::LeftButton) shift |= 8;
  if (b & Qt::RightButton) shift |= 16;
  if (b & Qt::MiddleButton) shift |= 32;
  return shift;
}

std::optional<char> KeyCharacter(const QKeyEvent& event) {
  const int code = VirtualKeyCode(event);
  // Ctrl+letter is taken from the virtual-key code, so Ctrl+C gives 'C' - 'A' + 1 = 3 whatever
  // text the event carries.
  if ((event.modifiers() & Qt::ControlModifier) && code >= 'A' && code <= 'Z')
    return static_cast<char>(code - 'A' + 1);
  const QString text = event.text();
  if (text.size() != 1) return std::nullopt;
  const char32_t cp = text.at(0).unicode();
  const unsigned char byte = cp1251::fromUnicode(cp);
  // A '?' returned for any other code point is taken to mean there is no CP1251 byte.
  if (byte == '?' && cp != U'?') return std::nullopt;
  return static_cast<char>(byte);
}

}  // namespace kv::lib::dialogs
