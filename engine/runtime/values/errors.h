// The engine's exception: every run-time error of a script, every error that Compile turns
// into ErrorMsg, and the exceptions that leave Compile. Messages are CP1251 text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/cp1251_text.h"
#include "platform/streams.h"

namespace kv::engine {

class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// Every message the engine raises or stores, by name: code raises by name and never builds a
// text of its own. The texts are CP1251, letter for letter;
// tests/engine/runtime/values/errors_test.cpp spells each one. "%s" and "%d" mark where
// formatMessage puts its arguments, in order.
namespace msg {

using namespace kv::cp1251::literals;

// The platform's run-time texts: conversions, arithmetic, arrays, formats, dates.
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
// The platform's file texts, shared with its streams.
inline constexpr std::string_view kCannotOpenFile = kv::kCannotOpenFile;
inline constexpr std::string_view kCannotCreateFile = kv::kCannotCreateFile;

// The engine's own checks on items, objects and host calls.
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
// A bound routine's argument that does not convert, and a call with too few arguments.
inline constexpr std::string_view kArgumentError = "%s: argument %s: %s";
inline constexpr std::string_view kArityError = "%s: %s arguments expected, %s given";
inline constexpr std::string_view kStoppedByUser =
    "Выполнение скрипта прервано пользователем"_cp1251;

// The base class bindings.
inline constexpr std::string_view kCannotAssign = "Cannot assign a %s to a %s";
inline constexpr std::string_view kInvalidCast = "Invalid class typecast";
inline constexpr std::string_view kXmlItemCycle =
    "An item cannot be added to itself or its own subtree";
inline constexpr std::string_view kXmlItemHeld =
    "The root of a document cannot be added to another item";

// XML documents, grammars and languages.
inline constexpr std::string_view kInvalidFileFormat = "Invalid file format";
inline constexpr std::string_view kXmlTooDeep = "XML nesting too deep";
inline constexpr std::string_view kInvalidLanguageDefinition = "Invalid language definition";
inline constexpr std::string_view kLanguageNotFound = "Language '%s' not found";
inline constexpr std::string_view kInvalidPrototype = "Invalid routine prototype: %s in \"%s\"";

// The translator. kExpressionExpected is the grammars' text for an operator without its
// operand; the translator reports it where a grammar names it.
inline constexpr std::string_view kSyntaxError = "Syntax error";  // where the grammar names none
inline constexpr std::string_view kTextAfterProgram =
    "Unexpected text after the end of the program";
inline constexpr std::string_view kNestingTooDeep = "Nesting too deep";
inline constexpr std::string_view kCircularUse = "Circular use of file '%s'";
inline constexpr std::string_view kTooManyUsedFiles = "Too many used files";
inline constexpr std::string_view kExpressionExpected = "Expression expected";

// The builder.
inline constexpr std::string_view kUndeclaredIdentifier = "Undeclared identifier: '%s'";
inline constexpr std::string_view kIdentifierRedeclared = "Identifier redeclared: '%s'";
inline constexpr std::string_view kUnknownType = "Unknown type: '%s'";
inline constexpr std::string_view kUnknownOperator = "Unknown operator: '%s'";
inline constexpr std::string_view kIncompatibleTypes = "Incompatible types";
inline constexpr std::string_view kIncompatibleTypesOf = "Incompatible types: '%s', '%s'";
inline constexpr std::string_view kLeftSideNotAssignable = "Left side cannot be assigned to";
inline constexpr std::string_view kForLoopVariable = "For loop variable must be numeric variable";
inline constexpr std::string_view kClassTypeRequired = "Class type required";
inline constexpr std::string_view kArrayTypeRequired = "Array type required";
inline constexpr std::string_view kVariableRequired = "Variable required";
inline constexpr std::string_view kIndexRequired = "Index required";
inline constexpr std::string_view kNotEnoughParameters = "Not enough actual parameters";
inline constexpr std::string_view kTooManyParameters = "Too many actual parameters";
inline constexpr std::string_view kStringHasNoMembers =
    "Strings doesn't have properties or methods";
inline constexpr std::string_view kNoDefaultProperty = "Class %s does not have a default property";
}  // namespace msg

// Puts the arguments into the "%s" and "%d" marks of a message pattern, first to first; marks
// past the last argument stay as they are, and an argument's own text is never read for marks.
std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);
inline std::string formatMessage(std::string_view pattern, std::string_view arg) {
  return formatMessage(pattern, {arg});
}
[[noreturn]] void raise(std::string_view message);
[[noreturn]] void raise(std::string_view pattern, std::string_view arg);
[[noreturn]] void raise(std::string_view pattern, std::string_view arg1, std::string_view arg2);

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
