#include "app/automation/channel_calls.h"

#include <cstdio>
#include <exception>

namespace kv::app::automation {

int LookupMember(engine::Dispatch& object, std::string_view name) {
  engine::DispId id = -1;
  return engine::OleFailed(object.lookup(name, id)) ? -1 : id;
}

engine::Variant InvokeMember(engine::Dispatch& object, int id, CallKind kind,
                             std::span<engine::Variant> args) {
  if (auto* tools = dynamic_cast<ToolsObject*>(&object)) return tools->callMember(id, kind, args);
  const engine::DispatchFlags flags = kind == CallKind::PropertyGet   ? engine::kDispatchPropertyGet
                                      : kind == CallKind::PropertyPut ? engine::kDispatchPropertyPut
                                                                      : engine::kDispatchMethod;
  engine::Variant result;
  engine::OleStatus status;
  try {
    status = object.invoke(id, flags, args, 0, &result);
  } catch (const AutomationError&) {
    throw;
  } catch (const std::exception& e) {
    throw AutomationError(OleStatus::Exception, e.what());
  }
  if (engine::OleFailed(status)) {
    char text[32];
    std::snprintf(text, sizeof text, "OLE error %08X", static_cast<unsigned>(status));
    throw AutomationError(static_cast<OleStatus>(status), text);
  }
  return result;
}

}  // namespace kv::app::automation
