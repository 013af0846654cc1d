// The engine's late-bound object interface, standing in for the platform's IDispatch: a
// member is looked up by name, then invoked as a method, a property read or a property write
// with an array of argument values.
#pragma once

#include <span>
#include <string_view>

#include "engine/runtime/refcounted.h"
#include "engine/runtime/variant.h"

namespace kv::engine {

enum class InvokeKind : std::uint8_t { Method, PropertyGet, PropertyPut };

class Dispatch : public RefCounted {
 public:
  // The member's id, or -1 when the object has no member of that name.
  virtual int findMember(std::string_view name) = 0;
  // Calls the member. For PropertyPut the value to write is the last argument. Arguments
  // passed by reference may be changed in place. Failures raise ScriptError.
  virtual Variant invoke(int memberId, InvokeKind kind, std::span<Variant> args) = 0;
};

using DispatchPtr = IntrusivePtr<Dispatch>;

}  // namespace kv::engine
