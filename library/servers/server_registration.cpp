// The servers' ProgIDs, registered apart from the servers themselves: registering reaches no
// server until a script creates an object.
#include "library/servers/server_registration.h"

#include "engine/runtime/values/ole_registry.h"
#include "library/servers/excel_server.h"
#include "library/servers/jet_server.h"

namespace kv::lib::servers {

void registerSpreadsheetServers() {
  engine::RegisterProgId(kExcelProgId, [] { return serverFactories().excelApplication(); });
  engine::RegisterProgId(kAdoConnectionProgId, [] { return serverFactories().adoConnection(); });
}

void unregisterSpreadsheetServers() {
  engine::UnregisterProgId(kExcelProgId);
  engine::UnregisterProgId(kAdoConnectionProgId);
}

}  // namespace kv::lib::servers
