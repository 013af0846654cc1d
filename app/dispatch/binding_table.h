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

  // The table with every area wired, built once per process.
  static const BindingTable& instance();

 private:
  std::array<Binding, kScriptFunctionCount> slots_{};
};

// The areas, each in its own file.
// Trims, words, conversions, lists.
void wireStringFunctions(BindingTable& table);
// Dates, files, directories, drives, INI files.
void wireDateAndFileFunctions(BindingTable& table);
// The dispatcher's own: message box, string edits, file names, maths, units, library slots.
void wireOwnFunctions(BindingTable& table);
// The items of the served script.
void wireIntrospectionFunctions(BindingTable& table);
// The tone, WAV and MIDI files.
void wireSoundFunctions(BindingTable& table);
// MD5, Base64 and the scramblers.
void wireEncodingFunctions(BindingTable& table);
// Beeps, the screen's size and the main window's components.
void wireDesktopFunctions(BindingTable& table);
// Database helpers and SQL builders.
void wireDatabaseFunctions(BindingTable& table);
// The list, text and grid viewers and the string-grid routines.
void wireViewerFunctions(BindingTable& table);
// Network, shell and system: names, downloads, documents, programs, windows, keyboard, lock.
void wireNetFunctions(BindingTable& table);
// The drawing functions on the graphics window's picture.
void wireGraphicsFunctions(BindingTable& table);
// The message window's lines and the event pump.
void wireMessageWindowFunctions(BindingTable& table);
// The 1C:Enterprise bridge.
void wire1CFunctions(BindingTable& table);
// The Rational Rose bridge.
void wireRoseFunctions(BindingTable& table);
// Random numbers, rounding, interpolation, the fits and the convolution.
void wireNumericFunctions(BindingTable& table);
// The variant helpers and the controls scripts create.
void wireVariantFunctions(BindingTable& table);

}  // namespace kv::app
