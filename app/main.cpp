// The calculator program: the engine starts, the automation switches are handled, the main
// window is created and the message loop runs until it closes.
#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTranslator>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/automation/bus_server.h"
#include "app/automation/dbus_proxy.h"
#include "app/automation/service_file.h"
#include "app/window_tools_host.h"

#include "app/core/command_line.h"
#include "app/main_window.h"
#include "app/qt_clipboard.h"
#include "app/qt_file_dialogs.h"
#include "app/qt_translations.h"
#include "app/qt_user_messages.h"
#include "engine/engine_init.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/base/clipboard.h"
#include "library/base/message_pump.h"
#include "library/base/user_messages.h"
#include "library/controls/qt_controls.h"
#include "library/db/db_aliases.h"
#include "library/desktop/sound.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/qt_viewers.h"
#include "library/dialogs/sheet_window.h"
#include "library/files/file_dialogs.h"
#include "library/servers/excel_server.h"
#include "library/servers/server_registration.h"
#include "platform/cp1251.h"
#include "platform/desktop_event_sounds.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/process_setup.h"
#include "platform/random.h"

namespace {

// The asking of a close while clients hold automation objects.
constexpr const char* kComServerWarningCaption = "COM Server Warning";
constexpr const char* kComServerWarning =
    "Clients still hold automation objects of this program. Closing it may make them fail.\n\n"
    "Close it anyway?";

// The activation file: written at every start but an unregistration; the two registration
// switches end the process with its outcome.
int handleRegistration(kv::app::ServerSwitch serverSwitch) {
  using kv::app::ServerSwitch;
  std::string error;
  switch (serverSwitch) {
    case ServerSwitch::RegServer:
      if (kv::app::automation::WriteServiceFile(kv::executablePath(), error)) return 0;
      std::cerr << "kvoran: " << error << '\n';
      return 1;
    case ServerSwitch::UnregServer:
      if (kv::app::automation::RemoveServiceFile(error)) return 0;
      std::cerr << "kvoran: " << error << '\n';
      return 1;
    default:
      kv::app::automation::WriteServiceFile(kv::executablePath(), error);
      return -1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(kv::cp1251::fromUtf8(argv[i]));
  const kv::app::CommandLine commandLine = kv::app::ParseCommandLine(args);
  if (const int code = handleRegistration(commandLine.serverSwitch); code >= 0) return code;
  // A server started by the bus without a display runs on the offscreen platform.
  if (commandLine.startedForAutomation() && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  kv::PrepareProcessForScripts();
  kv::engine::EngineScope engine;
  QApplication application(argc, argv);
  // The standard dialogs and buttons speak Russian like the rest of the window.
  const std::unique_ptr<QTranslator> qtTexts = kv::app::InstallQtTranslations();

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
  // Visible spreadsheet applications show in sheet windows.
  kv::lib::dialogs::installQtSheetView();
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
    // The automation service: its name is taken once the first tick has registered the
    // script functions, so no call meets a half-prepared engine.
    kv::app::WindowToolsHost toolsHost(form);
    kv::app::automation::ToolsBusServer server(
        toolsHost, QDBusConnection::sessionBus(),
        {commandLine.startedForAutomation(), [] { QCoreApplication::quit(); },
         // Automation mode saves nothing, so nothing is lost by ending here.
         [] {
           std::fflush(nullptr);
           std::_Exit(0);
         }});
    form.onFirstTickDone = [&server] { server.start(); };
    // A script of this program reaches the object in-process, never over the bus to itself.
    kv::engine::RegisterProgId(kv::app::automation::kProgId, [&toolsHost] {
      return kv::engine::DispatchPtr(kv::engine::makeIntrusive<kv::app::automation::ToolsObject>(
          toolsHost, kv::app::automation::ToolsObject::Client::InProcess));
    });
    // Every other ProgID is looked for on the session bus.
    kv::engine::SetOleResolver(kv::app::automation::BusOleResolver(QDBusConnection::sessionBus()));
    struct Unregister {
      ~Unregister() {
        kv::engine::SetOleResolver({});
        kv::engine::UnregisterProgId(kv::app::automation::kProgId);
      }
    } unregister;
    // The spreadsheet application and the workbook connection, served in-process.
    kv::lib::servers::SpreadsheetServersScope spreadsheetServers;
    form.automationCloseQuery = [&server, &form] {
      if (server.instanceCount() == 0) return true;
      QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kComServerWarningCaption),
                      QString::fromLatin1(kComServerWarning), QMessageBox::Yes | QMessageBox::No,
                      &form);
      box.setDefaultButton(QMessageBox::No);
      return kv::lib::dialogs::runModal(box) == QMessageBox::Yes;
    };
    form.show();
    code = application.exec();
  }
  kv::lib::setViewers(nullptr);
  kv::lib::dialogs::removeQtSheetView();
  kv::controls::removeQtViews();
  kv::lib::StopAllSounds();
  kv::lib::setUserMessages(nullptr);
  kv::lib::setFileDialogs(nullptr);
  kv::lib::setMessagePump({});
  kv::lib::setClipboard(nullptr);
  return code;
}
