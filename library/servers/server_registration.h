// The spreadsheet servers' registration: their ProgIDs registered with the dispatch channel,
// apart from the servers themselves, and the table of factories each program chooses. Neither
// server depends on this file or on the other.
#pragma once

#include "engine/runtime/values/dispatch.h"

namespace kv::lib::servers {

// The factories of the two servers. A program reaches them through its table, so that one
// that loads its backends as modules holds none of the servers until a script creates one:
// the table is linkedServerFactories() (server_factories.cpp; chosen by linked_servers.cpp,
// kv_lib_servers_linked) unless the program's KVORAN_BACKENDS library defines
// serverFactories() (see platform/db/backend.h).
struct ServerFactories {
  engine::DispatchPtr (*excelApplication)();
  engine::DispatchPtr (*adoConnection)();
};
ServerFactories serverFactories();  // the program's
ServerFactories linkedServerFactories();

// Registers "Excel.Application" and "ADODB.Connection" with the ProgID registry, made by the
// program's factories (a null object: "Server execution failed"); the scope registers at
// construction and removes both at its end.
void registerSpreadsheetServers();
void unregisterSpreadsheetServers();
struct SpreadsheetServersScope {
  SpreadsheetServersScope() { registerSpreadsheetServers(); }
  ~SpreadsheetServersScope() { unregisterSpreadsheetServers(); }
  SpreadsheetServersScope(const SpreadsheetServersScope&) = delete;
  SpreadsheetServersScope& operator=(const SpreadsheetServersScope&) = delete;
};

}  // namespace kv::lib::servers
