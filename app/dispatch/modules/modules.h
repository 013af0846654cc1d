// The script functions' backends built as modules, for a program that should not load Qt Gui,
// Qt SQL, D-Bus, libcurl, the sound and workbook libraries at its start (the command-line
// runner: one evaluation must not pay for the dynamic loading of all of them).
//
// Such a program links deferred_modules (this folder) besides the dispatcher. Its objects
// define the functions through which the rest of the program reaches each backend (the wire
// functions of the areas below, the database connection, the workbook writer); so the
// archive members that define them for real, and the libraries behind those, are never
// linked. Each definition here loads its module on first use and calls on into it. Every
// other program links the backends directly and never sees this folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv::app::modules {

// The areas of script functions whose bindings live in modules, one module each.
enum class Area : std::uint8_t { Graphics, Sound, Net, Encodings, OneC };
inline constexpr std::size_t kAreaCount = 5;
// The module of each area, in the order of Area.
inline constexpr std::string_view kAreaModules[kAreaCount] = {
    "kvoran_graphics", "kvoran_sound", "kvoran_net", "kvoran_encodings", "kvoran_1c"};

// A registered routine that an area binds, as the generator found it in the full build.
struct AreaSlot {
  Area area;
  std::uint16_t index;  // registration index
  std::uint8_t arity;
};
// Every slot of every area (generated at build time by area_slots_gen).
std::span<const AreaSlot> areaSlots();

// Opens the module of that name (without "lib" and ".so"): beside the program first, then in
// the build's module folder. Never closed. nullptr with the loader's message in error.
void* openModule(std::string_view name, std::string& error);
// True once any module was opened (modules stay open to the end of the process).
bool anyModuleOpened();
// The address of a symbol of an open module; nullptr with the loader's message in error.
void* moduleSymbol(void* module, const char* symbol, std::string& error);

}  // namespace kv::app::modules

// The definitions that stand in for the real ones are not exported: a module's own references
// must bind to its own real definitions, not to these.
#define KV_DEFERRED_DEFINITION __attribute__((visibility("hidden")))
