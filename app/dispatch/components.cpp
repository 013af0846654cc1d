#include "app/dispatch/components.h"

#include "engine/runtime/script.h"

namespace kv::app {
namespace {

ScriptComponent& component(HandleObject& o) {
  return dynamic_cast<ScriptComponent&>(o);
}

}  // namespace

const engine::HostClass& componentHostClass() {
  static const engine::HostClass cls = [] {
    engine::HostClass c("TComponent", nullptr, {}, [](const HandleObject& o) {
      return dynamic_cast<const ScriptComponent*>(&o) != nullptr;
    });
    // Read-only here: renaming would let two components share a name.
    c.publish({"Name",
               engine::PropKind::String,
               "",
               [](HandleObject& o) { return engine::Variant(component(o).name()); },
               {}});
    return c;
  }();
  return cls;
}

const engine::HostClass& controlHostClass() {
  static const engine::HostClass cls = [] {
    engine::HostClass c("TControl", &componentHostClass(), {}, [](const HandleObject& o) {
      const auto* sc = dynamic_cast<const ScriptComponent*>(&o);
      return sc && sc->isControl();
    });
    for (const char* name : {"Text", "Caption"})
      c.publish(
          {name, engine::PropKind::String, "",
           [](HandleObject& o) { return engine::Variant(component(o).text()); },
           [](HandleObject& o, const engine::Variant& v) { component(o).setText(v.toString()); }});
    return c;
  }();
  return cls;
}

void registerComponentClasses(engine::TfsScript& script) {
  script.AddClass(componentHostClass(), "TPersistent");
  script.AddClass(controlHostClass(), "TComponent");
}

}  // namespace kv::app
