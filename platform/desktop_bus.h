// The desktop's services over D-Bus: locking the session (logind on the system bus, else the
// desktop's screen saver on the session bus) and desktop notifications. Each call waits a
// few seconds at most and answers whether a service accepted it.
//
//   if (!kv::sys::lockSession()) ...            // nobody could lock
//   kv::sys::notify("Message from ...", "text");  // UTF-8
#pragma once

#include <string_view>

namespace kv::sys {

// logind's Lock of the caller's session, else the session bus's ScreenSaver Lock.
bool lockSession();

// A notification with the given summary and body (UTF-8); true when the notification service
// took it.
bool notify(std::string_view summary, std::string_view body);

}  // namespace kv::sys
