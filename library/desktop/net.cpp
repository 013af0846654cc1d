/*
 * Maps the script's desktop and network routines onto this system: host and login names, a message
 * as a desktop notification to this machine alone, interface and route checks, file downloads,
 * opening documents and programs, keyboard layout, input grab, session lock and window lookup. The
 * drive routines only report kNotSupported, through the error box when NrErr is nonzero. The one
 * shared state is the input-blocked flag: SYS_BlockInputDevice sets it when the grab succeeds, and
 * ReleaseBlockedInput clears it before releasing. windowList joins each window's caption and id
 * into one line, which SYS_Get_hWND_Window searches and splits again.
 */
#include "library/desktop/net.h"

#include <cerrno>
#include <charconv>
#include <string>

#include "library/base/lib_error.h"
#include "library/base/message_pump.h"
#include "library/base/user_messages.h"
#include "library/desktop/net_texts.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251.h"
#include "platform/desktop_bus.h"
#include "platform/event_sound.h"
#include "platform/file_io.h"
#include "platform/host_info.h"
#include "platform/http_download.h"
#include "platform/line_list.h"
#include "platform/process_start.h"
#include "platform/x11_desktop.h"

namespace kv::lib {
namespace {

struct NetErrorRow {
  int code;
  std::string_view text;
};

// The network error box's texts by the system's error code.
constexpr NetErrorRow kNetErrors[] = {
    {5, net_text::kNetError5},           {8, net_text::kNetError8},
    {50, net_text::kNetError50},         {59, net_text::kNetError59},
    {67, net_text::kNetError67},         {85, net_text::kNetError85},
    {86, net_text::kNetError86},         {87, net_text::kNetError87},
    {487, net_text::kNetError487},       {1200, net_text::kNetError1200},
    {2250, net_text::kNetError2250},     {2401, net_text::kNetError2401},
    {999998, net_text::kNetError999998}, {999999, net_text::kNetError999999},
};

// Network drives are not part of this system (no drive letters; shares are mounted by the
// desktop): every drive operation answers "network functions not supported".
constexpr int kNotSupported = 50;

// Host names are cut to 15 characters; login names longer than 64 bytes give an empty name.
constexpr std::size_t kCompNameLimit = 15;
constexpr std::size_t kUserNameLimit = 64;
// Joins caption and window id in windowList lines; the lookup splits at its last occurrence, so a
// caption containing it still yields the id.
constexpr std::string_view kWindowSeparator = "_|=>";
// Handles up to 32 are no windows (the system this program was first written for).
constexpr std::uint32_t kLowestWindow = 32;

// Always false; the error box appears only when NrErr is nonzero.
bool failed(std::uint8_t NrErr, int code) {
  if (NrErr != 0) ShowNetError(code);
  return false;
}

// The layouts scripts reach, by mode.
std::string_view layoutOfMode(int Mode) {
  // 0 and below give ru, 1 gives us, and 2 and above give ua.
  if (Mode <= 0) return "ru";
  return Mode == 1 ? "us" : "ua";
}

bool& inputBlockedFlag() {
  // One flag for the whole program, kept so that a release happens only after a successful grab.
  static bool blocked = false;
  return blocked;
}

void showDocumentError(std::uint8_t NrErr, std::string_view name) {
  if (NrErr == 0) return;
  // A link's password never reaches the box.
  showUserMessage(std::string(net_text::kDocOpenError) + sys::maskedUrl(name), MessageIcon::None);
}

bool openDocument(std::uint8_t NrErr, std::string_view name, bool inItsDirectory) {
  // URLs pass as UTF-8 text; anything else goes through osPath as a file name.
  const std::string target = sys::hasUrlScheme(name) ? cp1251::toUtf8(name) : osPath(name);
  std::string workDir;
  if (inItsDirectory && !sys::hasUrlScheme(name)) {
    const auto slash = target.rfind('/');
    // The working directory is the path before the last '/': /home/a/doc.txt runs in /home/a,
    // /doc.txt in /, and a bare name in none.
    if (slash != std::string::npos) workDir = slash == 0 ? "/" : target.substr(0, slash);
  }
  if (sys::openDocument(target, workDir) == sys::kStarted) return true;
  showDocumentError(NrErr, name);
  return false;
}

std::uint32_t readHandle(std::string_view text) {
  const std::string digits = Trim(text);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Empty text, a non-digit, trailing characters or a number beyond 32 bits all give 0: " 1234 "
  // gives 1234, and "12x" gives 0.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

kv::LineList windowList() {
  kv::LineList list;
  for (const sys::TopWindow& w : sys::desktop().topLevelWindows())
    list.add(AllTrim(cp1251::fromUtf8(w.caption)) + std::string(kWindowSeparator) +
             std::to_string(w.id));
  return list;
}

}  // namespace

std::string NetErrorText(int code) {
  std::string_view text = net_text::kNetErrorOther;
  // An unknown code keeps the general text; the prefix is added either way.
  for (const NetErrorRow& row : kNetErrors)
    if (row.code == code) text = row.text;
  return std::string(net_text::kNetErrorPrefix) + std::string(text);
}

void ShowNetError(int code) {
  // Code 0 shows no box and plays no sound.
  if (code == 0) return;
  playEventSound(EventSound::DialogError);
  showUserMessage(NetErrorText(code), MessageIcon::Error);
}

std::string NET_GetThisCompName() {
  std::string name = sys::hostName();
  // Cut at the first dot: pc1.local gives PC1, and a name without a dot stays whole.
  name = name.substr(0, name.find('.'));
  if (name.size() > kCompNameLimit) name.resize(kCompNameLimit);
  return UpCaseCyrLatStr(cp1251::fromUtf8(name));
}

std::string NET_GetUserName() {
  std::string name = cp1251::fromUtf8(sys::loginName());
  return name.size() > kUserNameLimit ? std::string() : name;
}

bool NET_SetConnect(std::uint8_t NrErr, std::string_view, std::string_view, std::string_view) {
  return failed(NrErr, kNotSupported);
}

// Returns the code itself without any box.
int NET_DisConnect(std::string_view) {
  return kNotSupported;
}

bool NET_OpenDialogConnect(std::uint8_t NrErr) {
  return failed(NrErr, kNotSupported);
}

bool NET_OpenDialogDisconnect(std::uint8_t NrErr) {
  return failed(NrErr, kNotSupported);
}

bool NET_SendMSG(std::string_view sUser, std::string_view sMsg) {
  const std::string user = AllTrim(sUser);
  const std::string message = AllTrim(sMsg);
  if (user.empty() || message.empty()) return false;
  const std::string computer = NET_GetThisCompName();
  const std::string login = NET_GetUserName();
  // Sending only reaches this machine: the user must equal this computer's name or the login,
  // case-blind, and an empty name never matches; anyone else gives false without a notification.
  const bool here = (!computer.empty() && cp1251::sameText(user, computer)) ||
                    (!login.empty() && cp1251::sameText(user, login));
  if (!here) return false;
  // The first text given to notify is login@computer; the second is the message.
  return sys::notify(cp1251::toUtf8(login + "@" + computer), cp1251::toUtf8(message));
}

bool NET_YesNetCard() {
  return sys::hasNetworkInterface();
}

bool NET_YesConnectToInternet() {
  return sys::hasDefaultRouteUp();
}

namespace {

// The cause the URL error names after the URL, where the transfer says why.
std::string downloadCause(const sys::DownloadOutcome& outcome) {
  using sys::DownloadCause;
  switch (outcome.cause) {
    case DownloadCause::None:
      return {};
    case DownloadCause::HttpStatus:
      return std::string(net_text::kCauseHttpStatus) + std::to_string(outcome.httpStatus);
    case DownloadCause::HeaderTooLarge:
      return std::string(net_text::kCauseHeaderTooLarge);
    case DownloadCause::ConflictingLength:
      return std::string(net_text::kCauseConflictingLength);
    case DownloadCause::NoProgress:
      return std::string(net_text::kCauseNoProgress);
    case DownloadCause::TooLarge:
      return std::string(net_text::kCauseTooLarge);
  }
  return {};
}

}  // namespace

bool NET_DownloadFileFromInternet(std::string_view Url, std::string_view FileNameSave) {
  // A stop of the run ends the transfer (its partial file goes); the run stops at its next
  // statement.
  struct Stopped {};
  sys::DownloadOutcome outcome;
  try {
    outcome = sys::downloadToFile(cp1251::toUtf8(Url), osPath(FileNameSave), [] {
      pumpMessages();
      // The transfer calls this while it runs; Stopped leaves downloadToFile and is caught below,
      // which returns false.
      if (stopRequested()) throw Stopped{};
    });
  } catch (const Stopped&) {
    return false;
  }
  // Done gives true, InitFailed and OpenFailed throw here, and WriteFailed falls through to the
  // I/O error below.
  switch (outcome.status) {
    case sys::DownloadStatus::Done:
      return true;
    case sys::DownloadStatus::InitFailed:
      throw LibraryError(std::string(net_text::kWininetInit));
    case sys::DownloadStatus::OpenFailed: {
      std::string text(net_text::kUrlOpenError);
      // The "%s" in the message text takes the masked URL.
      text.replace(text.find("%s"), 2, sys::maskedUrl(Url));  // the password stays unsaid
      if (const std::string cause = downloadCause(outcome); !cause.empty())
        text += " (" + cause + ")";
      throw LibraryError(text);
    }
    case sys::DownloadStatus::WriteFailed:
      break;
  }
  // The platform's I/O error, with the system's word for its cause.
  const int error = outcome.errorNumber ? outcome.errorNumber : EIO;
  throw LibraryError("I/O error " + std::to_string(error) + ": " +
                     fromOsPath(systemErrorText(error)));
}

bool DOC_Open(std::uint8_t NrErr, std::string_view NameDoc, std::uint16_t) {
  // Documents open with their own directory as the working directory.
  return openDocument(NrErr, NameDoc, true);
}

bool DOC_OpenHTML(std::uint8_t NrErr, std::string_view NameDocHTML, std::uint16_t,
                  std::string_view) {
  // No working directory is set for this one.
  return openDocument(NrErr, NameDocHTML, false);
}

bool EXE_Open(std::uint8_t NrErr, std::string_view NameEXE, std::string_view Param, std::uint16_t) {
  const std::string name = AllTrim(NameEXE);
  const std::string params = AllTrim(Param);
  // The name and parameters are trimmed; the error box shows the name as the script gave it, along
  // with the start code.
  const int code = sys::startExecutable(osPath(name), cp1251::toUtf8(params));
  if (code == sys::kStarted) return true;
  if (NrErr != 0) {
    playEventSound(EventSound::DialogError);
    showUserMessage(std::string(net_text::kExeOpenError) + std::string(NameEXE) +
                        std::string(net_text::kExeOpenCode) + std::to_string(code) + ")",
                    MessageIcon::Error);
  }
  return false;
}

bool SYS_SetKeyboardLayout(int Mode) {
  return sys::desktop().lockLayout(layoutOfMode(Mode));
}

void SYS_BlockInputDevice(bool Yes) {
  sys::X11Desktop& x = sys::desktop();
  if (Yes) {
    // The flag is set only when the grab succeeds, so a failed grab leaves nothing to release.
    if (x.grabInput()) inputBlockedFlag() = true;
  } else {
    ReleaseBlockedInput();
  }
}

bool InputBlocked() {
  return inputBlockedFlag();
}

void ReleaseBlockedInput() {
  if (!inputBlockedFlag()) return;
  // The flag is cleared before the release, and a second call returns at once.
  inputBlockedFlag() = false;
  sys::desktop().releaseInput();
}

bool SYS_LockWorkStation() {
  return sys::lockSession();
}

std::string WindowListText() {
  return windowList().text();
}

std::uint32_t SYS_Get_hWND_Window(std::string_view sCaption) {
  const std::string caption = AllTrim(sCaption);
  if (caption.empty()) return 0;
  kv::LineList list = windowList();
  // Lends the local list to List_Find under a list id for the duration of the search.
  const BorrowedList borrowed(list);
  const int found = List_Find(true, true, true, borrowed.id(), caption);
  if (found < 0) return 0;
  const std::string& line = list[found];
  const auto separator = line.rfind(kWindowSeparator);
  const std::uint32_t handle = readHandle(std::string_view(line).substr(
      separator == std::string::npos ? 0 : separator + kWindowSeparator.size()));
  // Example: Editor_|=>4194305 gives 4194305; an empty caption, no match, an unreadable id or a
  // handle of 32 or less gives 0.
  return handle <= kLowestWindow ? 0 : handle;
}

bool SYS_ShowWindow(std::uint32_t WND, int SW_HIDE) {
  // A zero handle or a show mode outside 0 to 10 returns false before the desktop is asked.
  if (WND == 0 || SW_HIDE < 0 || SW_HIDE > 10) return false;
  return sys::desktop().showWindow(WND, SW_HIDE);
}

}  // namespace kv::lib
