// The automation service's one use of the engine's late-binding interface: looking members up
// and calling them on any object served over the bus (an instance or an object handed out in
// a result). Kept in one place so that the rest of the service speaks only CallKind and
// AutomationError.
#pragma once

#include <span>
#include <string_view>

#include "app/automation/tools_object.h"
#include "engine/runtime/values/dispatch.h"

namespace kv::app::automation {

// The member's id, -1 when the object has none.
int LookupMember(engine::Dispatch& object, std::string_view name);

// Calls the member; failures leave as AutomationError (an error of the object's own as
// OleStatus::Exception with its message).
engine::Variant InvokeMember(engine::Dispatch& object, int id, CallKind kind,
                             std::span<engine::Variant> args);

}  // namespace kv::app::automation
