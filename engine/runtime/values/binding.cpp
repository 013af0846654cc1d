/*
 * Builds the texts of the two binding errors and throws them as ScriptError; the zero-based
 * argument index is shown counting from one.
 */
#include "engine/runtime/values/binding.h"

namespace kv::engine::binding::detail {

void raiseArgumentError(std::string_view name, std::size_t index, const std::exception& e) {
  throw ScriptError(
      formatMessage(msg::kArgumentError, {name, std::to_string(index + 1), e.what()}));
}

void raiseArityError(std::string_view name, std::size_t arity, std::size_t given) {
  throw ScriptError(
      formatMessage(msg::kArityError, {name, std::to_string(arity), std::to_string(given)}));
}

}  // namespace kv::engine::binding::detail
