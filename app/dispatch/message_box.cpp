/*
 * Maps the script's numeric dialog codes to message kinds and buttons, and a pressed button back
 * to its modal result.
 */
#include "app/dispatch/message_box.h"

namespace kv::app {

MessageKind messageKindOfCode(int dlgType) {
  return dlgType >= 0 && dlgType <= 4 ? static_cast<MessageKind>(dlgType)
                                      : MessageKind::Information;
}

std::vector<MessageButton> messageButtonsOfCode(int buttons) {
  using B = MessageButton;
  // Codes 0..10 cast straight, since MessageButton follows mbYes..mbHelp.
  if (buttons >= 0 && buttons <= 10) return {static_cast<B>(buttons)};
  switch (buttons) {
    case 400:
      return {B::Yes, B::No, B::Cancel};
    case 500:
      return {B::OK, B::Cancel};
    case 1500:
      return {B::Abort, B::Retry, B::Ignore};
    default:
      return {};
  }
}

int modalResultOf(MessageButton button) {
  // mrYes 6, mrNo 7, mrOk 1, mrCancel 2, mrAbort 3, mrRetry 4, mrIgnore 5, mrAll 8,
  // mrNoToAll 9, mrYesToAll 10; Help closes nothing.
  static constexpr int kResults[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, kModalNone};
  // Indexed by the button's position: OK, at 2, gives mrOk 1; Help, at 10, gives kModalNone.
  return kResults[static_cast<int>(button)];
}

}  // namespace kv::app
