#include "app/dispatch/binding_table.h"

#include <stdexcept>
#include <string>

namespace kv::app {

// Apart from the table of every area (dispatcher.cpp), so that an area built as a module links
// only this.
void BindingTable::add(RegisteredRoutine routine, Binding binding) {
  auto& slot = slots_[routine.index()];
  if (slot.call)
    throw std::logic_error("routine bound twice: " +
                           std::string(scriptFunctions()[routine.index()].name));
  slot = binding;
}

}  // namespace kv::app
