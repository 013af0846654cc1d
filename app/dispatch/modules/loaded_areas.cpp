// The areas a program loads: each binds its slots to a loader that opens the area's module on
// the first call of one of them and calls on into the module's own bindings.
#include <array>
#include <deque>
#include <mutex>
#include <string>

#include "app/dispatch/binding_table.h"
#include "app/dispatch/modules/modules.h"
#include "engine/runtime/values/errors.h"

namespace kv::app::modules {
namespace {

struct LoadedArea {
  std::string_view name;
  std::once_flag once;
  BindingTable table;
  std::string error;  // why the module could not be used
};

// The loaded areas, and the area of each slot bound to one. Filled while the program's binding
// table is built (once, before any call), read afterwards.
struct LoadedAreas {
  std::deque<LoadedArea> areas;
  std::array<LoadedArea*, kScriptFunctionCount> ofSlot{};
};

LoadedAreas& loadedAreas() {
  static LoadedAreas areas;
  return areas;
}

LoadedArea& opened(LoadedArea& area) {
  std::call_once(area.once, [&area] {
    void* module = openModule("kvoran_" + std::string(area.name), area.error);
    if (!module) return;
    using Wire = void (*)(BindingTable&);
    if (auto wire = reinterpret_cast<Wire>(moduleSymbol(module, "kvoran_wire_area", area.error)))
      wire(area.table);
  });
  return area;
}

engine::Variant callInModule(CallFrame& frame) {
  const auto index = static_cast<std::size_t>(scriptFunctionIndex(frame.name));
  const LoadedArea& area = opened(*loadedAreas().ofSlot[index]);
  if (!area.error.empty())
    throw engine::ScriptError(std::string(frame.name) + ": not available (" + area.error + ")");
  const Binding& binding = area.table.at(index);
  if (!binding.call) throw engine::ScriptError(std::string(frame.name) + ": not available");
  return binding.call(frame);
}

}  // namespace

void wireLoadedArea(BindingTable& t, std::string_view name) {
  LoadedAreas& loaded = loadedAreas();
  LoadedArea& area = loaded.areas.emplace_back();
  area.name = name;
  for (const AreaSlot& slot : areaSlots()) {
    if (slot.area != name) continue;
    t.add(RegisteredRoutine::atIndex(slot.index), {&callInModule, slot.arity});
    loaded.ofSlot[slot.index] = &area;
  }
}

}  // namespace kv::app::modules
