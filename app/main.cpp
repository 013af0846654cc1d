// The calculator program: the engine starts, the automation switches are handled, the main
// window is created and the message loop runs until it closes.
#include <QApplication>
#include <chrono>
#include <string>
#include <vector>

#include "app/core/command_line.h"
#include "app/main_window.h"
#include "app/qt_clipboard.h"
#include "app/qt_user_messages.h"
#include "app/qt_file_dialogs.h"
#include "engine/runtime/engine_init.h"
#include "library/clipboard.h"
#include "library/controls/qt_controls.h"
#include "library/db_aliases.h"
#include "library/dialogs/qt_viewers.h"
#include "library/file_dialogs.h"
#include "library/message_pump.h"
#include "library/sound.h"
#include "library/user_messages.h"
#include "platform/cp1251.h"
#include "platform/desktop_event_sounds.h"
#include "platform/file_io.h"
#include "platform/random.h"
#include "platform/process_setup.h"

int main(int argc, char* argv[]) {
  kv::PrepareProcessForScripts();
  kv::engine::EngineScope engine;
  QApplication application(argc, argv);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(kv::cp1251::fromUtf8(argv[i]));
  const kv::app::CommandLine commandLine = kv::app::ParseCommandLine(args);
  // Registration and unregistration of the automation service end the process here.
  if (commandLine.serverSwitch == kv::app::ServerSwitch::RegServer ||
      commandLine.serverSwitch == kv::app::ServerSwitch::UnregServer)
    return 0;

  // The one pseudo-random generator is seeded once per run; event sounds go to the desktop.
  kv::RandomizeFromClock();
  kv::installDesktopEventSounds();

  kv::app::QtClipboard clipboard;
  kv::lib::setClipboard(&clipboard);
  // Routines pump once per step (a record, a file); the event loop runs at most every 10 ms
  // of them, and at once for Application_ProcessMessages.
  kv::lib::setMessagePump([last = std::chrono::steady_clock::time_point()]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(10)) return;
    last = now;
    QCoreApplication::processEvents();
  });
  kv::lib::setForcedMessagePump([] { QCoreApplication::processEvents(); });
  kv::lib::AliasRegistryScope aliases(kv::programDir());
  // The viewers' forms, the grids' text measurer and the screen's width.
  kv::lib::dialogs::installQtViewers();
  // The controls scripts create get widgets.
  kv::controls::installQtViews();
  kv::app::QtUserMessages userMessages;
  kv::lib::setUserMessages(&userMessages);
  kv::app::QtFileDialogs fileDialogs;
  kv::lib::setFileDialogs(&fileDialogs);

  int code = 0;
  {
    kv::app::TForm1 form({kv::programDir(), commandLine});
    fileDialogs.setParent(&form);
    form.show();
    code = application.exec();
  }
  kv::lib::setViewers(nullptr);
  kv::controls::removeQtViews();
  kv::lib::StopAllSounds();
  kv::lib::setUserMessages(nullptr);
  kv::lib::setFileDialogs(nullptr);
  kv::lib::setMessagePump({});
  kv::lib::setClipboard(nullptr);
  return code;
}
