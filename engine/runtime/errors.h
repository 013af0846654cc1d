// The engine's exception: every run-time error of a script, every error that Compile turns
// into ErrorMsg, and the exceptions that leave Compile. Messages are CP1251 text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::engine {

class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// The platform's message texts, letter for letter.
namespace msg {
inline constexpr std::string_view kInvalidVarCast = "Invalid variant type conversion";
inline constexpr std::string_view kInvalidVarOp = "Invalid variant operation";
inline constexpr std::string_view kVarArrayBounds = "Variant array index out of bounds";
inline constexpr std::string_view kListIndex = "List index out of bounds (%d)";
inline constexpr std::string_view kDivByZero = "Division by zero";
inline constexpr std::string_view kZeroDivide = "Floating point division by zero";
inline constexpr std::string_view kInvalidOp = "Invalid floating point operation";
inline constexpr std::string_view kOverflow = "Floating point overflow";
inline constexpr std::string_view kUnderflow = "Floating point underflow";
inline constexpr std::string_view kIntOverflow = "Integer overflow";
inline constexpr std::string_view kRangeError = "Range check error";
inline constexpr std::string_view kStackOverflow = "Stack overflow";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kExpressionTooComplex = "Expression too complex";
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr std::string_view kInvalidDate = "'%s' is not a valid date";
inline constexpr std::string_view kInvalidTime = "'%s' is not a valid time";
inline constexpr std::string_view kInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr std::string_view kVarNotArray = "Variant is not an array";
inline constexpr std::string_view kVarArrayCreate = "Error creating variant array";
inline constexpr std::string_view kFormatError =
    "Format '%s' invalid or incompatible with argument";
inline constexpr std::string_view kDateEncode = "Invalid argument to date encode";
inline constexpr std::string_view kTimeEncode = "Invalid argument to time encode";
inline constexpr std::string_view kInvalidClassString = "Invalid class string";
inline constexpr std::string_view kServerFailed = "Server execution failed";
}  // namespace msg

// Texts of the engine's own checks on items and objects.
namespace msg {
inline constexpr std::string_view kInvalidObject = "Invalid object reference (%d)";
inline constexpr std::string_view kNilObject = "Object reference is nil";
inline constexpr std::string_view kCannotCreate = "Cannot create an instance of class %s";
inline constexpr std::string_view kNotAProcedure = "Event handler must be a procedure";
inline constexpr std::string_view kNoSuchEvent = "Unknown event property: %s";
inline constexpr std::string_view kNoSuchProperty = "Unknown property: %s";
inline constexpr std::string_view kReadOnlyProperty = "Property %s is read-only";
inline constexpr std::string_view kScriptBusy = "The script is running and cannot be cleared";
inline constexpr std::string_view kNotBuiltYet = "The script compiler is not available yet";
inline constexpr std::string_view kTooManyOleArgs = "Too many arguments for an automation call";
inline constexpr std::string_view kOleError = "OLE error %s";
// The base class bindings.
inline constexpr std::string_view kCannotAssign = "Cannot assign a %s to a %s";
inline constexpr std::string_view kInvalidCast = "Invalid class typecast";
inline constexpr std::string_view kCannotOpenFile = "Cannot open file %s";
inline constexpr std::string_view kCannotCreateFile = "Cannot create file %s";
inline constexpr std::string_view kXmlItemCycle = "An item cannot be added to itself or its own subtree";
inline constexpr std::string_view kXmlItemHeld = "The root of a document cannot be added to another item";
// Выполнение скрипта прервано пользователем
inline constexpr std::string_view kStoppedByUser =
    "\xC2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5 \xF1\xEA\xF0\xE8\xEF\xF2\xE0 "
    "\xEF\xF0\xE5\xF0\xE2\xE0\xED\xEE \xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xE5\xEC";
}  // namespace msg

// Replaces the first "%s" or "%d" of a message pattern with the argument.
std::string formatMessage(std::string_view pattern, std::string_view arg);
[[noreturn]] void raise(std::string_view message);
[[noreturn]] void raise(std::string_view pattern, std::string_view arg);

// Floating results checked as the platform's arithmetic checks them, instead of letting an
// infinity or a NaN through: a NaN raises "Invalid floating point operation"; an infinity
// "Floating point overflow", or "Floating point division by zero" where the caller knows it
// came from a pole (a logarithm of 0, a division by 0).
enum class FloatFault : std::uint8_t { Overflow, ZeroDivide };
double checked(double r, FloatFault onInfinite = FloatFault::Overflow);
long double checked(long double r, FloatFault onInfinite = FloatFault::Overflow);
// x / y with the platform's faults: 0 / 0 is an invalid operation, another x / 0 a division
// by zero, an infinite quotient an overflow.
long double checkedDivide(long double x, long double y);
// The natural logarithm: of 0 a division by zero, of a negative number an invalid operation.
long double checkedLn(long double x);

}  // namespace kv::engine
