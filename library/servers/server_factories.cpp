// The factories of the servers themselves, in a file of their own: a program that loads the
// servers as a module registers their ProgIDs (server_registration.cpp) without linking them.
#include "library/servers/excel_server.h"
#include "library/servers/jet_server.h"
#include "library/servers/server_registration.h"

namespace kv::lib::servers {

ServerFactories linkedServerFactories() {
  return {&makeExcelApplication, &makeAdoConnection};
}

}  // namespace kv::lib::servers
