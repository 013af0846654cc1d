/*
 * Checks the engine's error messages: formatMessage fills the %s and %d marks of a pattern from
 * its arguments in order, raise throws a ScriptError carrying the filled text, and every constant
 * of msg is compared against its exact spelling. Arguments are inserted as given and never scanned
 * for marks themselves, and marks left without an argument stay in the text. The msg constants are
 * compared as string_view contents, so their marks appear unfilled.
 */
#include "engine/runtime/values/errors.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

using namespace kv::engine;

// The one-argument form fills the single mark of a pattern.
TEST(ScriptError, MessagePatterns) {
  // A %d mark takes the text argument as it is; no number conversion happens.
  EXPECT_EQ(formatMessage(msg::kListIndex, "5"), "List index out of bounds (5)");
  EXPECT_EQ(formatMessage(msg::kInvalidInteger, "x"), "'x' is not a valid integer value");
  // A text with no marks comes back unchanged and the argument is dropped.
  EXPECT_EQ(formatMessage("no pattern", "x"), "no pattern");
  try {
    // raise builds the message the same way formatMessage does and throws it; FAIL is reached only
    // if nothing is thrown.
    raise(msg::kListIndex, "-1");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
  }
}

// Every message of the engine's list, spelled out: a text changed by mistake in the list shows
// here, since scripts and hosts compare against these texts.
TEST(ScriptError, EveryMessageSpelled) {
  // Each pair holds a constant and the text it must equal, marks included; a difference in any
  // single character makes that pair fail.
  const std::pair<std::string_view, std::string_view> messages[] = {
      {msg::kInvalidVarCast, "Invalid variant type conversion"},
      {msg::kInvalidVarOp, "Invalid variant operation"},
      {msg::kVarArrayBounds, "Variant array index out of bounds"},
      {msg::kListIndex, "List index out of bounds (%d)"},
      {msg::kDivByZero, "Division by zero"},
      {msg::kZeroDivide, "Floating point division by zero"},
      {msg::kInvalidOp, "Invalid floating point operation"},
      {msg::kOverflow, "Floating point overflow"},
      {msg::kUnderflow, "Floating point underflow"},
      {msg::kIntOverflow, "Integer overflow"},
      {msg::kRangeError, "Range check error"},
      {msg::kStackOverflow, "Stack overflow"},
      {msg::kOutOfMemory, "Out of memory"},
      {msg::kExpressionTooComplex, "Expression too complex"},
      {msg::kInvalidInteger, "'%s' is not a valid integer value"},
      {msg::kInvalidFloat, "'%s' is not a valid floating point value"},
      {msg::kInvalidDate, "'%s' is not a valid date"},
      {msg::kInvalidTime, "'%s' is not a valid time"},
      {msg::kInvalidDateTime, "'%s' is not a valid date and time"},
      {msg::kVarNotArray, "Variant is not an array"},
      {msg::kVarArrayCreate, "Error creating variant array"},
      {msg::kFormatError, "Format '%s' invalid or incompatible with argument"},
      {msg::kDateEncode, "Invalid argument to date encode"},
      {msg::kTimeEncode, "Invalid argument to time encode"},
      {msg::kInvalidClassString, "Invalid class string"},
      {msg::kServerFailed, "Server execution failed"},
      {msg::kCannotOpenFile, "Cannot open file %s"},
      {msg::kCannotCreateFile, "Cannot create file %s"},
      {msg::kInvalidObject, "Invalid object reference (%d)"},
      {msg::kNilObject, "Object reference is nil"},
      {msg::kCannotCreate, "Cannot create an instance of class %s"},
      {msg::kNotAProcedure, "Event handler must be a procedure"},
      {msg::kNoSuchEvent, "Unknown event property: %s"},
      {msg::kNoSuchProperty, "Unknown property: %s"},
      {msg::kReadOnlyProperty, "Property %s is read-only"},
      {msg::kScriptBusy, "The script is running and cannot be cleared"},
      {msg::kNotBuiltYet, "The script compiler is not available yet"},
      {msg::kTooManyOleArgs, "Too many arguments for an automation call"},
      {msg::kOleError, "OLE error %s"},
      {msg::kArgumentError, "%s: argument %s: %s"},
      {msg::kArityError, "%s: %s arguments expected, %s given"},
      {msg::kStoppedByUser,
       "\xC2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5 \xF1\xEA\xF0\xE8\xEF\xF2\xE0 "
       "\xEF\xF0\xE5\xF0\xE2\xE0\xED\xEE \xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xE5\xEC"},
      {msg::kCannotAssign, "Cannot assign a %s to a %s"},
      {msg::kInvalidCast, "Invalid class typecast"},
      {msg::kXmlItemCycle, "An item cannot be added to itself or its own subtree"},
      {msg::kXmlItemHeld, "The root of a document cannot be added to another item"},
      {msg::kInvalidFileFormat, "Invalid file format"},
      {msg::kXmlTooDeep, "XML nesting too deep"},
      {msg::kInvalidLanguageDefinition, "Invalid language definition"},
      {msg::kLanguageNotFound, "Language '%s' not found"},
      {msg::kInvalidPrototype, "Invalid routine prototype: %s in \"%s\""},
      {msg::kSyntaxError, "Syntax error"},
      {msg::kTextAfterProgram, "Unexpected text after the end of the program"},
      {msg::kNestingTooDeep, "Nesting too deep"},
      {msg::kCircularUse, "Circular use of file '%s'"},
      {msg::kTooManyUsedFiles, "Too many used files"},
      {msg::kExpressionExpected, "Expression expected"},
      {msg::kUndeclaredIdentifier, "Undeclared identifier: '%s'"},
      {msg::kIdentifierRedeclared, "Identifier redeclared: '%s'"},
      {msg::kUnknownType, "Unknown type: '%s'"},
      {msg::kUnknownOperator, "Unknown operator: '%s'"},
      {msg::kIncompatibleTypes, "Incompatible types"},
      {msg::kIncompatibleTypesOf, "Incompatible types: '%s', '%s'"},
      {msg::kLeftSideNotAssignable, "Left side cannot be assigned to"},
      {msg::kForLoopVariable, "For loop variable must be numeric variable"},
      {msg::kClassTypeRequired, "Class type required"},
      {msg::kArrayTypeRequired, "Array type required"},
      {msg::kVariableRequired, "Variable required"},
      {msg::kIndexRequired, "Index required"},
      {msg::kNotEnoughParameters, "Not enough actual parameters"},
      {msg::kTooManyParameters, "Too many actual parameters"},
      {msg::kStringHasNoMembers, "Strings doesn't have properties or methods"},
      {msg::kNoDefaultProperty, "Class %s does not have a default property"},
  };
  // EXPECT_EQ compares string_view contents, so a failure prints both texts side by side.
  for (const auto& [message, spelled] : messages) EXPECT_EQ(message, spelled);
}

// Patterns with several marks take a braced list of arguments and fill the marks strictly from
// left to right.
TEST(ScriptError, PatternsTakeTheirArgumentsInOrder) {
  // The first argument goes to the first mark and the second to the second, whatever their
  // letters.
  EXPECT_EQ(formatMessage(msg::kIncompatibleTypesOf, {"Integer", "String"}),
            "Incompatible types: 'Integer', 'String'");
  // Three marks take three arguments in order, giving F, 2 and 1.
  EXPECT_EQ(formatMessage(msg::kArityError, {"F", "2", "1"}), "F: 2 arguments expected, 1 given");
  // An argument's own marks are not filled in, and marks past the arguments stay.
  EXPECT_EQ(formatMessage(msg::kCannotAssign, {"%s"}), "Cannot assign a %s to a %s");
  // The %d argument is copied literally into the first mark and TList fills the second.
  EXPECT_EQ(formatMessage(msg::kCannotAssign, {"%d", "TList"}), "Cannot assign a %d to a TList");
  try {
    // raise also takes several arguments directly and fills them in the same order.
    raise(msg::kCannotAssign, "TList", "TStringList");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TList to a TStringList");
  }
}
