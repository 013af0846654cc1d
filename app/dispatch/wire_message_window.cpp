// The message-window functions: each shows the window first and lets the window handle its
// events once at the end. Texts are right-trimmed; invalid line numbers change nothing.

#include "app/dispatch/binding_table.h"
#include "app/dispatch/dispatcher.h"
#include "app/dispatch/message_window.h"
#include "engine/runtime/values/errors.h"
#include "library/base/message_pump.h"
#include "library/files/files.h"
#include "platform/file_io.h"
#include "platform/line_list.h"

namespace kv::app {

using namespace args;

namespace {

// Both texts are formats whose %s is filled with the script's file name when engine::raise reports
// a failed open or write.
constexpr std::string_view kCannotOpen = "Cannot open file %s";
constexpr std::string_view kCannotCreate = "Cannot create file %s";

// It throws a ScriptError naming the called function when the frame has no host or the host has no
// message window. Otherwise it shows the window before any operation touches it.
MessageWindow& shownWindow(const CallFrame& frame) {
  MessageWindow* window = frame.host ? frame.host->messageWindow() : nullptr;
  if (!window) throw engine::ScriptError(std::string(frame.name) + ": not available");
  window->ensureShown();
  return *window;
}

// Runs an operation on the shown window and pumps once after it.
template <class Op>
auto onWindow(const CallFrame& frame, Op op) {
  // The window is fetched before the Pump exists, so a call that finds no window pumps nothing.
  // Once the Pump exists, its destructor pumps once after op returns or throws, so a raise from
  // the save or load still lets the window handle its events.
  MessageWindow& window = shownWindow(frame);
  struct Pump {
    ~Pump() { lib::pumpMessages(); }
  } pump;
  return op(window);
}

// Selects the whole line, from its first character: every function that moves the selection
// to a line, appending included, marks all of it.
void goTo(MessageWindow& window, int line, int YesGoTo) {
  // Only a positive YesGoTo moves the selection; zero or a negative value leaves it where it was.
  if (YesGoTo > 0) lib::RichEdit_GoToLine(window, line, 0);
}

// An empty name or a disk that is not writable yields false without writing. A failed write raises
// "Cannot create file" rather than returning false.
bool saveToFile(MessageWindow& window, const std::string& FileName) {
  if (FileName.empty() || !lib::ThisDiskIsWritable(FileName)) return false;
  const kv::LineList lines(window.lines());
  if (!kv::writeFileAtomic(kv::osPath(FileName), lines.text()))
    engine::raise(kCannotCreate, FileName);
  return true;
}

bool loadFromFile(MessageWindow& window, const std::string& FileName) {
  if (FileName.empty()) return false;
  // The window is cleared before the file is checked, so a name that is not a regular file still
  // empties the window and returns false. Only an empty name leaves the contents.
  window.clear();
  if (!kv::isRegularFile(FileName)) return false;
  const std::string path = kv::osPath(FileName);
  const std::optional<std::string> bytes = kv::readFileBytes(path);
  // The read failing raises after the window has already been cleared.
  if (!bytes) engine::raise(kCannotOpen, FileName);
  window.setText(*bytes);
  return true;
}

}  // namespace

void wireMessageWindowFunctions(BindingTable& t) {
  t.add("Application_ProcessMessages", bind([] { lib::processMessagesNow(); }));

  // The inner 0 is discarded because the outer lambda returns nothing. One binding serves both
  // script names.
  const Binding clearAll = bind([](CallFrame& f) {
    onWindow(f, [](MessageWindow& w) {
      w.clear();
      return 0;
    });
  });
  t.add("Message_DeleteAllFromWindow", clearAll);
  t.add("Msg_ClearAll", clearAll);

  t.add("Message_AddToWindow", bind([](CallFrame& f, RightTrimmed sMSG, int YesGoTo) {
          return onWindow(f, [&](MessageWindow& w) {
            const int count = w.append(sMSG);
            goTo(w, count - 1, YesGoTo);
            return count;
          });
        }));
  t.add("Msg_Writeln", bind([](CallFrame& f, RightTrimmed sMSG) {
          return onWindow(f, [&](MessageWindow& w) {
            const int count = w.append(sMSG);
            // The line is always selected, since the go-to flag is fixed at 1.
            goTo(w, count - 1, 1);
            return count;
          });
        }));
  t.add("Message_InsertToWindow",
        bind([](CallFrame& f, int NumLine, RightTrimmed sMSG, int YesGoTo) {
          return onWindow(f, [&](MessageWindow& w) {
            // A rejected position returns -1 and leaves the selection alone.
            if (!w.insert(NumLine, sMSG)) return -1;
            goTo(w, NumLine, YesGoTo);
            return NumLine;
          });
        }));
  t.add("Message_DeleteFromWindow", bind([](CallFrame& f, int NumLine, int YesGoTo) {
          return onWindow(f, [&](MessageWindow& w) {
            // An invalid line yields an empty text, which cannot be told apart from removing a
            // blank line.
            if (!w.valid(NumLine)) return std::string();
            std::string before = w.remove(NumLine);
            goTo(w, NumLine, YesGoTo);
            return before;
          });
        }));
  t.add("Message_ChangeInWindow",
        bind([](CallFrame& f, int NumLine, RightTrimmed sMSG, int YesGoTo) {
          return onWindow(f, [&](MessageWindow& w) {
            if (!w.valid(NumLine)) return std::string();
            // The text the line held before the change is returned.
            std::string before = w.change(NumLine, sMSG);
            goTo(w, NumLine, YesGoTo);
            return before;
          });
        }));
  t.add("Message_GetFromWindow", bind([](CallFrame& f, int NumLine, int YesGoTo) {
          return onWindow(f, [&](MessageWindow& w) {
            if (!w.valid(NumLine)) return std::string();
            goTo(w, NumLine, YesGoTo);
            // NumLine indexes lines() only after valid() has accepted it.
            return w.lines()[static_cast<std::size_t>(NumLine)];
          });
        }));
  t.add("Message_GoToInWindow", bind([](CallFrame& f, int NumLine) {
          return onWindow(f, [&](MessageWindow& w) {
            // An invalid line returns -1 and moves nothing.
            if (!w.valid(NumLine)) return -1;
            goTo(w, NumLine, 1);
            return NumLine;
          });
        }));
  t.add("Message_CountInWindow",
        bind([](CallFrame& f) { return onWindow(f, [](MessageWindow& w) { return w.count(); }); }));
  t.add("Message_WhereInWindow", bind([](CallFrame& f) {
          // The line number reported is the line holding the selection start.
          return onWindow(f, [](MessageWindow& w) { return w.lineOf(w.selStart()); });
        }));
  t.add("Message_Window_SaveToFile", bind([](CallFrame& f, Trimmed FileName) {
          return onWindow(f, [&](MessageWindow& w) { return saveToFile(w, FileName); });
        }));
  t.add("Message_Window_LoadFromFile", bind([](CallFrame& f, Trimmed FileName) {
          return onWindow(f, [&](MessageWindow& w) { return loadFromFile(w, FileName); });
        }));
}

}  // namespace kv::app
