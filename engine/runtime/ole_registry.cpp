#include "engine/runtime/ole_registry.h"

#include <map>
#include <string>

#include "engine/runtime/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// ProgIDs by their upper-cased name. The registry is the process's class registration, which
// the platform also keeps process-wide.
std::map<std::string, OleFactory>& registry() {
  static std::map<std::string, OleFactory> factories;
  return factories;
}

}  // namespace

void RegisterProgId(std::string_view progId, OleFactory factory) {
  registry()[cp1251::upperAscii(progId)] = std::move(factory);
}

void UnregisterProgId(std::string_view progId) {
  registry().erase(cp1251::upperAscii(progId));
}

bool ProgIdRegistered(std::string_view progId) {
  return registry().count(cp1251::upperAscii(progId)) != 0;
}

Variant CreateOleObject(std::string_view progId) {
  auto it = registry().find(cp1251::upperAscii(progId));
  if (it == registry().end() || !it->second) raise(msg::kInvalidClassString);
  DispatchPtr object = it->second();
  if (!object) raise(msg::kServerFailed);
  return Variant(std::move(object));
}

}  // namespace kv::engine
