// Bindings of script functions to C++ routines. A binding is built from the routine's own
// signature: each parameter type picks its conversion (script_args.h), the arguments are
// unpacked from the call's parameter array in declaration order, the routine is called, the
// by-reference parameters are written back into the array and the result becomes a script
// value. A routine that needs more than its typed arguments takes a CallFrame& first.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/dispatch/script_args.h"
#include "engine/runtime/errors.h"

namespace kv::app {

class ScriptDispatcher;

// One call as the dispatcher sees it.
struct CallFrame {
  std::string_view name;              // the routine's name as registered
  std::span<engine::Variant> params;  // one element per declared parameter
  ScriptDispatcher* host = nullptr;   // the dispatcher that serves the call
};

using Thunk = engine::Variant (*)(CallFrame&);

struct Binding {
  Thunk call = nullptr;
  int arity = 0;  // the number of script parameters the binding reads
};

namespace detail {

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<A...>;
};

template <class A>
inline constexpr bool kByRef = args::kIsByRef<std::remove_cvref_t<A>> ||
                               (std::is_lvalue_reference_v<A> &&
                                !std::is_const_v<std::remove_reference_t<A>>);

// The value kept for a parameter during the call.
template <class A>
struct StoredOf {
  using type = std::remove_cvref_t<A>;
};
template <>
struct StoredOf<std::string_view> {
  using type = std::string;
};
template <class A>
using Stored = typename StoredOf<std::remove_cvref_t<A>>::type;

[[noreturn]] void raiseArgumentError(const CallFrame& frame, std::size_t index,
                                     const std::exception& e);
[[noreturn]] void raiseArityError(const CallFrame& frame, std::size_t arity);

template <class A>
Stored<A> convertArg(const CallFrame& frame, std::size_t index) {
  using T = std::remove_cvref_t<A>;
  try {
    if constexpr (kByRef<A> && !args::kIsByRef<T>)
      return Stored<A>{};  // a plain T& is an output of the routine
    else
      return args::From<T>::get(frame.params[index]);
  } catch (const engine::ScriptError& e) {
    raiseArgumentError(frame, index, e);
  }
}

template <class A, class S>
void writeBack(CallFrame& frame, std::size_t index, const S& stored) {
  if constexpr (kByRef<A>) frame.params[index] = args::toScript(stored);
}

template <class F, class R, class... A, std::size_t... I>
engine::Variant invoke(const F& f, CallFrame& frame, std::index_sequence<I...>) {
  if (frame.params.size() < sizeof...(A)) raiseArityError(frame, sizeof...(A));
  // Braced initialisation converts the arguments left to right.
  std::tuple<Stored<A>...> stored{convertArg<A>(frame, I)...};
  engine::Variant result;
  if constexpr (std::is_void_v<R>) {
    std::apply(f, stored);
    result = engine::Variant(0);
  } else {
    result = args::toScript(std::apply(f, stored));
  }
  (writeBack<A>(frame, I, std::get<I>(stored)), ...);
  return result;
}

template <class F, class R, class Tuple>
struct Invoker;
template <class F, class R, class... A>
struct Invoker<F, R, std::tuple<A...>> {
  static constexpr int kArity = static_cast<int>(sizeof...(A));
  static engine::Variant call(const F& f, CallFrame& frame) {
    return invoke<F, R, A...>(f, frame, std::index_sequence_for<A...>{});
  }
};
// A routine whose first parameter is the call frame: it gets the frame, the rest are
// script arguments.
template <class F, class R, class... A>
struct Invoker<F, R, std::tuple<CallFrame&, A...>> {
  static constexpr int kArity = static_cast<int>(sizeof...(A));
  static engine::Variant call(const F& f, CallFrame& frame) {
    auto withFrame = [&f, &frame](A... a) -> R { return f(frame, std::forward<A>(a)...); };
    return invoke<decltype(withFrame), R, A...>(withFrame, frame, std::index_sequence_for<A...>{});
  }
};

template <class F>
using InvokerOf = Invoker<F, typename Signature<F>::Result, typename Signature<F>::Args>;

}  // namespace detail

// A binding of a captureless lambda; its parameter types name the conversions.
template <class F>
Binding bind(F) {
  static_assert(std::is_empty_v<F>, "bindings are captureless");
  return {[](CallFrame& frame) { return detail::InvokerOf<F>::call(F{}, frame); },
          detail::InvokerOf<F>::kArity};
}

// A binding of a routine called with the ordinary conversions of its own parameter types.
template <auto Fn>
Binding bindFn() {
  using P = decltype(Fn);
  return {[](CallFrame& frame) { return detail::InvokerOf<P>::call(Fn, frame); },
          detail::InvokerOf<P>::kArity};
}

}  // namespace kv::app
