// The main window as scripts reach it: its components by name, the screen's size, and the
// screen under a real X server (Xvfb).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "app/main_window.h"
#include "app/qt_components.h"
#include "engine/runtime/values/errors.h"
#include "library/sheets/grid_helpers.h"
#include "platform/cp1251.h"
#include "platform/handle_table.h"
#include "platform/screen_size.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

// Gives each test a new main window over a temporary program directory, with messages and errors
// sent to a no-op.
class WindowScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm1>(TForm1::Options{dir_.dir(), ParseCommandLine({})});
    form_->showMessage = [](std::string_view) {};
    form_->showError = form_->showMessage;
  }
  // Runs a script on the window's own script object; fails the test on a compile error.
  void run(std::string_view text) {
    // `ResetAndRegister` gives every run a fresh script with its functions registered. A failed
    // ASSERT returns only from `run`, so the test goes on to its checks, which then fail.
    CalculatorEngine& e = form_->engine();
    e.ResetAndRegister();
    e.script().Lines.setText(text);
    ASSERT_TRUE(e.script().Compile()) << e.script().ErrorMsg << " at " << e.script().ErrorPos;
    e.script().Execute();
  }
  // Gives a null Variant when the script has no local of that name, so checks on a missing
  // variable fail instead of crashing.
  engine::Variant var(std::string_view name) {
    auto* item = form_->engine().script().FindLocal(name);
    return item ? item->GetValue() : engine::Variant::null();
  }

  lib::test::TempDir dir_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowScripts, FindComponentReachesNamedControlsAndTheirTexts) {
  form_->findChild<QLabel*>("Label_Res")->setText("42  ");
  form_->findChild<QPlainTextEdit*>("RE_EvalExpr")->setPlainText("1 + 1");
  // The lookup ignores blanks, the tab and case: ' label_res '#9 and 'LABEL_RES' find the same
  // label, and an unknown name gives 0.
  run(R"(var c: TComponent; l: TControl; n, r, e, b, a: string; none, same, first: Variant;
begin
  c := SYS_FindComponent(' label_res '#9);
  n := c.Name;
  r := TControl(c).Caption;
  l := TControl(SYS_FindComponent('RE_EvalExpr'));
  e := l.Text;
  l.Text := 'sqrt(2)';
  b := TControl(SYS_FindComponent('CheckBox1')).Caption;
  a := TComponent(SYS_FindComponent('N2')).Name;
  none := SYS_FindComponent('NoSuchComponent');
  same := SYS_FindComponent('LABEL_RES');
  first := c;
end.)");
  // The name comes back in the object's own case, and the caption keeps its trailing blanks.
  EXPECT_EQ(var("n").toString(), "Label_Res");
  EXPECT_EQ(var("r").toString(), "42  ");
  EXPECT_EQ(var("e").toString(), "1 + 1");
  EXPECT_EQ(form_->findChild<QPlainTextEdit*>("RE_EvalExpr")->toPlainText(), "sqrt(2)");
  // The script holds the checkbox's caption in 1251, so Qt's UTF-16 text is converted before it is
  // compared.
  EXPECT_EQ(var("b").toString(),
            cp1251::fromUtf16(form_->findChild<QCheckBox*>("CheckBox1")->text().toStdU16String()));
  EXPECT_EQ(var("a").toString(), "N2");  // an action: a component, not a control
  EXPECT_EQ(var("none").toInt(), 0);
  EXPECT_NE(var("first").toInt(), 0);
  EXPECT_EQ(var("same").toInt(), var("first").toInt());  // one wrapper, one id per object
}

TEST_F(WindowScripts, TControlPlacesShowsAndEnablesTheWindowsControls) {
  auto* box = form_->findChild<QCheckBox*>("CheckBox1");
  ASSERT_NE(box, nullptr);
  box->setGeometry(11, 12, 113, 24);
  // Whether the box starts visible depends on the window's state, so the script's value is
  // compared with this reading and not with a fixed one.
  const bool shownBefore = !box->isHidden();
  run(R"(var c: TControl; l, t, w, h: Integer; v, e: Boolean;
begin
  c := TControl(SYS_FindComponent('CheckBox1'));
  l := c.Left; t := c.Top; w := c.Width; h := c.Height; v := c.Visible; e := c.Enabled;
  c.Left := 20; c.Width := 150;
  c.Enabled := False;
  c.Visible := False;
end.)");
  EXPECT_EQ(var("l").toInt(), 11);
  EXPECT_EQ(var("t").toInt(), 12);
  EXPECT_EQ(var("w").toInt(), 113);
  EXPECT_EQ(var("h").toInt(), 24);
  EXPECT_EQ(var("v").toBool(), shownBefore);
  EXPECT_TRUE(var("e").toBool());
  // Only Left and Width were set: x goes to 20 and the width to 150, while top 12 and height 24
  // stay.
  EXPECT_EQ(box->geometry(), QRect(20, 12, 150, 24));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_TRUE(box->isHidden());
  // The window's components raise no script events.
  std::string error;
  // Assigning an event handler makes the run throw the invalid-cast message, which is caught here
  // as a `std::exception`.
  try {
    run(R"(procedure Nothing(Sender: TObject); begin end;
begin TControl(SYS_FindComponent('CheckBox1')).OnClick := @Nothing; end.)");
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_EQ(error, std::string(engine::msg::kInvalidCast));
}

TEST_F(WindowScripts, AWrapperDiesWithItsObject) {
  auto* box = form_->findChild<QCheckBox*>("CheckBox1");
  ASSERT_NE(box, nullptr);
  const std::int32_t id = form_->engine().dispatcher().findComponent("CheckBox1");
  ASSERT_NE(id, 0);
  EXPECT_NE(HandleTable::instance().find(id), nullptr);
  // Deleting the Qt object removes its handle and its name from the lookup at once.
  delete box;
  EXPECT_EQ(HandleTable::instance().find(id), nullptr);
  EXPECT_EQ(form_->engine().dispatcher().findComponent("CheckBox1"), 0);
  // Qt's inner objects and the window itself are no components.
  EXPECT_EQ(form_->engine().dispatcher().findComponent("qt_scrollarea_viewport"), 0);
  EXPECT_EQ(form_->engine().dispatcher().findComponent("Form1"), 0);
  EXPECT_EQ(form_->engine().dispatcher().findComponent(""), 0);
}

TEST_F(WindowScripts, ComponentNamesAreUnique) {
  std::set<std::string> seen;
  // Names are compared upper-cased in 1251, as the lookup compares them, so two names differing
  // only in case would fail.
  forEachWindowComponent(*form_, [&seen](QObject& o) {
    EXPECT_TRUE(
        seen.insert(cp1251::upper(cp1251::fromUtf16(o.objectName().toStdU16String()))).second)
        << o.objectName().toStdString();
  });
  EXPECT_GT(seen.size(), 20u);
  EXPECT_TRUE(seen.count("N2"));  // the menus' commands are the window's
}

TEST_F(WindowScripts, ScreenSizeIsThePrimaryScreens) {
  run(R"(var w, h: Integer; begin w := SYS_ScreenWidth; h := SYS_ScreenHeight; end.)");
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(var("w").toInt(), screen->size().width());
  EXPECT_EQ(var("h").toInt(), screen->size().height());
  EXPECT_GT(var("w").toInt(), 0);
  // The grids limit their columns by the same screen.
  EXPECT_EQ(kv::screenSize().width, var("w").toInt());
  lib::StringGrid g;
  g.setColCount(2);
  g.setRowCount(2);
  g.setCell(1, 1, std::string(4000, 'x'));
  lib::StringGrid_AutoSizeColumn(&g, 1, 'x');
  // 4000 characters far exceed the screen, so the width is capped at w / 2 + w / 4 in integer
  // division; for a 1024-pixel screen that is 512 + 256 = 768.
  EXPECT_EQ(g.colWidth(1), var("w").toInt() / 2 + var("w").toInt() / 4);
}

// Run by ScreenUnderXvfb in a child process on the X server it started.
TEST_F(WindowScripts, ScreenProbe) {
  // Without KVORAN_EXPECT_SCREEN the probe skips. With it, the probe checks that the xcb platform
  // is in use and compares "WxH" with the variable.
  const char* expected = std::getenv("KVORAN_EXPECT_SCREEN");
  if (!expected) GTEST_SKIP() << "run by ScreenUnderXvfb on its own X server";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  run(R"(var w, h: Integer; begin w := SYS_ScreenWidth; h := SYS_ScreenHeight; end.)");
  EXPECT_EQ(std::to_string(var("w").toInt()) + "x" + std::to_string(var("h").toInt()), expected);
}

TEST(ScreenUnderXvfb, TheScreenSizeIsXvfbs) {
  // Xvfb picks a free display and writes its number to the pipe.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The child closes the pipe's read end and runs Xvfb, which writes its display number to the
  // write end. `_exit(127)` stops a failed exec from going on into the rest of the test binary.
  const pid_t xvfb = ::fork();
  if (xvfb == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1152x864x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent closes its write end first, so the read loop ends if Xvfb dies before writing a
  // line.
  std::string display;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  ::close(fds[0]);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  // `readlink` does not add a terminating NUL; the zeroed array, read into at most size - 1 bytes,
  // always has one.
  std::array<char, 4096> self{};
  ASSERT_GT(::readlink("/proc/self/exe", self.data(), self.size() - 1), 0);
  // The X client libraries (D-Bus among them) keep allocations to the end: the sanitizer's
  // leak check is off for the child.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 DISPLAY=:" + display +
                              " QT_QPA_PLATFORM=xcb KVORAN_EXPECT_SCREEN=1152x864 '" + self.data() +
                              "' --gtest_filter=WindowScripts.ScreenProbe 2>&1";
  // Reruns this same binary, with only the probe selected, against Xvfb's display and a 1152x864
  // screen.
  const kv::test::CommandResult r = kv::test::runCommand(command);
  const std::string& out = r.out;
  EXPECT_EQ(r.exitCode, 0) << out;
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  // A skipped probe also exits with 0, so the "1 test." line is what shows that the probe ran and
  // passed.
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
}

}  // namespace
}  // namespace kv::app
