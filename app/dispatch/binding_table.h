// The bindings of the registered routines, one slot per routine in registration order. Each
// area of the library fills its slots in its own file; a slot left empty is a routine whose
// implementation is not built yet.
#pragma once

#include <array>
#include <string_view>

#include "app/dispatch/binding.h"
#include "app/dispatch/function_list.h"
#include "app/dispatch/function_table.h"

namespace kv::app {

// Reached only while a name is checked at compile time: a call of it there stops the build.
void nameIsNotARegisteredRoutine();

// The name of a registered routine (exact spelling), found in the function list while the
// program is built: a misspelt name does not compile.
class RegisteredRoutine {
 public:
  template <std::size_t N>
  consteval RegisteredRoutine(const char (&name)[N])  // NOLINT: names are written as literals
      : index_(indexOf(std::string_view(name, N - 1))) {}

  // The routine at a registration index taken from the table itself (the slots of the areas
  // built as modules, listed from the full table at build time).
  static constexpr RegisteredRoutine atIndex(std::size_t index) { return RegisteredRoutine(index); }

  std::size_t index() const { return index_; }

 private:
  explicit constexpr RegisteredRoutine(std::size_t index) : index_(index) {}

  static consteval std::size_t indexOf(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kScriptFunctionList); ++i)
      if (kScriptFunctionList[i].name == name) return i;
    nameIsNotARegisteredRoutine();
    return 0;
  }

  std::size_t index_;
};

class BindingTable {
 public:
  // Fills the slot of a registered routine; throws std::logic_error for a routine bound twice,
  // so the process fails its first call.
  void add(RegisteredRoutine routine, Binding binding);

  const Binding& at(std::size_t index) const { return slots_[index]; }

  // The table with every area of the program (areas.h) wired, built once per process.
  static const BindingTable& instance();

 private:
  std::array<Binding, kScriptFunctionCount> slots_{};
};

}  // namespace kv::app
