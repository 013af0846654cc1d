/*
 * Recognises the automation server's switches, splits the arguments into the last switch and the
 * first other argument, and turns that argument into a script file path. The automation flag is an
 * atomic that SetYesOLEAutomation only raises.
 */
#include "app/core/command_line.h"

#include <atomic>

#include "platform/cp1251.h"

namespace kv::app {

namespace {
// The automation-mode flag is process-wide by design; it is only ever set.
std::atomic<bool> automationMode{false};
}  // namespace

ServerSwitch ServerSwitchOf(std::string_view arg) {
  // Only one leading '-' or '/' is dropped, so "--REGSERVER" becomes "-REGSERVER", matches no name
  // and gives None.
  if (!arg.empty() && (arg.front() == '-' || arg.front() == '/')) arg.remove_prefix(1);
  static constexpr std::pair<std::string_view, ServerSwitch> kSwitches[] = {
      {"AUTOMATION", ServerSwitch::Automation},
      {"EMBEDDING", ServerSwitch::Embedding},
      {"REGSERVER", ServerSwitch::RegServer},
      {"UNREGSERVER", ServerSwitch::UnregServer},
  };
  for (const auto& [name, kind] : kSwitches)
    if (cp1251::sameTextAscii(arg, name)) return kind;
  return ServerSwitch::None;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    // A later switch overwrites an earlier one; any plain argument after the first is ignored.
    if (ServerSwitch s = ServerSwitchOf(arg); s != ServerSwitch::None)
      line.serverSwitch = s;
    else if (!line.scriptParameter)
      line.scriptParameter = arg;
  }
  return line;
}

std::string ScriptFileOfParameter(std::string_view parameter, std::string_view currentDir) {
  const auto strip = [](char c) { return c == ' ' || c == '"'; };
  while (!parameter.empty() && strip(parameter.front())) parameter.remove_prefix(1);
  while (!parameter.empty() && strip(parameter.back())) parameter.remove_suffix(1);
  std::string name(parameter);
  // A name holding either slash is taken as already having its directory, and an empty name comes
  // back empty rather than becoming the directory.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) return name;
  std::string dir(currentDir);
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + name;
}

bool YesOLEAutomation() {
  return automationMode.load();
}
void SetYesOLEAutomation() {
  automationMode.store(true);
}

}  // namespace kv::app
