#include "app/dispatch/components.h"

#include "engine/runtime/script.h"

namespace kv::app {
// TControl itself is bound with the controls scripts create (control_classes.cpp).

void registerComponentClasses(engine::TfsScript& script) {
  script.AddClassLater(controlHostClass(), "TComponent");
}

}  // namespace kv::app
