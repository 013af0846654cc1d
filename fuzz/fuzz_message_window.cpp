// The message window's functions as byte-coded calls through the dispatcher: each call picks
// a function, a line number near the window's range, a text of any bytes and the go-to flag.
// After every call the line count, the answers and the selection agree with the model, and a
// save read back by a load gives the same lines.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/dispatcher.h"
#include "app/dispatch/message_window.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/variant.h"
#include "fuzz/fuzz_support.h"

namespace {

using kv::engine::Variant;

// The upper-cased names the dispatcher takes, the argument shapes of each.
enum class Args { None, Text, TextGo, Line, LineGo, LineTextGo, File };
struct Function {
  std::string_view name;
  Args args;
};
constexpr std::array<Function, 14> kFunctions = {{
    {"APPLICATION_PROCESSMESSAGES", Args::None},
    {"MESSAGE_DELETEALLFROMWINDOW", Args::None},
    {"MSG_CLEARALL", Args::None},
    {"MESSAGE_ADDTOWINDOW", Args::TextGo},
    {"MSG_WRITELN", Args::Text},
    {"MESSAGE_INSERTTOWINDOW", Args::LineTextGo},
    {"MESSAGE_DELETEFROMWINDOW", Args::LineGo},
    {"MESSAGE_CHANGEINWINDOW", Args::LineTextGo},
    {"MESSAGE_GETFROMWINDOW", Args::LineGo},
    {"MESSAGE_GOTOINWINDOW", Args::Line},
    {"MESSAGE_COUNTINWINDOW", Args::None},
    {"MESSAGE_WHEREINWINDOW", Args::None},
    {"MESSAGE_WINDOW_SAVETOFILE", Args::File},
    {"MESSAGE_WINDOW_LOADFROMFILE", Args::File},
}};

// The bytes of one input, read front to back; zeros once used up.
struct Reader {
  std::string_view data;
  std::uint8_t byte() {
    if (data.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(data.front());
    data.remove_prefix(1);
    return b;
  }
  std::string text() {
    const std::size_t n = std::min<std::size_t>(byte() % 24, data.size());
    std::string t(data.substr(0, n));
    data.remove_prefix(n);
    return t;
  }
};

// One scratch file per process for the save and load round trip, in memory where the system
// has a tmpfs (a save syncs its file); removed at exit.
struct ScratchFile {
  ScratchFile() {
    path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path += "/fuzz_message_window_XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) std::abort();
    ::close(fd);
  }
  ~ScratchFile() { ::unlink(path.c_str()); }
  std::string path;
};

const std::string& scratchFile() {
  static const ScratchFile file;
  return file.path;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void checkModel(const kv::app::MessageWindow& w) {
  const auto total = static_cast<int>(w.text().size());
  check(w.selStart() >= 0 && w.selLength() >= 0 && w.selStart() + w.selLength() <= total);
  const int where = w.lineOf(w.selStart());
  check(w.count() == 0 ? where == 0 : w.valid(where));
  for (const std::string& line : w.lines())
    check(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::StartEngineOnce();
  static kv::app::ScriptDispatcher dispatcher;
  kv::app::MessageWindow window;
  dispatcher.setMessageWindow(&window);
  struct Detach {
    ~Detach() { dispatcher.setMessageWindow(nullptr); }
  } detach;
  ::unlink(scratchFile().c_str());  // each input starts without a saved file
  Reader in{kv::fuzz::AsText(data, size)};
  for (int calls = 0; calls < 64 && !in.data.empty(); ++calls) {
    const Function& f = kFunctions[in.byte() % kFunctions.size()];
    // Line numbers from two below the range to two above it.
    const int line = static_cast<int>(in.byte() % (window.count() + 5)) - 2;
    std::vector<Variant> args;
    std::string text;
    switch (f.args) {
      case Args::None:
        break;
      case Args::Text:
        text = in.text();
        args = {Variant(text)};
        break;
      case Args::TextGo:
        text = in.text();
        args = {Variant(text), Variant(static_cast<int>(in.byte() % 3) - 1)};
        break;
      case Args::Line:
        args = {Variant(line)};
        break;
      case Args::LineGo:
        args = {Variant(line), Variant(static_cast<int>(in.byte() % 3) - 1)};
        break;
      case Args::LineTextGo:
        text = in.text();
        args = {Variant(line), Variant(text), Variant(static_cast<int>(in.byte() % 3) - 1)};
        break;
      case Args::File:
        args = {Variant(in.byte() % 8 ? scratchFile() : std::string())};
        break;
    }
    const std::vector<std::string> before = window.lines();
    const bool valid = window.valid(line);
    Variant result;
    try {
      result = dispatcher.call(f.name, args);
    } catch (const kv::engine::ScriptError&) {
      continue;  // a file that cannot be written or read
    }
    checkModel(window);
    const std::string_view name = f.name;
    if (name == "MESSAGE_COUNTINWINDOW") check(result.toInt() == window.count());
    if (name == "MESSAGE_WHEREINWINDOW") check(result.toInt() == window.lineOf(window.selStart()));
    if (name == "MESSAGE_ADDTOWINDOW" || name == "MSG_WRITELN")
      check(result.toInt() == window.count() && window.count() > static_cast<int>(before.size()));
    if (name == "MESSAGE_GETFROMWINDOW" || name == "MESSAGE_DELETEFROMWINDOW" ||
        name == "MESSAGE_CHANGEINWINDOW")
      check(result.toString() == (valid ? before[static_cast<std::size_t>(line)] : std::string()));
    if (name == "MESSAGE_GOTOINWINDOW" || name == "MESSAGE_INSERTTOWINDOW")
      check(result.toInt() == (valid ? line : -1));
    if (!valid && (name == "MESSAGE_INSERTTOWINDOW" || name == "MESSAGE_DELETEFROMWINDOW" ||
                   name == "MESSAGE_CHANGEINWINDOW"))
      check(window.lines() == before);
    if (name == "MESSAGE_DELETEFROMWINDOW" && valid)
      check(window.count() == static_cast<int>(before.size()) - 1);
    if (name == "MESSAGE_WINDOW_SAVETOFILE" && result.toBool()) {
      // What was saved loads back as the same lines.
      const std::vector<std::string> saved = window.lines();
      std::vector<Variant> file = {Variant(scratchFile())};
      check(dispatcher.call("MESSAGE_WINDOW_LOADFROMFILE", file).toBool());
      check(window.lines() == saved);
      checkModel(window);
    }
  }
  return 0;
}
