/*
 * Checks X11Desktop against virtual X servers started by XServer, bare or with a window manager,
 * and checks the captionText conversion on its own. Most tests build their own X11Desktop once the
 * server is ready; the no-display test uses the shared desktop(). The server applies changes
 * asynchronously, so each check polls with eventually until the listing or the window's properties
 * catch up. The tests cover listing windows topmost first with captions, show commands read back
 * from window state, locking keyboard layouts set by setxkbmap, and exclusive input grabs.
 */
#include "platform/x11_desktop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "tests/support/xvfb.h"

namespace kv::sys {
namespace {

using kv::test::eventually;
using kv::test::XServer;

// Returns a copy of the listed window with that id, or nothing; tests use it both as a
// found/not-found test and to read the caption.
std::optional<TopWindow> findById(const std::vector<TopWindow>& list, std::uint32_t id) {
  for (const auto& w : list)
    if (w.id == id) return w;
  return std::nullopt;
}

TEST(Caption, InvalidUtf8IsReplacedAndLongCaptionsAreCut) {
  EXPECT_EQ(captionText("\xD0\x9A\xD0\xB0\xFF!", true), "\xD0\x9A\xD0\xB0\xEF\xBF\xBD!");
  EXPECT_EQ(captionText("\xE2\x82", true), "\xEF\xBF\xBD");
  EXPECT_EQ(captionText("\xC0\xAF", true), "\xEF\xBF\xBD");  // an overlong '/'
  EXPECT_EQ(captionText("caf\xE9", false), "caf\xC3\xA9");
  EXPECT_EQ(captionText("ab\0cd", false), "ab");
  const std::string cyrillic300 = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "\xD0\xAF";
    return s;
  }();
  // 300 two-byte letters are cut to 255 letters, 510 bytes, so the limit counts characters rather
  // than bytes.
  EXPECT_EQ(captionText(cyrillic300, true).size(), 255u * 2);
}

TEST(WithoutDisplay, EverythingIsNeutral) {
  // The value is copied because unsetenv may overwrite the string getenv returned; it is restored
  // so later tests still reach their display.
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  ::unsetenv("DISPLAY");
  X11Desktop& x = desktop();
  EXPECT_FALSE(x.connected());
  EXPECT_TRUE(x.topLevelWindows().empty());
  EXPECT_FALSE(x.showWindow(0x400001, 1));
  EXPECT_FALSE(x.lockLayout("us"));
  EXPECT_FALSE(x.grabInput());
  x.releaseInput();
  if (old) ::setenv("DISPLAY", saved.c_str(), 1);
}

TEST(BareServer, TopLevelWindowsAreTheViewableChildrenTopmostFirst) {
  // false starts the server without a window manager, which windowManagerRunning then reports.
  XServer server(false);
  ASSERT_TRUE(server.ready());
  const auto first = server.makeWindow("first");
  const auto second = server.makeWindow("\xD0\x92\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB5");
  X11Desktop x;
  ASSERT_TRUE(x.connected());
  EXPECT_FALSE(x.windowManagerRunning());
  std::vector<TopWindow> list;
  ASSERT_TRUE(eventually([&] {
    list = x.topLevelWindows();
    return findById(list, first) && findById(list, second);
  }));
  // The window made last is on top, so it is listed first.
  EXPECT_EQ(list.front().id, second);
  EXPECT_EQ(list.front().caption, "\xD0\x92\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB5");
  // Withdrawn windows are no longer listed; a vanished id is only ignored.
  EXPECT_TRUE(x.showWindow(first, 0));
  EXPECT_TRUE(eventually([&] { return !findById(x.topLevelWindows(), first); }));
  EXPECT_TRUE(x.showWindow(first, 1));
  EXPECT_TRUE(eventually([&] { return x.topLevelWindows().front().id == first; }));
  EXPECT_TRUE(x.showWindow(0x7FFFFF0, 1));
  // Commands 11 and -1 are refused with false, and the connection survives them, as the next line
  // checks.
  EXPECT_FALSE(x.showWindow(first, 11));
  EXPECT_FALSE(x.showWindow(first, -1));
  EXPECT_TRUE(x.connected());
}

class Managed : public ::testing::Test {
 protected:
  // true starts a window manager, which the Managed tests rely on.
  XServer server_{true};
};

TEST_F(Managed, ClientsComeFromTheStackingListWithCaptions) {
  ASSERT_TRUE(server_.ready());
  const auto a = server_.makeWindow("alpha");
  const auto b = server_.makeWindow("beta");
  X11Desktop x;
  ASSERT_TRUE(x.windowManagerRunning());
  std::vector<TopWindow> list;
  ASSERT_TRUE(eventually([&] {
    list = x.topLevelWindows();
    return list.size() == 2;
  }));
  EXPECT_EQ(findById(list, a)->caption, "alpha");
  EXPECT_EQ(findById(list, b)->caption, "beta");
  // Raising one puts it first.
  ASSERT_TRUE(x.showWindow(a, 1));
  EXPECT_TRUE(eventually([&] { return x.topLevelWindows().front().id == a; }));
  ASSERT_TRUE(x.showWindow(b, 1));
  EXPECT_TRUE(eventually([&] { return x.topLevelWindows().front().id == b; }));
}

TEST_F(Managed, ShowCommandsReadBackFromTheWindowsState) {
  ASSERT_TRUE(server_.ready());
  const auto w = server_.makeWindow("state");
  X11Desktop x;
  // Waits until the window manager has set WM_STATE, that is, has taken the window, before sending
  // any show command.
  ASSERT_TRUE(eventually([&] { return !server_.property32(w, "WM_STATE").empty(); }));
  const xcb_atom_t maxV = server_.atom("_NET_WM_STATE_MAXIMIZED_VERT");
  const xcb_atom_t maxH = server_.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  const auto has = [&](xcb_atom_t atom) {
    const auto state = server_.property32(w, "_NET_WM_STATE");
    return std::find(state.begin(), state.end(), atom) != state.end();
  };
  const auto wmState = [&] {
    const auto s = server_.property32(w, "WM_STATE");
    return s.empty() ? -1 : static_cast<int>(s[0]);
  };

  // Command 3 sets both maximized atoms in _NET_WM_STATE; command 9 removes both.
  ASSERT_TRUE(x.showWindow(w, 3));
  EXPECT_TRUE(eventually([&] { return has(maxV) && has(maxH); }));
  ASSERT_TRUE(x.showWindow(w, 9));
  EXPECT_TRUE(eventually([&] { return !has(maxV) && !has(maxH); }));

  // Command 2 iconifies: WM_STATE becomes 3 and the window is unmapped; command 1 brings it back
  // to state 1.
  ASSERT_TRUE(x.showWindow(w, 2));
  EXPECT_TRUE(eventually([&] { return wmState() == 3; }));  // IconicState
  EXPECT_FALSE(server_.viewable(w));
  ASSERT_TRUE(x.showWindow(w, 1));
  EXPECT_TRUE(eventually([&] { return wmState() == 1 && server_.viewable(w); }));

  ASSERT_TRUE(x.showWindow(w, 0));
  // Command 0 withdraws: the window is unmapped and WM_STATE is gone (-1) or 0.
  EXPECT_TRUE(eventually([&] { return !server_.viewable(w) && wmState() <= 0; }));
  EXPECT_TRUE(eventually([&] { return !findById(x.topLevelWindows(), w); }));
}

TEST(Keyboard, LocksTheGroupOfAConfiguredLayoutOnly) {
  XServer server(false);
  ASSERT_TRUE(server.ready());
  // The layouts are set before X11Desktop is built; groups follow their order, us 0 and ru 1.
  pid_t setxkbmap =
      kv::test::spawnProcess({"setxkbmap", "-display", server.display(), "-layout", "us,ru"});
  ASSERT_GT(setxkbmap, 0);
  int status = 0;
  ::waitpid(setxkbmap, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  X11Desktop x;
  EXPECT_EQ(x.layouts(), (std::vector<std::string>{"us", "ru"}));
  EXPECT_TRUE(x.lockLayout("ru"));
  EXPECT_EQ(x.lockedGroup(), 1);
  EXPECT_TRUE(x.lockLayout("us"));
  EXPECT_EQ(x.lockedGroup(), 0);
  // A layout that is not configured is refused and leaves the locked group unchanged.
  EXPECT_FALSE(x.lockLayout("ua"));
  EXPECT_EQ(x.lockedGroup(), 0);
}

TEST(Grab, AnotherClientsGrabFailsWhileHeld) {
  XServer server(false);
  ASSERT_TRUE(server.ready());
  X11Desktop x;
  EXPECT_TRUE(server.canGrabKeyboard());
  ASSERT_TRUE(x.grabInput());
  // Grabbing again while the grab is held still succeeds.
  EXPECT_TRUE(x.grabInput());
  EXPECT_FALSE(server.canGrabKeyboard());
  x.releaseInput();
  EXPECT_TRUE(server.canGrabKeyboard());
}

}  // namespace
}  // namespace kv::sys
