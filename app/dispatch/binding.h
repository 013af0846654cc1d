// Bindings of script functions to C++ routines, made by the engine's signature binder
// (engine/runtime/values/binding.h) for the dispatcher's call frame, with the library's own
// parameter types of script_args.h. A routine that needs more than its typed arguments takes
// a CallFrame& first.
#pragma once

#include <span>
#include <string_view>

#include "app/dispatch/script_args.h"
#include "engine/runtime/values/binding.h"

namespace kv::app {

class ScriptDispatcher;

// One call as the dispatcher sees it. A conversion error names the routine and the argument;
// a procedure gives the integer 0.
struct CallFrame {
  std::string_view name;              // the routine's name as registered
  std::span<engine::Variant> params;  // one element per declared parameter
  ScriptDispatcher* host = nullptr;   // the dispatcher that serves the call

  static constexpr bool kNamedArgumentErrors = true;
  static engine::Variant procedureResult() { return engine::Variant(0); }
};

using Binding = engine::binding::Binding<CallFrame>;
using Thunk = Binding::Thunk;

// A binding of a captureless lambda; its parameter types name the conversions.
template <class F>
constexpr Binding bind(F f) {
  return engine::binding::bind<CallFrame>(f);
}

// A binding of a routine called with the ordinary conversions of its own parameter types.
template <auto Fn>
constexpr Binding bindFn() {
  return engine::binding::bindFn<CallFrame, Fn>();
}

// A binding of a routine called with the conversions of the parameter types given, which the
// routine's own parameters accept (a blank-trimmed text for a std::string_view, a list for a
// list id): a routine whose script shape is its own but whose conversions differ.
template <auto Fn, class... Params>
constexpr Binding bindWith() {
  return bind([](Params... args) { return Fn(static_cast<Params&&>(args)...); });
}

}  // namespace kv::app
