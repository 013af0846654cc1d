// A private X server for tests: Xvfb on a display it picks itself (no TCP), optionally with
// openbox as an EWMH window manager, and a plain xcb client that makes test windows. Both
// servers end with the object. DISPLAY is pointed at the server for the object's life.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Children started by spawnProcess receive this environment, so openbox, spawned after the
// constructor sets DISPLAY, finds the private server through it.
extern char** environ;

namespace kv::test {

// Starts argv[0], searched on PATH, with standard output and standard error sent to /dev/null;
// when childFd3 is given, the child sees it as descriptor 3. Returns -1 when the spawn fails. argv
// is taken by value so its strings can supply the writable char pointers the call wants, and they
// live until the spawn returns.
inline pid_t spawnProcess(std::vector<std::string> argv, int childFd3 = -1) {
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (childFd3 >= 0) posix_spawn_file_actions_adddup2(&actions, childFd3, 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp reports failure by its return value, and pid is then not reliable, so it is set
  // back to -1.
  if (::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Sends SIGTERM, then polls for up to 200 × 10 ms = 2 s to reap the child, and only then sends
// SIGKILL and waits. pid always ends as -1, so a second call returns at once. The guard also keeps
// kill away from 0 and -1, which would signal a whole group or every process it may.
inline void endProcess(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// Polls a condition for up to five seconds.
template <class F>
bool eventually(F condition) {
  // 500 tries × 10 ms is about five seconds; the condition gets one more check after the last
  // sleep.
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Each step of the constructor returns early on failure, leaving ready() false; the destructor
// still ends whatever was started, so a test should check ready() before using the server.
class XServer {
 public:
  explicit XServer(bool withWindowManager) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    xvfb_ = spawnProcess(
        {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "800x600x24"}, fds[1]);
    ::close(fds[1]);
    // The write end is closed in the parent first, so that if Xvfb ends or never starts without
    // printing, read sees end of file and number stays empty instead of blocking.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return;
    // Xvfb prints the number followed by a newline; for "99\n" the display is ":99".
    display_ = ":" + number;
    // Kept so that the destructor can restore the old value, or remove DISPLAY when there was
    // none.
    if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
    ::setenv("DISPLAY", display_.c_str(), 1);
    // xcb_connect returns a connection object even when it fails, so failure is checked with
    // xcb_connection_has_error and the destructor still disconnects it.
    client_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(client_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(client_)).data;
    if (withWindowManager) {
      openbox_ = spawnProcess({"openbox", "--sm-disable"});
      // managerRunning is the EWMH check: the root names a window, and that window names itself.
      if (!eventually([this] { return managerRunning(); })) return;
      // The manager names itself before it takes over the root, and a window mapped in
      // between stays unmanaged: map a probe until the manager lists it.
      const xcb_window_t probe = makeWindow("probe");
      const auto listed = [&] {
        const auto clients = property32(root(), "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), probe) != clients.end();
      };
      // Up to 20 attempts of 25 × 10 ms polls, about five seconds in all; after each failed
      // attempt the probe is unmapped and mapped again so a manager that has since taken the root
      // gets a new map request.
      bool managing = false;
      for (int attempt = 0; attempt < 20 && !managing; ++attempt) {
        for (int i = 0; i < 25 && !managing; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          managing = listed();
        }
        if (!managing) {
          xcb_unmap_window(client_, probe);
          xcb_map_window(client_, probe);
          xcb_flush(client_);
        }
      }
      // The probe is destroyed and the client list must empty again, so tests start with no
      // managed window.
      xcb_destroy_window(client_, probe);
      xcb_flush(client_);
      if (!managing || !eventually([&] { return property32(root(), "_NET_CLIENT_LIST").empty(); }))
        return;
    }
    ready_ = true;
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // The client and the manager end before the server they connect to.
  ~XServer() {
    if (client_) xcb_disconnect(client_);
    endProcess(openbox_);
    endProcess(xvfb_);
    oldDisplay_ ? ::setenv("DISPLAY", oldDisplay_->c_str(), 1) : ::unsetenv("DISPLAY");
  }

  bool ready() const { return ready_; }
  const std::string& display() const { return display_; }
  xcb_connection_t* client() const { return client_; }
  // Valid only after a successful connection; screen_ is null before it.
  xcb_window_t root() const { return screen_->root; }

  // only_if_exists is 0, so a missing atom is created; XCB_NONE when no reply comes.
  xcb_atom_t atom(const char* name) const {
    auto* r = xcb_intern_atom_reply(
        client_, xcb_intern_atom(client_, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
  }

  // A mapped top-level window with _NET_WM_NAME (UTF-8) and WM_NAME set to the caption.
  xcb_window_t makeWindow(const std::string& caption) {
    const xcb_window_t w = xcb_generate_id(client_);
    xcb_create_window(client_, XCB_COPY_FROM_PARENT, w, root(), 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
    setProperty(w, "_NET_WM_NAME", atom("UTF8_STRING"), caption);
    setProperty(w, "WM_NAME", atom("UTF8_STRING"), caption);
    xcb_map_window(client_, w);
    xcb_flush(client_);
    return w;
  }
  // Replaces the whole property; with format 8 the length counts bytes.
  void setProperty(xcb_window_t w, const char* name, xcb_atom_t type, const std::string& value) {
    xcb_change_property(client_, XCB_PROP_MODE_REPLACE, w, atom(name), type, 8,
                        static_cast<uint32_t>(value.size()), value.data());
    xcb_flush(client_);
  }

  // The 32-bit items of a window property.
  std::vector<uint32_t> property32(xcb_window_t w, const char* name) const {
    std::vector<uint32_t> out;
    // The length is in 32-bit units, so at most 256 items are read. A missing property or one of
    // another format gives an empty vector.
    auto* r = xcb_get_property_reply(
        client_, xcb_get_property(client_, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    if (r && r->format == 32) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
      out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
  }
  // A window that is mapped but has an unmapped ancestor is not viewable; false too when there is
  // no reply, as for a destroyed window.
  bool viewable(xcb_window_t w) const {
    auto* r =
        xcb_get_window_attributes_reply(client_, xcb_get_window_attributes(client_, w), nullptr);
    const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return v;
  }
  // Whether this client can take the keyboard (and gives it back at once).
  bool canGrabKeyboard() const {
    auto* r = xcb_grab_keyboard_reply(client_,
                                      xcb_grab_keyboard(client_, 0, root(), XCB_CURRENT_TIME,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                      nullptr);
    const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    if (ok) xcb_ungrab_keyboard(client_, XCB_CURRENT_TIME);
    // The ungrab has no reply; this round trip makes sure the server has handled it before the
    // method returns.
    std::free(xcb_get_input_focus_reply(client_, xcb_get_input_focus(client_), nullptr));
    return ok;
  }

 private:
  bool managerRunning() const {
    const auto check = property32(root(), "_NET_SUPPORTING_WM_CHECK");
    // The second lookup must give exactly the one-item list the root gave.
    return !check.empty() && property32(check[0], "_NET_SUPPORTING_WM_CHECK") == check;
  }

  // -1 means not started, and endProcess then does nothing.
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
  std::string display_;
  std::optional<std::string> oldDisplay_;
  xcb_connection_t* client_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  bool ready_ = false;
};

}  // namespace kv::test
