// The bus activation file of "Kvoran.Tools": with it the session bus starts the program
// (with -Embedding) when a client calls the name and no process owns it.
//
//   ${XDG_DATA_HOME:-~/.local/share}/dbus-1/services/Kvoran.Tools.service
#pragma once

#include <string>
#include <string_view>

namespace kv::app::automation {

// The file's path from the environment; '' when neither XDG_DATA_HOME nor HOME is set.
std::string ServiceFilePath();

// The file's text for the program at programPath (absolute; quoted as the bus parses Exec).
std::string ServiceFileText(std::string_view programPath);

// Writes the file atomically (its folder made when missing). False with the reason in error.
bool WriteServiceFile(std::string_view programPath, std::string& error);
// Removes it; a missing file is no failure.
bool RemoveServiceFile(std::string& error);

}  // namespace kv::app::automation
