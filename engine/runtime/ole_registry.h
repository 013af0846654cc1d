// The ProgID registry: the objects that CreateOleObject can make, each by the name that a
// script asks for ("Excel.Application"). Objects served in-process register a factory here;
// a stand-in for an outside server (a D-Bus proxy) registers the same way.
#pragma once

#include <functional>
#include <string_view>

#include "engine/runtime/dispatch.h"

namespace kv::engine {

using OleFactory = std::function<DispatchPtr()>;

// Registers or replaces the factory of a ProgID (names compare without regard to ASCII case).
void RegisterProgId(std::string_view progId, OleFactory factory);
void UnregisterProgId(std::string_view progId);
bool ProgIdRegistered(std::string_view progId);
// A new object of the ProgID as a dispatch value. An unknown name raises "Invalid class
// string"; a factory that gives no object raises "Server execution failed".
Variant CreateOleObject(std::string_view progId);

}  // namespace kv::engine
