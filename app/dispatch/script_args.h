// How the dispatcher turns script values into the typed arguments of library routines and
// their results back into script values.
//
// A binding's parameter types choose the conversion. Plain C++ types take the ordinary one
// (text, integer rounded half to even, floating at full precision, boolean, sets built from
// a text, list ids); the wrapper types below name the irregular ones: trimmed texts, forced
// texts, truncated integers and switches, and by-reference parameters written back to the
// script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/runtime/variant.h"
#include "library/str_basics.h"

namespace kv::app::args {

using engine::Variant;

// Texts trimmed before the call: every character up to 32 at both ends.
struct Trimmed : std::string {};
// Only blanks at both ends, as AllTrim does.
struct BlankTrimmed : std::string {};
// Only trailing blanks, as RTrim does.
struct RightTrimmed : std::string {};
// A text that must arrive as a text: a number or a boolean is a conversion error.
struct ForcedText : std::string {};

// The value as floating point, truncated toward zero and cut to its low 32 bits.
struct TruncInt {
  std::int32_t value = 0;
  operator std::int32_t() const { return value; }  // NOLINT
};
// The value truncated toward zero; on when the result is positive.
struct TruncFlag {
  bool value = false;
  operator bool() const { return value; }  // NOLINT
};

// A by-reference parameter that the routine only writes: starts as T{}, and its final value
// is written back to the script's variable.
template <class T>
struct Out {
  T value{};
};
// A by-reference parameter that the routine reads and writes.
template <class T>
struct InOut {
  T value{};
};

// Conversions of one value. Each raises the engine's conversion error when the value does
// not convert.
std::string toText(const Variant& v);
std::string toForcedText(const Variant& v);
std::int32_t toInteger(const Variant& v);
std::uint32_t toCardinal(const Variant& v);
std::int32_t toTruncated(const Variant& v);
bool toBoolean(const Variant& v);
double toFloat(const Variant& v);

// The conversion of a script value to the parameter type T.
template <class T>
struct From;

template <>
struct From<std::string> {
  static std::string get(const Variant& v) { return toText(v); }
};
template <>
struct From<std::string_view> : From<std::string> {};
template <>
struct From<Trimmed> {
  static Trimmed get(const Variant& v) { return {lib::Trim(toText(v))}; }
};
template <>
struct From<BlankTrimmed> {
  static BlankTrimmed get(const Variant& v) { return {lib::AllTrim(toText(v))}; }
};
template <>
struct From<RightTrimmed> {
  static RightTrimmed get(const Variant& v) { return {lib::RTrim(toText(v))}; }
};
template <>
struct From<ForcedText> {
  static ForcedText get(const Variant& v) { return {toForcedText(v)}; }
};
template <>
struct From<std::int32_t> {
  static std::int32_t get(const Variant& v) { return toInteger(v); }
};
template <>
struct From<std::uint32_t> {
  static std::uint32_t get(const Variant& v) { return toCardinal(v); }
};
template <>
struct From<std::uint8_t> {  // byte: the low 8 bits of the integer
  static std::uint8_t get(const Variant& v) { return static_cast<std::uint8_t>(toInteger(v)); }
};
template <>
struct From<std::uint16_t> {  // word: the low 16 bits of the integer
  static std::uint16_t get(const Variant& v) { return static_cast<std::uint16_t>(toInteger(v)); }
};
template <>
struct From<TruncInt> {
  static TruncInt get(const Variant& v) { return {toTruncated(v)}; }
};
template <>
struct From<TruncFlag> {
  static TruncFlag get(const Variant& v) { return {toTruncated(v) > 0}; }
};
template <>
struct From<bool> {
  static bool get(const Variant& v) { return toBoolean(v); }
};
template <>
struct From<double> {
  static double get(const Variant& v) { return toFloat(v); }
};
template <>
struct From<long double> {
  static long double get(const Variant& v) { return toFloat(v); }
};
template <>
struct From<lib::TSetOfChars> {
  static lib::TSetOfChars get(const Variant& v) {
    return lib::Convert_String_to_CharSet(toText(v));
  }
};
template <>
struct From<lib::TSetOfBytes> {
  static lib::TSetOfBytes get(const Variant& v) {
    return lib::Convert_String_to_ByteSet(toForcedText(v));
  }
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

// A result as a script value: integers, booleans and texts keep their kind; floating values
// and 64-bit sizes become double-precision values; procedures give the integer 0.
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
Variant toScript(std::uint32_t u);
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

}  // namespace kv::app::args
