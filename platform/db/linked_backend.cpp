// The backend of a program that links the Qt SQL connection (see backend.h).
#include "platform/db/backend.h"

namespace kv::db {

const DbBackend& backend() {
  return qtSqlBackend();
}

}  // namespace kv::db
