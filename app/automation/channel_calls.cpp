#include "app/automation/channel_calls.h"

#include <exception>

namespace kv::app::automation {

int LookupMember(engine::Dispatch& object, std::string_view name) {
  return object.findMember(name);
}

engine::Variant InvokeMember(engine::Dispatch& object, int id, CallKind kind,
                             std::span<engine::Variant> args) {
  if (auto* tools = dynamic_cast<ToolsObject*>(&object)) return tools->callMember(id, kind, args);
  const engine::InvokeKind k = kind == CallKind::PropertyGet   ? engine::InvokeKind::PropertyGet
                               : kind == CallKind::PropertyPut ? engine::InvokeKind::PropertyPut
                                                               : engine::InvokeKind::Method;
  try {
    return object.invoke(id, k, args);
  } catch (const AutomationError&) {
    throw;
  } catch (const std::exception& e) {
    throw AutomationError(OleStatus::Exception, e.what());
  }
}

}  // namespace kv::app::automation
