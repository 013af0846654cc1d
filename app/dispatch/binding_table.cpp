#include "app/dispatch/binding_table.h"

#include <stdexcept>
#include <string>

#include "engine/runtime/errors.h"

namespace kv::app {

// Apart from the table of every area (dispatcher.cpp), so that an area built as a module links
// only this.
void BindingTable::add(std::string_view name, Binding binding) {
  const int index = scriptFunctionIndex(name);
  if (index < 0) throw std::logic_error("binding of an unregistered routine: " + std::string(name));
  auto& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.call) throw std::logic_error("routine bound twice: " + std::string(name));
  slot = binding;
}

namespace detail {

void raiseArgumentError(const CallFrame& frame, std::size_t index, const std::exception& e) {
  throw engine::ScriptError(std::string(frame.name) + ": argument " + std::to_string(index + 1) +
                            ": " + e.what());
}

void raiseArityError(const CallFrame& frame, std::size_t arity) {
  throw engine::ScriptError(std::string(frame.name) + ": " + std::to_string(arity) +
                            " arguments expected, " + std::to_string(frame.params.size()) +
                            " given");
}

}  // namespace detail

}  // namespace kv::app
