// The message box of the MessageDlg script function: what the script asks for, in the
// platform's terms, and the modal result numbers the box answers with. The dispatcher maps
// the script's codes; the main window shows the box (ScriptDispatcher::showMessageBox).
#pragma once

#include <string>
#include <vector>

namespace kv::app {

enum class MessageKind { Warning, Error, Information, Confirmation, Custom };

// Button codes as scripts know them (mbYes .. mbHelp).
enum class MessageButton {
  Yes,
  No,
  OK,
  Cancel,
  Abort,
  Retry,
  Ignore,
  All,
  NoToAll,
  YesToAll,
  Help
};

struct MessageBoxRequest {
  std::string text;  // blank-trimmed
  MessageKind kind = MessageKind::Information;
  std::vector<MessageButton> buttons;  // in the order shown; may be empty
};

// Modal results (mrNone .. mrYesToAll).
inline constexpr int kModalNone = 0;
inline constexpr int kModalCancel = 2;  // also the answer of the window's close box

// DlgType 0..4 names the kind; any other value is an information box.
MessageKind messageKindOfCode(int dlgType);
// 0..10 one button; 400 Yes, No, Cancel; 500 OK, Cancel; 1500 Abort, Retry, Ignore; any other
// value no button.
std::vector<MessageButton> messageButtonsOfCode(int buttons);
// The modal result of a pressed button (Help has none: 0).
int modalResultOf(MessageButton button);

}  // namespace kv::app
