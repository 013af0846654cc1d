// The areas of script functions and the backends that a program loads as modules, for a
// program that should not load Qt Gui, Qt SQL, D-Bus, libcurl, the sound and workbook
// libraries at its start (the command-line runner: one evaluation must not pay for the
// dynamic loading of all of them).
//
// Such a program names the areas it loads in its area table (areas.cmake); each loaded area
// binds its routines to a loader that opens the area's module ("kvoran_<area>") on first call
// and calls on into the module's own wire function. The backends behind a platform seam (the
// database connection, the workbook writer, the spreadsheet servers) are chosen the same way:
// such a program links kv_loaded_backends (backends.h), whose tables load their module on
// first use, in place of the backends' own libraries. Every other program links the areas
// and backends directly and never sees this folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv::app {
class BindingTable;
}

namespace kv::app::modules {

// A registered routine that an area binds, as the generator found it in the full build.
struct AreaSlot {
  std::string_view area;
  std::uint16_t index;  // registration index
  std::uint8_t arity;
};
// Every slot of every area (generated at build time by area_slots_gen).
std::span<const AreaSlot> areaSlots();

// Binds the slots of the area of that name to the loader of its module.
void wireLoadedArea(BindingTable& table, std::string_view area);

// Opens the module of that name (without "lib" and ".so"): beside the program first, then in
// the build's module folder. Never closed. nullptr with the loader's message in error.
void* openModule(std::string_view name, std::string& error);
// True once any module was opened (modules stay open to the end of the process).
bool anyModuleOpened();
// The address of a symbol of an open module; nullptr with the loader's message in error.
void* moduleSymbol(void* module, const char* symbol, std::string& error);

}  // namespace kv::app::modules
