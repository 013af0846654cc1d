// The server factories of a program that links the servers (see server_registration.h).
#include "library/servers/server_registration.h"

namespace kv::lib::servers {

ServerFactories serverFactories() {
  return linkedServerFactories();
}

}  // namespace kv::lib::servers
