// The areas of script functions a program holds. Each program names its areas once, in the
// table that kvoran_area_table() writes for it at configure time (app/dispatch/areas.cmake
// lists every area, its source and its wire function); BindingTable::instance() walks that
// table. An area is either linked (its wire function binds its routines to the library) or
// loaded (its routines are bound to a loader that opens the area's module on first call, see
// modules/modules.h). Every program has exactly one table, so each wire function has one
// definition in it and which areas a program contains never depends on the link order.
#pragma once

#include <span>
#include <string_view>

namespace kv::app {

class BindingTable;

struct AreaWiring {
  std::string_view name;              // as areas.cmake names it: "strings", "graphics"...
  void (*wire)(BindingTable& table);  // fills the area's slots
};

// The program's areas, in wiring order (defined by the program's generated table).
std::span<const AreaWiring> areaWirings();

}  // namespace kv::app
