// The automation object "Kvoran.Tools": every member of the interface over a ToolsHost. It is
// also an engine dispatch object, so scripts and the bus server reach it the same way: by a
// dispatch id from the member table and a Variant array of arguments in source order.
//
//   auto tools = kv::engine::makeIntrusive<ToolsObject>(host, ToolsObject::Client::Outside);
//   std::vector<Variant> args{Variant("2+3"), Variant(0)};
//   Variant five = tools->callMember(DispIdOfName("EvalExpr"), CallKind::Method, args);
//
// Every instance of a process shares the host's one script object: a client's batch replaces
// the variables and the status of the batch before it. Failures leave as AutomationError:
// wrong argument counts, kinds and names with their own status, every exception of a member
// as OleStatus::Exception with its message. The object stays usable after any failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/automation/automation_errors.h"
#include "app/automation/member_table.h"
#include "app/automation/tools_host.h"
#include "engine/runtime/values/dispatch.h"

namespace kv::app::automation {

// How a member is called: the late-bound flags 1 (method), 2 (read), 3 (either), 4 (write).
enum class CallKind : std::uint8_t { Method = 1, PropertyGet = 2, Either = 3, PropertyPut = 4 };

class ToolsObject : public engine::Dispatch {
 public:
  // Outside: made for a client of another process (automation mode begins). InProcess: made
  // by a script of this program, which leaves the mode as it is.
  enum class Client { Outside, InProcess };
  ToolsObject(ToolsHost& host, Client client);

  // Calls a member with the arguments of its parameters in their order (a property write:
  // the value); in-out arguments are written back. A method called as a property read, and
  // a property read called as a method, are served (as late-bound callers expect).
  engine::Variant callMember(int dispId, CallKind kind, std::span<engine::Variant> args);

  // engine::Dispatch, over callMember; names compare without regard to ASCII case. A member's
  // failure becomes its status (the description stays with the bus callers of callMember).
  engine::OleStatus lookup(std::string_view name, engine::DispId& id) override;
  engine::OleStatus invoke(engine::DispId memberId, engine::DispatchFlags flags,
                           std::span<engine::Variant> args, engine::ByRefMask byRef,
                           engine::Variant* result) override;

  // The entry that a call of this kind reaches; raises MemberNotFound.
  static const ToolsEntry& entryFor(int dispId, CallKind kind);

 private:
  engine::Variant call(const ToolsEntry& entry, std::span<engine::Variant> args);

  ToolsHost& host_;
};

// Converts an argument to a parameter's type as the interface's callers coerce them: text by
// the engine's text conversion, long rounded half to even and checked against 32 bits,
// unsigned checked against 0..2^32-1; a value that does not convert raises TypeMismatch.
engine::Variant CoerceArgument(const engine::Variant& value, ParamType type);

}  // namespace kv::app::automation
