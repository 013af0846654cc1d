// The program's command line: the automation server's switches and the script file named by
// the first plain parameter; and the process-wide automation-mode flag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::app {

enum class ServerSwitch { None, Automation, Embedding, RegServer, UnregServer };

// "AUTOMATION", "EMBEDDING", "REGSERVER" or "UNREGSERVER", in any letter case, with an
// optional leading '-' or '/'; None for any other text.
ServerSwitch ServerSwitchOf(std::string_view arg);

struct CommandLine {
  // The last server switch given (None when none).
  ServerSwitch serverSwitch = ServerSwitch::None;
  // The first plain parameter (never a switch), as given.
  std::optional<std::string> scriptParameter;

  // Started by the automation service to serve a client.
  bool startedForAutomation() const {
    return serverSwitch == ServerSwitch::Automation || serverSwitch == ServerSwitch::Embedding;
  }
};

// args: the parameters after the program name, CP1251.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The script file name of a command-line parameter: blanks and double quotes stripped at
// both ends; a name without a directory part gets currentDir (with '/' added when missing)
// in front.
std::string ScriptFileOfParameter(std::string_view parameter, std::string_view currentDir);

// YesOLEAutomation: set when the first automation object is created (or the process was
// started for automation), never cleared.
bool YesOLEAutomation();
void SetYesOLEAutomation();

}  // namespace kv::app
