// The entry of an area's module: the area's wire function, named by KV_AREA_WIRE.
#include "app/dispatch/binding_table.h"

namespace kv::app {
void KV_AREA_WIRE(BindingTable& table);
}

extern "C" __attribute__((visibility("default"))) void kvoran_wire_area(kv::app::BindingTable& t) {
  kv::app::KV_AREA_WIRE(t);
}
