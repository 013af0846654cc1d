// The base class bindings: the root object class, lists, string lists, streams, components
// and the engine's XML tree, registered into GlobalScript at engine start under the bindings'
// own tag and removed at shutdown.
//
// Every member is answered by one of three handlers, which pick their branch from one table
// keyed by the registering class and the upper-cased member name (".GET" and ".SET" appended
// for indexed properties). A branch runs the object's own operation, so a member inherited by
// a subclass reaches the subclass's behaviour. Unknown names give the integer 0.
//
//   sl := TStringList.Create; sl.Add('x'); sl.Free;
//
// Objects are named by handle ids. What a class item allocates belongs to the handle table;
// Free destroys an object wherever it is held (a component leaves its owner, an XML item its
// parent), and the ids of everything it held die with it.
#pragma once

#include <memory>
#include <string_view>

#include "engine/runtime/engine_service.h"
#include "engine/runtime/host_class.h"
#include "engine/runtime/items.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {

class TClassBindings : public EngineService {
 public:
  // Registers the constants, TDuplicates and the classes into GlobalScript.
  TClassBindings();
  // Removes them again when GlobalScript still exists.
  ~TClassBindings() override;
  TClassBindings(const TClassBindings&) = delete;
  TClassBindings& operator=(const TClassBindings&) = delete;
};

// The engine module entry of the bindings.
std::unique_ptr<EngineService> StartClassBindings();

// The classes, for hosts that register descendants.
const HostClass& ObjectClass();
const HostClass& PersistentClass();
const HostClass& ComponentClass();
const HostClass& StringListClass();

// Free of a script: drops the object's event adapters, then destroys it wherever it is held.
void FreeObject(HandleObject& object);

}  // namespace kv::engine
