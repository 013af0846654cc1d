// scriptrun: compiles and runs a script file, or evaluates an expression, on the engine.
//
//   scriptrun [--app] [--lang NAME] [--var NAME]... [--lowering WHEN] FILE
//   scriptrun [--app] [--lowering WHEN] --eval TEXT
//
// --lowering chooses when routine bodies, calls and main blocks are lowered: second-run (the
// program's choice), never or first-run; the tests run their scripts under each.
//
// With --app the script object is prepared as the calculator's main window prepares its own:
// the calculator's script functions and constants are registered, so scripts calling them run
// headless. The viewers record instead of showing: each prints what it would show (its form,
// caption, head, lines or cells) and answers OK with the form as it opened. The message window
// is attached and every line appended to it is printed.
//
// Arguments are UTF-8; the engine works in CP1251; everything printed is UTF-8. Exit codes:
// 0 success, 1 compile error, 2 uncaught run-time error, 64 bad usage.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dispatch/dispatcher.h"
#include "app/dispatch/dll_slots.h"
#include "app/dispatch/message_window.h"
#ifdef KVORAN_DEFERRED_BACKENDS
#include "app/dispatch/modules/modules.h"
#endif
#include "app/dispatch/script_host.h"
#include "app/dispatch/user_constants.h"
#include "engine/engine_init.h"
#include "engine/runtime/lowered_body.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"
#include "library/base/user_messages.h"
#include "library/db/db_aliases.h"
#include "library/desktop/viewers.h"
#include "library/servers/excel_server.h"
#include "library/servers/server_registration.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/handle_table.h"
#include "platform/process_setup.h"
#include "platform/text_file.h"

namespace {

using namespace kv::engine;

void print(std::string_view cp1251) {
  // Through stdio: the C++ streams' start-up (their objects and locale) would cost a short run
  // more than its evaluation.
  const std::string text = kv::cp1251::toUtf8(cp1251);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

std::optional<Lowering> loweringNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, Lowering> kNames[] = {
      {"second-run", Lowering::SecondRun},
      {"never", Lowering::Never},
      {"first-run", Lowering::FirstRun},
  };
  for (const auto& [text, lowering] : kNames)
    if (name == text) return lowering;
  return std::nullopt;
}

int usage() {
  std::fputs(
      "usage: scriptrun [--app] [--lang NAME] [--var NAME]... [--lowering WHEN] FILE\n"
      "       scriptrun [--app] [--lowering WHEN] --eval TEXT\n"
      "WHEN: second-run (the default), never, first-run\n",
      stderr);
  return 64;
}

// The library's boxes print their text; questions take their default answer and input boxes
// are cancelled (nobody is there to answer).
class PrintedMessages : public kv::lib::UserMessages {
 public:
  void show(std::string_view text, kv::lib::MessageIcon) override { print(text); }
  kv::lib::Answer ask(std::string_view text, kv::lib::QuestionButtons buttons) override {
    print(text);
    return buttons == kv::lib::QuestionButtons::YesNo ? kv::lib::Answer::No
                                                      : kv::lib::Answer::Cancel;
  }
  std::optional<std::string> input(std::string_view, std::string_view prompt,
                                   std::string_view) override {
    print(prompt);
    return std::nullopt;
  }
};

// The message window prints each line appended to it.
class PrintedWindow : public kv::app::MessageWindow::Observer {
 public:
  void appended(std::string_view line) override { print(line); }
};

// A run that named no object and left no library loaded leaves nothing whose teardown could
// be seen (no file to close, no connection, no library finalizer): the process ends at once
// and the system takes its memory back. Freeing the engine's tables, the registered routines
// and the compiled script one block at a time was a tenth of a one-evaluation run. Output is
// flushed first. Only where the backends are modules (not in the sanitizer builds, which
// check the teardown).
int finish(int code, kv::HandleTable::Id namedBefore, kv::app::ScriptDispatcher& dispatcher) {
#ifdef KVORAN_DEFERRED_BACKENDS
  bool libraryLoaded = kv::app::modules::anyModuleOpened();
  for (int slot = 0; slot < kv::app::DllSlots::kCount; ++slot)
    libraryLoaded = libraryLoaded || dispatcher.dllSlots().loaded(slot);
  if (!libraryLoaded && kv::HandleTable::instance().lastIssued() == namedBefore) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
#else
  (void)namedBefore;
  (void)dispatcher;
#endif
  return code;
}

// ShowMessage prints its text, also before the standard library provides it.
void addShowMessage(TfsScript& script) {
  if (script.Find("ShowMessage")) return;
  script.AddMethod("procedure ShowMessage(Msg: Variant)",
                   [](kv::HandleObject*, const HostClass*, std::string_view, Variant& params) {
                     print(varToStr(params.getElement(0)));
                     return Variant::null();
                   });
}

int run(int argc, char** argv) {
  std::string language = "PascalScript";
  std::vector<std::string> vars;
  std::string file;
  std::string evalText;
  bool eval = false;
  bool app = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--app") {
      app = true;
    } else if (arg == "--lowering" && i + 1 < argc) {
      const std::optional<Lowering> lowering = loweringNamed(argv[++i]);
      if (!lowering) return usage();
      SetLowering(*lowering);
    } else if ((arg == "--lang" || arg == "--var" || arg == "--eval") && i + 1 < argc) {
      std::string value = kv::cp1251::fromUtf8(argv[++i]);
      if (arg == "--lang")
        language = std::move(value);
      else if (arg == "--var")
        vars.push_back(std::move(value));
      else {
        evalText = std::move(value);
        eval = true;
      }
    } else if (arg.starts_with("--") || !file.empty()) {
      return usage();
    } else {
      file = arg;
    }
  }
  if (!eval && file.empty()) return usage();

  setFormatSettings(FormatSettings::fixed());
  PrintedMessages messages;
  kv::lib::setUserMessages(&messages);
  struct Uninstall {
    ~Uninstall() {
      kv::lib::setViewers(nullptr);
      kv::lib::setUserMessages(nullptr);
    }
  } uninstall;
  EngineScope engine;
  TfsScript script;
  script.Parent = GlobalScript();
  kv::app::ScriptDispatcher dispatcher;
  kv::app::MessageWindow window;
  PrintedWindow printer;
  // Database aliases resolve through the registry in ProgramDir, as in the application.
  const std::string programDir = kv::programDir();
  kv::lib::AliasRegistryScope aliases(programDir);
  kv::lib::RecordingViewers viewers;
  viewers.sink = [](const std::vector<std::string>& record) {
    for (const std::string& line : record) print(line);
  };
  // The spreadsheet application and the workbook connection are served in-process.
  std::optional<kv::lib::servers::SpreadsheetServersScope> spreadsheetServers;
  if (app) {
    spreadsheetServers.emplace();
    window.setObserver(&printer);
    dispatcher.setMessageWindow(&window);
    kv::lib::setViewers(&viewers);
    kv::app::RegistrationContext context;
    context.programDir = programDir;
    context.loadUserConstants = [](TfsScript& s, const std::string& fileName) {
      kv::app::LoadUserConstants(s, fileName);
    };
    if (!file.empty()) context.currentScriptFile = kv::fromOsPath(file);
    kv::app::ResetAndRegister(script, dispatcher, context);
  }
  addShowMessage(script);
  const kv::HandleTable::Id namedBefore = kv::HandleTable::instance().lastIssued();

  if (eval) {
    try {
      print(varToStr(script.Evaluate(evalText)));
    } catch (const std::exception& e) {
      print("exception: " + std::string(kv::engine::ExceptionText(e)));
      return finish(2, namedBefore, dispatcher);
    }
    return finish(0, namedBefore, dispatcher);
  }

  const std::optional<kv::TextFile> text = kv::readTextFile(file);
  if (!text) {
    print("error: " + formatMessage(msg::kCannotOpenFile, kv::cp1251::fromUtf8(file)));
    print("at: ");
    print("unit: ");
    return 1;
  }
  script.Lines.setText(text->text);
  script.SyntaxType = language;
  bool compiled = false;
  try {
    compiled = script.Compile();
  } catch (const std::exception& e) {
    script.ErrorMsg = kv::engine::ExceptionText(e);
  }
  if (!compiled) {
    print("error: " + script.ErrorMsg);
    print("at: " + script.ErrorPos);
    print("unit: " + script.ErrorUnit);
    return finish(1, namedBefore, dispatcher);
  }
  try {
    script.Execute();
  } catch (const std::exception& e) {
    print("exception: " + std::string(kv::engine::ExceptionText(e)));
    return finish(2, namedBefore, dispatcher);
  }
  for (const std::string& name : vars) {
    TfsCustomVariable* item = script.FindLocal(name);
    print(name + "=" + (item ? varToStr(item->GetValue()) : std::string()));
  }
  return finish(0, namedBefore, dispatcher);
}

}  // namespace

int main(int argc, char** argv) {
  kv::PrepareProcessForScripts();
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    print("exception: " + std::string(kv::engine::ExceptionText(e)));
    return 2;
  }
}
