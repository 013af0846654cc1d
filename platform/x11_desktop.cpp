/*
 * Gives the program a view of an X11 desktop through XCB. It lists top-level windows with their
 * captions, shows, hides and activates windows, reads and locks the keyboard layout group, and
 * grabs keyboard and pointer. X11Desktop owns a Connection holding the socket, the chosen screen
 * and the EWMH and XKB readiness flags. When connecting fails, no Connection is kept and every
 * call returns an empty, -1 or false result. Calls check for an EWMH window manager and fall back
 * to ICCCM and core requests without one. desktop() hands out one shared instance, rebuilt when
 * DISPLAY changes or the server stops answering.
 */
#include "platform/x11_desktop.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>
// The XKB protocol header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/cp1251.h"

namespace kv::sys {
namespace {

// Counts characters, not bytes: a caption is cut after 255 code points, or 255 bytes when it is
// not read as UTF-8.
constexpr std::size_t kCaptionLimit = 255;
constexpr std::uint32_t kIconicState = 3;  // ICCCM WM_STATE value

template <class T>
struct FreeDeleter {
  // XCB replies are allocated with malloc and must be released with free, so Reply releases them
  // when it goes out of scope.
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// One code point of UTF-8 at s[i]; advances i; U+FFFD for an invalid or cut sequence.
char32_t nextUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int more = 0;
  char32_t c = 0;
  char32_t min = 0;
  // The lead byte sets how many continuation bytes follow and the smallest code point that length
  // may encode. For example, C1 81 decodes to 0x41, which is below 0x80, so it becomes U+FFFD as
  // an overlong form.
  if ((b0 & 0xE0) == 0xC0) {
    more = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    more = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    more = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < more; ++k) {
    // A missing or non-continuation byte ends the sequence without being consumed, so the next
    // call starts at that byte.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

}  // namespace

std::string captionText(std::string_view bytes, bool utf8) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size() && count < kCaptionLimit; ++count) {
    if (bytes[i] == '\0') break;  // a text property may carry a terminator
    // Without UTF-8, each byte is its own code point, which is a Latin-1 reading.
    const char32_t c = utf8 ? nextUtf8(bytes, i) : static_cast<unsigned char>(bytes[i++]);
    cp1251::appendUtf8(out, c);
  }
  return out;
}

// Holds one server connection. The destructor wipes the EWMH atoms before disconnecting, and only
// when their initialisation succeeded.
struct X11Desktop::Connection {
  xcb_connection_t* conn = nullptr;
  xcb_screen_t* screen = nullptr;
  int screenNumber = 0;
  xcb_ewmh_connection_t ewmh{};
  bool ewmhReady = false;
  bool xkbReady = false;

  ~Connection() {
    if (ewmhReady) xcb_ewmh_connection_wipe(&ewmh);
    if (conn) xcb_disconnect(conn);
  }
  bool broken() const { return !conn || xcb_connection_has_error(conn) != 0; }
  // screen is set before a Connection is stored in c_, so root() is valid on any stored
  // connection.
  xcb_window_t root() const { return screen->root; }

  // A window manager that follows EWMH runs when the root names a check window that names
  // itself.
  bool ewmhManager() {
    if (!ewmhReady) return false;
    xcb_window_t check = XCB_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(
            &ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, root()), &check, nullptr))
      return false;
    xcb_window_t self = XCB_NONE;
    // The check window must name itself. If that window is gone, the reply fails and false is
    // returned.
    return xcb_ewmh_get_supporting_wm_check_reply(
               &ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, check), &self, nullptr) &&
           self == check;
  }

  // Bottom-to-top list of the manager's clients; nullopt without one.
  std::optional<std::vector<xcb_window_t>> clientStacking() {
    if (!ewmhManager()) return std::nullopt;
    xcb_ewmh_get_windows_reply_t list{};
    if (!xcb_ewmh_get_client_list_stacking_reply(
            &ewmh, xcb_ewmh_get_client_list_stacking(&ewmh, screenNumber), &list, nullptr))
      return std::nullopt;
    // The windows are copied out before the wipe frees the reply's list.
    std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
    return windows;
  }

  // Bottom-to-top viewable children of the root.
  std::vector<xcb_window_t> viewableChildren() {
    std::vector<xcb_window_t> out;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(conn, xcb_query_tree(conn, root()), nullptr));
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    // All attribute requests are sent before any reply is awaited, so n children cost one round
    // trip rather than n.
    for (int i = 0; i < n; ++i) cookies.push_back(xcb_get_window_attributes(conn, children[i]));
    for (int i = 0; i < n; ++i) {
      const Reply<xcb_get_window_attributes_reply_t> attr(
          xcb_get_window_attributes_reply(conn, cookies[static_cast<std::size_t>(i)], nullptr));
      // Override-redirect windows are skipped because window managers do not manage them.
      if (attr && attr->map_state == XCB_MAP_STATE_VIEWABLE && !attr->override_redirect)
        out.push_back(children[i]);
    }
    return out;
  }

  // The caption: _NET_WM_NAME, else WM_NAME; nullopt when the window is gone.
  std::optional<std::string> caption(xcb_window_t w) {
    if (ewmhReady) {
      xcb_ewmh_get_utf8_strings_reply_t name{};
      xcb_generic_error_t* error = nullptr;
      if (xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, w), &name, &error)) {
        std::string text = captionText(std::string_view(name.strings, name.strings_len), true);
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        return text;
      }
      // An error, such as for a destroyed window, gives nullopt and drops the window from the
      // list. An absent property gives neither a reply nor an error and falls through to WM_NAME.
      if (error) {
        std::free(error);
        return std::nullopt;
      }
    }
    xcb_icccm_get_text_property_reply_t prop{};
    xcb_generic_error_t* error = nullptr;
    if (xcb_icccm_get_wm_name_reply(conn, xcb_icccm_get_wm_name(conn, w), &prop, &error)) {
      // WM_NAME is read as UTF-8 only when its type is UTF8_STRING. A format other than 8 gives an
      // empty caption.
      const bool utf8 = ewmhReady && prop.encoding == ewmh.UTF8_STRING;
      std::string text =
          prop.format == 8 ? captionText(std::string_view(prop.name, prop.name_len), utf8) : "";
      xcb_icccm_get_text_property_reply_wipe(&prop);
      return text;
    }
    if (error) {
      std::free(error);
      return std::nullopt;
    }
    // A window with neither property still appears, with an empty caption.
    return std::string();
  }

  void sendToRoot(xcb_client_message_event_t& event) {
    // These masks deliver the event to the window manager, which is how ICCCM and EWMH requests to
    // the root are addressed.
    xcb_send_event(conn, 0, root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }

  xcb_atom_t atom(const char* name) {
    const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    // Any failure gives XCB_NONE.
    return r ? r->atom : XCB_NONE;
  }

  // Drops whatever errors and events the requests so far produced.
  void settle() {
    // A round trip makes the server answer everything sent so far. Queued events, including errors
    // from requests sent without awaiting a reply, are then freed.
    const Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) std::free(e);
  }
};

X11Desktop::X11Desktop(const std::string& display) : display_(display) {
  // An empty name falls back to DISPLAY. With neither, no connection is made, connected() stays
  // false and display_ keeps the empty name.
  if (display_.empty()) {
    const char* env = std::getenv("DISPLAY");
    if (!env || !*env) return;
    display_ = env;
  }
  auto c = std::make_unique<Connection>();
  c->conn = xcb_connect(display_.c_str(), &c->screenNumber);
  if (c->broken()) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c->conn));
  // screenNumber comes from the display string; for example, ":0.1" gives 1 and the iterator is
  // advanced one screen. A number past the last screen leaves no Connection.
  for (int i = 0; i < c->screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return;
  c->screen = it.data;
  xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c->conn, &c->ewmh);
  // EWMH is optional: failure leaves ewmhReady false and callers use ICCCM and core requests
  // instead.
  c->ewmhReady = cookies && xcb_ewmh_init_atoms_replies(&c->ewmh, cookies, nullptr);
  const Reply<xcb_xkb_use_extension_reply_t> xkb(
      xcb_xkb_use_extension_reply(c->conn, xcb_xkb_use_extension(c->conn, 1, 0), nullptr));
  // XKB 1.0 is requested. Without it, lockedGroup returns -1 and lockLayout returns false.
  c->xkbReady = xkb && xkb->supported;
  // Only a fully set-up connection is stored. On any early return, the local Connection's
  // destructor disconnects.
  c_ = std::move(c);
}

X11Desktop::~X11Desktop() {
  // A held grab is released before the connection closes.
  if (grabbed_) releaseInput();
}

bool X11Desktop::connected() const {
  return c_ && !c_->broken();
}

bool X11Desktop::alive() {
  if (!connected()) return false;
  // The focus query is a round trip, so a server that has gone away shows up afterwards as a
  // connection error.
  const Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(c_->conn, xcb_get_input_focus(c_->conn), nullptr));
  return reply && connected();
}

bool X11Desktop::windowManagerRunning() {
  return connected() && c_->ewmhManager();
}

std::vector<TopWindow> X11Desktop::topLevelWindows() {
  std::vector<TopWindow> out;
  if (!connected()) return out;
  auto stack = c_->clientStacking();
  // Without an EWMH manager, the root's viewable children stand in for the client list.
  std::vector<xcb_window_t> windows = stack ? std::move(*stack) : c_->viewableChildren();
  // Both lists run bottom to top, so reversing puts the topmost window first.
  std::reverse(windows.begin(), windows.end());
  for (xcb_window_t w : windows) {
    if (auto caption = c_->caption(w)) out.push_back({w, std::move(*caption)});
  }
  c_->settle();
  return out;
}

bool X11Desktop::showWindow(std::uint32_t window, int command) {
  // Only commands 0 to 10 are accepted. Anything else, window 0 or no connection returns false
  // without sending a request.
  if (!connected() || window == 0 || command < 0 || command > 10) return false;
  Connection& c = *c_;
  const bool managed = c.ewmhManager();
  // With a manager, activation is a _NET_ACTIVE_WINDOW request that the manager may honour or not.
  // Without one, the window is raised and focused directly.
  const auto activate = [&] {
    if (managed) {
      xcb_ewmh_request_change_active_window(&c.ewmh, c.screenNumber, window,
                                            XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                            XCB_NONE);
    } else {
      const std::uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(c.conn, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      xcb_set_input_focus(c.conn, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
  };
  // Without a manager this does nothing; case 3 sets the geometry itself instead.
  const auto maximised = [&](xcb_ewmh_wm_state_action_t action) {
    if (managed)
      xcb_ewmh_request_change_wm_state(
          &c.ewmh, c.screenNumber, window, action, c.ewmh._NET_WM_STATE_MAXIMIZED_VERT,
          c.ewmh._NET_WM_STATE_MAXIMIZED_HORZ, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
  };
  switch (command) {
    case 0: {  // withdraw: unmap, and tell the manager (ICCCM's synthetic UnmapNotify)
      xcb_unmap_window(c.conn, window);
      xcb_unmap_notify_event_t event{};
      event.response_type = XCB_UNMAP_NOTIFY;
      event.event = c.root();
      event.window = window;
      xcb_send_event(c.conn, 0, c.root(),
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&event));
      break;
    }
    case 2:
    case 6:
    case 7:  // iconify: WM_CHANGE_STATE to IconicState; with no manager nothing else hides it
      if (managed) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = c.atom("WM_CHANGE_STATE");
        event.data.data32[0] = kIconicState;
        c.sendToRoot(event);
      } else {
        xcb_unmap_window(c.conn, window);
      }
      break;
    case 3:  // maximise
      xcb_map_window(c.conn, window);
      if (!managed) {
        // Places the window at 0,0 with the full screen size, for example 1920 by 1080 on such a
        // screen. Borders are not subtracted.
        const std::uint32_t geometry[] = {0, 0, c.screen->width_in_pixels,
                                          c.screen->height_in_pixels};
        xcb_configure_window(c.conn, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
      }
      maximised(XCB_EWMH_WM_STATE_ADD);
      activate();
      break;
    case 4:
    case 8:  // show without activating
      xcb_map_window(c.conn, window);
      break;
    default:  // 1, 5, 9, 10: show and activate; 9 restores from maximised
      xcb_map_window(c.conn, window);
      if (command == 9) maximised(XCB_EWMH_WM_STATE_REMOVE);
      activate();
      break;
  }
  // Settling flushes the requests and discards their errors, so true means the requests were sent,
  // not that the window changed.
  c.settle();
  return true;
}

std::vector<std::string> X11Desktop::layouts() {
  std::vector<std::string> out;
  if (!connected()) return out;
  const xcb_atom_t names = c_->atom("_XKB_RULES_NAMES");
  if (names == XCB_NONE) return out;
  const Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
      c_->conn, xcb_get_property(c_->conn, 0, c_->root(), names, XCB_ATOM_STRING, 0, 1024),
      nullptr));
  if (!prop || prop->format != 8) return out;
  const std::string_view value(static_cast<const char*>(xcb_get_property_value(prop.get())),
                               static_cast<std::size_t>(xcb_get_property_value_length(prop.get())));
  // rules, model, layouts, variants, options: NUL-separated.
  std::size_t start = 0;
  // Skips the first two fields, rules and model. A value lacking those separators gives no
  // layouts.
  for (int field = 0; field < 2; ++field) {
    const auto nul = value.find('\0', start);
    if (nul == std::string_view::npos) return out;
    start = nul + 1;
  }
  std::string_view layouts = value.substr(start);
  // The layout field runs to the next NUL or the end of the value and is split on commas; "us,ru"
  // gives {"us", "ru"}. An empty field gives an empty list.
  layouts = layouts.substr(0, layouts.find('\0'));
  while (!layouts.empty()) {
    const auto comma = layouts.find(',');
    out.emplace_back(layouts.substr(0, comma));
    if (comma == std::string_view::npos) break;
    layouts.remove_prefix(comma + 1);
  }
  return out;
}

int X11Desktop::lockedGroup() {
  if (!connected() || !c_->xkbReady) return -1;
  const Reply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
      c_->conn, xcb_xkb_get_state(c_->conn, XCB_XKB_ID_USE_CORE_KBD), nullptr));
  return state ? state->lockedGroup : -1;
}

bool X11Desktop::lockLayout(std::string_view layout) {
  if (!connected() || !c_->xkbReady) return false;
  const auto list = layouts();
  const auto it = std::find(list.begin(), list.end(), layout);
  // A layout's index in the list is the group it locks.
  if (it == list.end() || it - list.begin() > 3) return false;  // XKB has four groups
  const auto group = static_cast<std::uint8_t>(it - list.begin());
  // Sets lockGroup with groupLock equal to the index, touching no modifier locks or latches.
  xcb_xkb_latch_lock_state(c_->conn, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
  // The request returns no status, so success is read back from the server's state.
  return lockedGroup() == group;
}

bool X11Desktop::grabInput() {
  if (!connected()) return false;
  if (grabbed_) return true;
  Connection& c = *c_;
  const Reply<xcb_grab_keyboard_reply_t> keyboard(
      xcb_grab_keyboard_reply(c.conn,
                              xcb_grab_keyboard(c.conn, 0, c.root(), XCB_CURRENT_TIME,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                              nullptr));
  const Reply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
      c.conn,
      xcb_grab_pointer(c.conn, 0, c.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                       XCB_NONE, XCB_CURRENT_TIME),
      nullptr));
  const bool ok = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer &&
                  pointer->status == XCB_GRAB_STATUS_SUCCESS;
  grabbed_ = true;  // release whatever part was taken
  // releaseInput clears grabbed_ again, so a failed grab leaves nothing held and the flag false.
  if (!ok) releaseInput();
  return ok;
}

void X11Desktop::releaseInput() {
  // The flag is cleared even without a connection, so a later grabInput tries again.
  grabbed_ = false;
  if (!connected()) return;
  xcb_ungrab_keyboard(c_->conn, XCB_CURRENT_TIME);
  xcb_ungrab_pointer(c_->conn, XCB_CURRENT_TIME);
  c_->settle();
}

X11Desktop& desktop() {
  static std::mutex mutex;
  static std::unique_ptr<X11Desktop> current;
  std::lock_guard lock(mutex);
  const char* env = std::getenv("DISPLAY");
  const std::string wanted = env ? env : "";
  // An empty DISPLAY skips the liveness check, since that instance has no connection to test. Any
  // other mismatch or a silent server builds a new instance.
  if (!current || current->displayName() != wanted || (!wanted.empty() && !current->alive()))
    current = std::make_unique<X11Desktop>(wanted);
  return *current;
}

}  // namespace kv::sys
