// The bindings of the registered routines, one slot per routine in registration order. Each
// area of the library fills its slots in its own file; a slot left empty is a routine whose
// implementation is not built yet.
#pragma once

#include <array>
#include <string_view>

#include "app/dispatch/binding.h"
#include "app/dispatch/function_table.h"

namespace kv::app {

class BindingTable {
 public:
  // Fills the slot of a registered name; throws std::logic_error for a name that is not
  // registered or is bound twice, so a mistyped name fails the first call of the process.
  void add(std::string_view name, Binding binding);

  const Binding& at(std::size_t index) const { return slots_[index]; }

  // The table with every area wired, built once per process.
  static const BindingTable& instance();

 private:
  std::array<Binding, kScriptFunctionCount> slots_{};
};

// The areas, each in its own file.
void wireStringFunctions(BindingTable& table);       // trims, words, conversions, lists
void wireDateAndFileFunctions(BindingTable& table);  // dates, files, directories, drives, INI
void wireOwnFunctions(BindingTable& table);
void wireIntrospectionFunctions(
    BindingTable& table);  // the items of the served script  // the dispatcher's own: string edits,
                           // maths, units

}  // namespace kv::app
