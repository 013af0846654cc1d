// The server factories of a program that links the servers (see excel_server.h).
#include "library/servers/excel_server.h"

namespace kv::lib::servers {

ServerFactories serverFactories() {
  return linkedServerFactories();
}

}  // namespace kv::lib::servers
