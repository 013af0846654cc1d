// The wire functions of the areas built as modules: each binds its area's slots to a loader
// that opens the module on the first call of one of them and calls on into the module's own
// bindings.
#include <array>
#include <mutex>
#include <string>

#include "app/dispatch/binding_table.h"
#include "app/dispatch/modules/modules.h"
#include "engine/runtime/values/errors.h"

namespace kv::app {
namespace {

using modules::Area;

struct LoadedArea {
  std::once_flag once;
  BindingTable table;
  std::string error;  // why the module could not be used
};

LoadedArea& loadedArea(Area area) {
  static std::array<LoadedArea, modules::kAreaCount> areas;
  LoadedArea& loaded = areas[static_cast<std::size_t>(area)];
  std::call_once(loaded.once, [area, &loaded] {
    void* module =
        modules::openModule(modules::kAreaModules[static_cast<std::size_t>(area)], loaded.error);
    if (!module) return;
    using Wire = void (*)(BindingTable&);
    if (auto wire =
            reinterpret_cast<Wire>(modules::moduleSymbol(module, "kvoran_wire_area", loaded.error)))
      wire(loaded.table);
  });
  return loaded;
}

template <Area A>
engine::Variant callInModule(CallFrame& frame) {
  const LoadedArea& loaded = loadedArea(A);
  if (!loaded.error.empty())
    throw engine::ScriptError(std::string(frame.name) + ": not available (" + loaded.error + ")");
  const int index = scriptFunctionIndex(frame.name);
  const Binding& binding = loaded.table.at(static_cast<std::size_t>(index));
  if (!binding.call) throw engine::ScriptError(std::string(frame.name) + ": not available");
  return binding.call(frame);
}

template <Area A>
void wireArea(BindingTable& t) {
  for (const modules::AreaSlot& slot : modules::areaSlots())
    if (slot.area == A)
      t.add(RegisteredRoutine::atIndex(slot.index), {&callInModule<A>, slot.arity});
}

}  // namespace

KV_DEFERRED_DEFINITION void wireGraphicsFunctions(BindingTable& t) {
  wireArea<Area::Graphics>(t);
}
KV_DEFERRED_DEFINITION void wireSoundFunctions(BindingTable& t) {
  wireArea<Area::Sound>(t);
}
KV_DEFERRED_DEFINITION void wireNetFunctions(BindingTable& t) {
  wireArea<Area::Net>(t);
}
KV_DEFERRED_DEFINITION void wireEncodingFunctions(BindingTable& t) {
  wireArea<Area::Encodings>(t);
}

KV_DEFERRED_DEFINITION void wire1CFunctions(BindingTable& t) {
  wireArea<Area::OneC>(t);
}

}  // namespace kv::app
