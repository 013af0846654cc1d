#include "app/dispatch/components.h"

#include "engine/runtime/script.h"
#include "engine/stdlib/classes.h"

namespace kv::app {
const engine::HostClass& componentHostClass() {
  return engine::ComponentClass();
}

// TControl itself is bound with the controls scripts create (control_classes.cpp).

void registerComponentClasses(engine::TfsScript& script) {
  script.AddClassLater(controlHostClass(), "TComponent");
}

}  // namespace kv::app
