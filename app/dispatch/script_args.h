// How the dispatcher turns script values into the typed arguments of library routines and
// their results back into script values.
//
// A binding's parameter types choose the conversion. Plain C++ types take the engine's
// ordinary one (engine/runtime/values/binding.h: text, integer rounded half to even, floating at
// full precision, boolean, by-reference parameters written back to the script); the wrapper
// types below name the library's irregular ones: trimmed texts, forced texts, truncated
// integers and switches, and sets built from a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/values/binding.h"
#include "engine/runtime/values/variant.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "platform/line_list.h"

namespace kv::app::args {

using engine::Variant;
using engine::binding::InOut;
using engine::binding::Out;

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

// The irregular conversions. Each raises the engine's conversion error when the value does
// not convert.
std::string toForcedText(const Variant& v);
std::int32_t toTruncated(const Variant& v);

}  // namespace kv::app::args

namespace kv::engine::binding {

template <>
struct From<app::args::Trimmed> {
  static app::args::Trimmed get(const Variant& v) {
    return {v.isString() ? lib::Trim(v.str()) : lib::Trim(v.toString())};
  }
};
template <>
struct From<app::args::BlankTrimmed> {
  static app::args::BlankTrimmed get(const Variant& v) { return {lib::AllTrim(v.toString())}; }
};
template <>
struct From<app::args::RightTrimmed> {
  static app::args::RightTrimmed get(const Variant& v) { return {lib::RTrim(v.toString())}; }
};
template <>
struct From<app::args::ForcedText> {
  static app::args::ForcedText get(const Variant& v) { return {app::args::toForcedText(v)}; }
};
template <>
struct From<app::args::TruncInt> {
  static app::args::TruncInt get(const Variant& v) { return {app::args::toTruncated(v)}; }
};
template <>
struct From<app::args::TruncFlag> {
  static app::args::TruncFlag get(const Variant& v) { return {app::args::toTruncated(v) > 0}; }
};
// A list id as the list it names: nullptr for 0, an unknown or a released id, which the
// routines take as an absent list (their neutral result).
template <>
struct From<kv::LineList*> {
  static kv::LineList* get(const Variant& v) { return lib::listOf(From<lib::ListId>::get(v)); }
};
template <>
struct From<lib::TSetOfChars> {
  static lib::TSetOfChars get(const Variant& v) {
    return lib::Convert_String_to_CharSet(v.toString());
  }
};
template <>
struct From<lib::TSetOfBytes> {
  static lib::TSetOfBytes get(const Variant& v) {
    return lib::Convert_String_to_ByteSet(app::args::toForcedText(v));
  }
};

}  // namespace kv::engine::binding
