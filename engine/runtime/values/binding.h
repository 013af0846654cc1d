// Bindings of host routines to C++ functions, built from the function's own signature: each
// parameter type picks its conversion (From<T> below), the arguments are unpacked from the
// call's parameter array in declaration order, the function is called, the by-reference
// parameters are written back into the array and the result becomes a script value.
//
// A binding is made for one kind of call frame, which says who calls and how errors read:
//
//   struct MyCall {
//     std::string_view name;                // the routine's name, for error texts
//     std::span<Variant> params;            // one element per declared parameter
//     static constexpr bool kNamedArgumentErrors = true;  // "Name: argument 2: ..." or bare
//     static Variant procedureResult();     // what a void function returns
//   };
//   constexpr Binding<MyCall> b = bind<MyCall>([](std::string s, std::uint32_t n) {
//     return s.size() > n;
//   });
//
// A function whose first parameter is the frame (Frame&) gets it; the rest are script
// arguments. Bindings hold a plain function pointer, so tables of them can be constexpr.
// Layers above add conversions by specialising From<T> for their own parameter types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/variant.h"
#include "platform/handle_table.h"

namespace kv::engine::binding {

// ---- parameter and result types ------------------------------------------------------------

// A by-reference parameter that the function only writes: starts as T{}, and its final value
// is written back to the script's variable.
template <class T>
struct Out {
  T value{};
};
// A by-reference parameter that the function reads and writes.
template <class T>
struct InOut {
  T value{};
};

// The value as a date: a day count, texts read as a date and/or time.
struct DateArg {
  double value = 0;
  operator double() const { return value; }  // NOLINT
};

// The conversion of a script value to the parameter type T. Each raises the engine's
// conversion error when the value does not convert.
template <class T>
struct From;

template <>
struct From<std::string> {
  static std::string get(const Variant& v) { return v.toString(); }
};
template <>
struct From<std::string_view> : From<std::string> {};
// Integers round to the nearest, halves to even.
template <>
struct From<std::int32_t> {
  static std::int32_t get(const Variant& v) { return v.toInt(); }
};
// The 32 bits of the 64-bit integer value.
template <>
struct From<std::uint32_t> {
  static std::uint32_t get(const Variant& v) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.toInt64()));
  }
};
template <>
struct From<std::uint8_t> {  // byte: the low 8 bits of the integer
  static std::uint8_t get(const Variant& v) { return static_cast<std::uint8_t>(v.toInt()); }
};
template <>
struct From<std::uint16_t> {  // word: the low 16 bits of the integer
  static std::uint16_t get(const Variant& v) { return static_cast<std::uint16_t>(v.toInt()); }
};
template <>
struct From<bool> {
  static bool get(const Variant& v) { return v.toBool(); }
};
template <>
struct From<double> {
  static double get(const Variant& v) { return v.toDouble(); }
};
template <>
struct From<long double> {
  static long double get(const Variant& v) { return v.toDouble(); }
};
template <>
struct From<DateArg> {
  static DateArg get(const Variant& v) { return {v.toDate()}; }
};
template <>
struct From<Variant> {
  static const Variant& get(const Variant& v) { return v; }
};
template <class T>
struct From<Out<T>> {
  static Out<T> get(const Variant&) { return {}; }
};
template <class T>
struct From<InOut<T>> {
  static InOut<T> get(const Variant& v) { return {From<T>::get(v)}; }
};

// ---- the instance of a host class member -------------------------------------------------

// The object a member of a host class is called on, as T: nil raises "Object reference is nil",
// an object of another class "Invalid class typecast". Every host class takes its instance
// through this.
template <class T>
T& self(HandleObject* instance) {
  if (!instance) raise(msg::kNilObject);
  T* typed = dynamic_cast<T*>(instance);
  if (!typed) raise(msg::kInvalidCast);
  return *typed;
}
template <class T>
T& self(HandleObject& instance) {
  return self<T>(&instance);
}

// A result as a script value: integers, booleans and texts keep their kind; floating values
// and 64-bit sizes become double-precision values.
inline Variant toScript(bool b) {
  return Variant(b);
}
inline Variant toScript(std::int32_t i) {
  return Variant(i);
}
inline Variant toScript(std::int8_t i) {
  return Variant(static_cast<std::int32_t>(i));
}
inline Variant toScript(std::uint8_t i) {
  return Variant(static_cast<std::int32_t>(i));
}
// A Cardinal reaches the script as the Integer with the same 32 bits: $FFFFFFFF is -1.
inline Variant toScript(std::uint32_t u) {
  return Variant(static_cast<std::int32_t>(u));
}
inline Variant toScript(std::int64_t i) {
  return Variant(static_cast<double>(i));
}
inline Variant toScript(double d) {
  return Variant(d);
}
inline Variant toScript(long double d) {
  return Variant(static_cast<double>(d));
}
inline Variant toScript(std::string s) {
  return Variant(std::move(s));
}
inline Variant toScript(Variant v) {
  return v;
}
template <class T>
Variant toScript(const Out<T>& o) {
  return toScript(o.value);
}
template <class T>
Variant toScript(const InOut<T>& o) {
  return toScript(o.value);
}

template <class T>
inline constexpr bool kIsByRef = false;
template <class T>
inline constexpr bool kIsByRef<Out<T>> = true;
template <class T>
inline constexpr bool kIsByRef<InOut<T>> = true;

// ---- bindings ------------------------------------------------------------------------------

template <class Frame>
struct Binding {
  using Thunk = Variant (*)(Frame&);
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
inline constexpr bool kByRef = kIsByRef<std::remove_cvref_t<A>> ||
                               (std::is_lvalue_reference_v<A> &&
                                !std::is_const_v<std::remove_reference_t<A>>);

// A text parameter the function only reads: the argument's own text when it is a text (no
// copy), otherwise its conversion, kept for the call.
class BorrowedText {
 public:
  explicit BorrowedText(const Variant& v) : borrowed_(v.isString() ? &v.str() : nullptr) {
    if (!borrowed_) owned_ = v.toString();
  }
  operator const std::string&() const { return borrowed_ ? *borrowed_ : owned_; }       // NOLINT
  operator std::string_view() const { return static_cast<const std::string&>(*this); }  // NOLINT

 private:
  const std::string* borrowed_;
  std::string owned_;
};

// A std::string_view or const std::string& parameter borrows its text, unless the function
// gets the call frame: it may write the arguments while the text is in use.
template <class A>
inline constexpr bool kReadsText =
    std::is_same_v<A, std::string_view> || std::is_same_v<A, const std::string&> ||
    std::is_same_v<A, const std::string_view&>;

// The value kept for a parameter during the call.
template <class A, bool Borrow>
struct StoredOf {
  using type = std::remove_cvref_t<A>;
};
template <class A, bool Borrow>
requires kReadsText<A>
struct StoredOf<A, Borrow> {
  using type = std::conditional_t<Borrow, BorrowedText, std::string>;
};
template <class A, bool Borrow = false>
using Stored = typename StoredOf<A, Borrow>::type;

// "<name>: argument <n>: <message>" and "<name>: <n> arguments expected, <m> given".
[[noreturn]] void raiseArgumentError(std::string_view name, std::size_t index,
                                     const std::exception& e);
[[noreturn]] void raiseArityError(std::string_view name, std::size_t arity, std::size_t given);

template <class A, bool Borrow>
Stored<A, Borrow> fromScript(const Variant& v) {
  if constexpr (std::is_same_v<Stored<A, Borrow>, BorrowedText>)
    return BorrowedText(v);
  else
    return From<std::remove_cvref_t<A>>::get(v);
}

template <class Frame, class A, bool Borrow>
Stored<A, Borrow> convertArg(const Frame& frame, std::size_t index) {
  using T = std::remove_cvref_t<A>;
  if constexpr (kByRef<A> && !kIsByRef<T>) {
    return Stored<A, Borrow>{};  // a plain T& is an output of the function
  } else if constexpr (Frame::kNamedArgumentErrors) {
    try {
      return fromScript<A, Borrow>(frame.params[index]);
    } catch (const ScriptError& e) {
      raiseArgumentError(frame.name, index, e);
    }
  } else {
    return fromScript<A, Borrow>(frame.params[index]);
  }
}

template <class A, class Frame, class S>
void writeBack(Frame& frame, std::size_t index, const S& stored) {
  if constexpr (kByRef<A>) frame.params[index] = toScript(stored);
}

// An argument as the function takes it: a by-value one moved out of its stored value (a text
// is not copied a second time), any other the stored value itself.
template <class A, class S>
decltype(auto) pass(S& stored) {
  if constexpr (std::is_same_v<A, S> && !kByRef<A>)
    return std::move(stored);
  else
    return (stored);
}

template <class Frame, class F, class R, bool Borrow, class... A, std::size_t... I>
Variant invoke(const F& f, Frame& frame, std::index_sequence<I...>) {
  if (frame.params.size() < sizeof...(A))
    raiseArityError(frame.name, sizeof...(A), frame.params.size());
  // Braced initialisation converts the arguments left to right.
  std::tuple<Stored<A, Borrow>...> stored{convertArg<Frame, A, Borrow>(frame, I)...};
  Variant result;
  if constexpr (std::is_void_v<R>) {
    f(pass<A>(std::get<I>(stored))...);
    result = Frame::procedureResult();
  } else {
    result = toScript(f(pass<A>(std::get<I>(stored))...));
  }
  (writeBack<A>(frame, I, std::get<I>(stored)), ...);
  return result;
}

template <class Frame, class F, class R, class Tuple>
struct Invoker;
template <class Frame, class F, class R, class... A>
struct Invoker<Frame, F, R, std::tuple<A...>> {
  static constexpr int kArity = static_cast<int>(sizeof...(A));
  static Variant call(const F& f, Frame& frame) {
    return invoke<Frame, F, R, true, A...>(f, frame, std::index_sequence_for<A...>{});
  }
};
// A function whose first parameter is the call frame: it gets the frame, the rest are
// script arguments.
template <class Frame, class F, class R, class... A>
struct Invoker<Frame, F, R, std::tuple<Frame&, A...>> {
  static constexpr int kArity = static_cast<int>(sizeof...(A));
  static Variant call(const F& f, Frame& frame) {
    auto withFrame = [&f, &frame](A... a) -> R { return f(frame, std::forward<A>(a)...); };
    return invoke<Frame, decltype(withFrame), R, false, A...>(withFrame, frame,
                                                              std::index_sequence_for<A...>{});
  }
};

template <class Frame, class F>
using InvokerOf = Invoker<Frame, F, typename Signature<F>::Result, typename Signature<F>::Args>;

}  // namespace detail

// A binding of a captureless lambda; its parameter types name the conversions.
template <class Frame, class F>
constexpr Binding<Frame> bind(F) {
  static_assert(std::is_empty_v<F>, "bindings are captureless");
  return {[](Frame& frame) { return detail::InvokerOf<Frame, F>::call(F{}, frame); },
          detail::InvokerOf<Frame, F>::kArity};
}

// A binding of a function called with the ordinary conversions of its own parameter types.
template <class Frame, auto Fn>
constexpr Binding<Frame> bindFn() {
  using P = decltype(Fn);
  return {[](Frame& frame) { return detail::InvokerOf<Frame, P>::call(Fn, frame); },
          detail::InvokerOf<Frame, P>::kArity};
}

}  // namespace kv::engine::binding
