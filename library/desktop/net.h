// Network, shell and system routines of the function library: the computer and user names,
// network drives (which have no meaning here: neutral results with code 50), messages as
// desktop notifications, the network state, the download of a URL to a file, opening
// documents and programs, the keyboard layout, locking the session, blocking input and
// finding or showing a top-level window.
//
//   if (!EXE_Open(1, "gedit", "notes.txt", 1)) ...  // the error box was shown
//   NET_DownloadFileFromInternet("http://host/a.zip", "/tmp/a.zip");  // raises on failure
//
// Texts are CP1251. Failures are results; with NrErr <> 0 some are also shown through the
// user-message sink (library/base/user_messages.h), after the error beep where the box is an error
// box. Only the download raises (LibraryError).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::lib {

// The network error box's text for a code: "СЕТЕВАЯ ОШИБКА : " + the code's text ("???" for
// a code without one).
std::string NetErrorText(int code);
// The error beep, then the box; nothing for code 0.
void ShowNetError(int code);

// The host name's first label, upper-cased, at most 15 characters; '' when there is none.
std::string NET_GetThisCompName();
// The real user's login name; '' when unknown or longer than 64 characters.
std::string NET_GetUserName();

// Network drives: no drive letters here. False (code 50, shown when NrErr <> 0); the
// disconnection answers 50.
bool NET_SetConnect(std::uint8_t NrErr, std::string_view NetCompName, std::string_view NetPSW,
                    std::string_view LocalDriveName);
int NET_DisConnect(std::string_view LocalDriveName);
bool NET_OpenDialogConnect(std::uint8_t NrErr);
bool NET_OpenDialogDisconnect(std::uint8_t NrErr);

// Both texts blank-trimmed; false when either is empty. To this computer or the current user
// (case-blind): a desktop notification, true when the service took it; to anyone else false.
bool NET_SendMSG(std::string_view sUser, std::string_view sMsg);

// An interface that is up and not loopback.
bool NET_YesNetCard();
// A default route on an interface that is up; no host is contacted.
bool NET_YesConnectToInternet();

// Downloads Url to FileNameSave (through a symbolic link to the file it leads to), which is
// replaced only by the complete body of a 2xx answer other than 204. Raises "Не удается
// открыть URL %s" for a URL that cannot be opened or read to its end (any other status, a
// header too large, Content-Length headers that disagree, a transfer without progress or
// above the size limit: the cause follows in brackets where known), "I/O error N: <the
// system's text>" when the file cannot be written. A stop of the run (stopRequested) ends the
// transfer with false, the file as it was. True otherwise.
bool NET_DownloadFileFromInternet(std::string_view Url, std::string_view FileNameSave);

// Opens a document or URL (ShowCommand is ignored here). False on failure, after the box
// "Ошибка при открытии документа : " + the name when NrErr <> 0. Params of DOC_OpenHTML are
// not passed: the opener takes the document alone.
bool DOC_Open(std::uint8_t NrErr, std::string_view NameDoc, std::uint16_t ShowCommand);
bool DOC_OpenHTML(std::uint8_t NrErr, std::string_view NameDocHTML, std::uint16_t ShowCommand,
                  std::string_view Params = {});
// Starts a program (or opens a non-executable file as a document); name and parameters
// blank-trimmed. On failure with NrErr <> 0: the error beep and "ОШИБКА ЗАПУСКА : " + NameEXE
// as given + "  (КодОшибки=" + code + ")".
bool EXE_Open(std::uint8_t NrErr, std::string_view NameEXE, std::string_view Param,
              std::uint16_t ShowCommand);

// Mode <= 0 Russian, 1 US English, >= 2 Ukrainian: locks that layout's group when the
// desktop has it configured; false otherwise or without a display.
bool SYS_SetKeyboardLayout(int Mode);
// Blocks (true) or releases keyboard and pointer input of the whole desktop.
void SYS_BlockInputDevice(bool Yes);
// Whether a script's block is in force; releases it (the application does at the end of
// every run, evaluation and batch, at resets and at exit).
bool InputBlocked();
void ReleaseBlockedInput();
// Locks the session through logind or the desktop's screen saver; whether one accepted.
bool SYS_LockWorkStation();
// The handle of the first top-level window whose caption begins with sCaption (blank-trimmed,
// case-blind); 0 when none, for '' and without a display.
std::uint32_t SYS_Get_hWND_Window(std::string_view sCaption);
// The window list the search reads: caption (blank-trimmed) + "_|=>" + handle, topmost first.
std::string WindowListText();
// Shows a window with a show command 0..10; false for WND 0, a command outside 0..10 or
// without a display, else true (whatever the window made of it).
bool SYS_ShowWindow(std::uint32_t WND, int SW_HIDE);

}  // namespace kv::lib
