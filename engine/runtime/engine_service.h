// What an engine module is to engine start-up: an entry of the module table and the state it
// keeps. Modules of the lower layers (the standard library, the class bindings) implement it
// without seeing start-up itself (engine_init.h).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace kv::engine {

// What a module keeps from start to shutdown: destroyed at shutdown, before GlobalScript.
class EngineService {
 public:
  virtual ~EngineService() = default;
};

struct EngineModule {
  std::string_view name;
  // Registers the module; may return the state it keeps until shutdown (or nullptr).
  std::function<std::unique_ptr<EngineService>()> start;
};

}  // namespace kv::engine
