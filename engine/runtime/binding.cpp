/*
 * Raises the ScriptErrors of argument binding, each message opening with the routine's name.
 */
#include "engine/runtime/binding.h"

namespace kv::engine::binding::detail {

void raiseArgumentError(std::string_view name, std::size_t index, const std::exception& e) {
  // Argument numbers count from one: index 0 reads as "argument 1", followed by the caught error's
  // text.
  throw ScriptError(std::string(name) + ": argument " + std::to_string(index + 1) + ": " +
                    e.what());
}

void raiseArityError(std::string_view name, std::size_t arity, std::size_t given) {
  throw ScriptError(std::string(name) + ": " + std::to_string(arity) + " arguments expected, " +
                    std::to_string(given) + " given");
}

}  // namespace kv::engine::binding::detail
