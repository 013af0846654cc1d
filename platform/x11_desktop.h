// The X11 desktop through xcb: the top-level windows and their captions, showing, hiding and
// iconifying a window, locking a keyboard layout group, and grabbing all input. A connection
// of its own, apart from the toolkit's. Every call is harmless without a display: empty
// lists and false.
//
//   kv::sys::X11Desktop& x = kv::sys::desktop();   // $DISPLAY, reopened when it changes
//   for (const auto& w : x.topLevelWindows()) ... w.id, w.caption (UTF-8)
//   x.showWindow(id, 3);                           // maximise
//
// X errors (a window that vanished, a refused request) are read and dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sys {

struct TopWindow {
  std::uint32_t id = 0;
  std::string caption;  // UTF-8, invalid sequences replaced, at most 255 characters
};

class X11Desktop {
 public:
  // display: an X display name; empty means $DISPLAY. Without one (or when the server
  // refuses) connected() is false.
  explicit X11Desktop(const std::string& display = {});
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;
  ~X11Desktop();

  bool connected() const;
  // Connected and the server still answers (a round trip).
  bool alive();
  const std::string& displayName() const { return display_; }
  // Whether a window manager that follows EWMH runs on the display.
  bool windowManagerRunning();

  // Every top-level window from the top of the stack down: the window manager's client
  // stacking list, or the root's viewable children where no EWMH window manager runs.
  // Windows that vanish while listed are left out.
  std::vector<TopWindow> topLevelWindows();

  // A show command of the desktop this program was first written for: 0 withdraw; 1, 5, 9,
  // 10 map and activate (9 also leaves the maximised state); 2, 6, 7 iconify; 3 maximise;
  // 4, 8 map without activating. False when not connected or the command is outside 0..10.
  bool showWindow(std::uint32_t window, int command);

  // The configured XKB layouts ("us", "ru", ...) by group, and the locked group (-1 unknown).
  std::vector<std::string> layouts();
  int lockedGroup();
  // Locks the group of an already configured layout; false when it is not configured.
  bool lockLayout(std::string_view layout);

  // An active grab of keyboard and pointer on the root window: no other client gets input
  // until released. Grabbing twice is harmless.
  bool grabInput();
  void releaseInput();

 private:
  struct Connection;
  std::unique_ptr<Connection> c_;
  std::string display_;
  bool grabbed_ = false;
};

// The process-wide desktop on $DISPLAY; opened on first use and opened anew when $DISPLAY
// changes or the server stopped answering.
X11Desktop& desktop();

// A caption as UTF-8 of at most 255 characters: from UTF-8 (invalid sequences become U+FFFD)
// or from Latin-1.
std::string captionText(std::string_view bytes, bool utf8);

}  // namespace kv::sys
