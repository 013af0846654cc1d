/*
 * Looks members up and calls them through the engine's Dispatch interface. Every failure of a call
 * leaves as AutomationError.
 */
#include "app/automation/channel_calls.h"
#include "engine/runtime/values/alloc_limits.h"

#include <exception>

namespace kv::app::automation {

int LookupMember(engine::Dispatch& object, std::string_view name) {
  engine::DispId id = -1;
  return engine::OleFailed(object.lookup(name, id)) ? -1 : id;
}

engine::Variant InvokeMember(engine::Dispatch& object, int id, CallKind kind,
                             std::span<engine::Variant> args) {
  // Tools objects are called through callMember directly rather than through invoke.
  if (auto* tools = dynamic_cast<ToolsObject*>(&object)) return tools->callMember(id, kind, args);
  // The kinds are the channel's flags; every argument may come back changed (argsAfter).
  const auto flags = static_cast<engine::DispatchFlags>(kind);
  // Every argument is marked by-ref. For 3 arguments this gives (1<<3)-1 = 0b111. At 64 or more,
  // all bits are set, because shifting by 64 is undefined.
  const engine::ByRefMask byRef =
      args.size() >= 64 ? ~engine::ByRefMask{0} : (engine::ByRefMask{1} << args.size()) - 1;
  engine::Variant result;
  engine::OleStatus status;
  try {
    status =
        object.invoke(id, flags, args, byRef, kind == CallKind::PropertyPut ? nullptr : &result);
  } catch (const AutomationError&) {
    throw;
  } catch (const std::exception& e) {
    throw AutomationError(OleStatus::Exception, std::string(engine::ExceptionText(e)));
  }
  if (engine::OleFailed(status))
    throw AutomationError(static_cast<OleStatus>(status), engine::OleErrorText(status, {}));
  return result;
}

}  // namespace kv::app::automation
