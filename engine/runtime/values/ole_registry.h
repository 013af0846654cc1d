// The ProgID registry and the running-object table: the objects that CreateOleObject can make,
// each by the name a script asks for ("Excel.Application"), and the objects already running
// that a bridge may attach to. Objects served in-process register a factory here; objects
// that other programs serve are reached through one resolver that the application installs
// (its bus proxy), asked only for names that no factory serves.
//
//   RegisterProgId("Kvoran.Probe", [] { return DispatchPtr(makeIntrusive<Probe>()); });
//   Variant obj = CreateOleObject("kvoran.probe");     // names compare ASCII case-blind
//   RegisterActiveObject("Kvoran.Probe", obj.dispatch());
//   Variant same;
//   GetActiveObject("Kvoran.Probe", same);              // kOleOk, the registered object
//
// Both tables are process-wide, as the platform's class registration and running-object
// table are. Every call runs on the one script thread.
#pragma once

#include <functional>
#include <string_view>

#include "engine/runtime/values/dispatch.h"

namespace kv::engine {

using OleFactory = std::function<DispatchPtr()>;

// Registers or replaces the factory of a ProgID.
void RegisterProgId(std::string_view progId, OleFactory factory);
void UnregisterProgId(std::string_view progId);

// The class lookup (the platform's ProgID-to-class step): kOleOk when a factory or the
// resolver serves the name, kOleInvalidClass otherwise.
OleStatus LookupClass(std::string_view progId);

// A new object of the ProgID. kOleInvalidClass for a name nobody serves; the resolver's own
// status when it fails to reach the server.
OleStatus CreateObject(std::string_view progId, DispatchPtr& object);
// As CreateObject, as a dispatch value; a failure raises: "Invalid class string" for an
// unknown name, "Server execution failed" for a factory that gives no object, "OLE error
// %08X: <ProgID>" for any other status.
Variant CreateOleObject(std::string_view progId);

// The running-object table, by ProgID. Registering replaces an earlier entry of the name;
// the table holds a counted reference until the entry is revoked.
void RegisterActiveObject(std::string_view progId, DispatchPtr object);
void RevokeActiveObject(std::string_view progId);
// The running object of the ProgID: kOleOk and the object; kOleNotRunning when none is
// registered and the resolver knows none either.
OleStatus GetActiveObject(std::string_view progId, Variant& object);

// The way to objects that other programs serve. Each function may be empty. hasClass says
// whether the name is served at all; create and getActive answer as CreateObject and
// GetActiveObject do (kOleInvalidClass for a name the resolver does not serve).
struct OleResolver {
  std::function<bool(std::string_view progId)> hasClass;
  std::function<OleStatus(std::string_view progId, DispatchPtr& object)> create;
  std::function<OleStatus(std::string_view progId, DispatchPtr& object)> getActive;
};
// Installs the resolver; a default-constructed one removes it.
void SetOleResolver(OleResolver resolver);

}  // namespace kv::engine
