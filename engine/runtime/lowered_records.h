// The records of a lowered body, internal to the two files that use them: lowered_body.cpp
// makes them from a routine's statements and nodes (the lowering), lowered_run.cpp runs them
// (the record functions, the run of a routine and of a main block, a lowered call). A record is
// a small struct whose function pointers say how it runs; the lowering picks each function
// from the lists below, and from the selectors where a function is one of a template's forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/runtime/items.h"
#include "engine/runtime/lowered_body.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {

class TfsCaseSelector;
class TfsDesignatorItem;
class TfsExpression;

// How a record computes its value. kValue reads the Value of its item as it stands (a constant
// node, or a plain variable or parameter), which has no side effect: operators with two such
// operands compare or combine them in place. kInteger always gives a plain Integer (the integer
// shortcut of an operator, or an Integer computed from them): evalInt gives it without a
// Variant.
enum class ExprKind : std::uint8_t { kValue, kCompare, kInteger, kOther };

struct TfsLoweredBody::Expr {
  using Eval = Variant (*)(const Expr&);
  // The value as toInt() reads it: a record of the integer shortcut's operands computes it
  // without making a Variant.
  using EvalInt = std::int32_t (*)(const Expr&);
  // The value as a plain number, for a record whose computation has no side effect (plain
  // values, constants, operators, library routines of a numeric form), so that it may run
  // again: false, with nothing changed, when a value on the way is no plain Integer or
  // Double, or where the rules would take another way (an overflow recomputed as a float, a
  // division by zero, a float error). The caller then runs eval, which does it all.
  using TryNum = bool (*)(const Expr&, QuickResult&);
  // The same for a test read as a Boolean.
  using TryBool = bool (*)(const Expr&, bool&);
  // tryNum of a record whose plain number is always an Integer (operands declared Integer).
  using TryInt = bool (*)(const Expr&, std::int32_t&);
  Eval eval = nullptr;
  EvalInt evalInt = nullptr;
  TryNum tryNum = nullptr;
  TryInt tryInt = nullptr;
  TryBool tryBool = nullptr;
  ExprKind kind = ExprKind::kOther;
  std::uint8_t op = 0;  // CmpOp of a comparison
  // A value record of an Integer constant: its value, read without the Variant.
  bool intConstant = false;
  std::int32_t imm = 0;
  TfsCustomVariable* item = nullptr;
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  const Call* call = nullptr;
  TfsMethodHelper::NumericForm numeric = nullptr;  // of a library routine's call
  TfsMethodHelper::TextForm texts = nullptr;       // the same
  const Element* element = nullptr;                // of an array element
  const VariantPart* variant = nullptr;            // of an element or character of a Variant
};

struct TfsLoweredBody::List {
  TfsScript* program = nullptr;
  std::vector<const Stmt*> items;
};

struct TfsLoweredBody::Stmt {
  using Run = void (*)(const Stmt&);
  Run run = nullptr;
  TfsStatement* statement = nullptr;
  const Expr* expr = nullptr;
  // A compound assignment's target op source, a counting loop's stop value.
  const Expr* expr2 = nullptr;
  // The step of BasicScript's For (nullptr: 1).
  const Expr* expr3 = nullptr;
  const List* thenList = nullptr;  // a loop's body
  const List* elseList = nullptr;
  // The init and step blocks of a three-part for.
  const List* init = nullptr;
  const List* step = nullptr;
  TfsCustomVariable* target = nullptr;
  const Case* cases = nullptr;
  // A loop that counts: its step (a three-part for's one step statement, or the last statement
  // of a while or do body, then without it in pre), the Integer it adds or takes (stepOf).
  const Stmt* counter = nullptr;
  const List* pre = nullptr;
  std::int32_t by = 0;
};

// The selectors of a case statement, lowered: each one's list, and its values as Integer
// ranges when every value is an Integer constant (then a plain Integer is matched without the
// set's walk; any other value walks the set as the tree does).
struct TfsLoweredBody::Case {
  struct Range {
    std::int32_t lo;
    std::int32_t hi;
  };
  struct Selector {
    TfsCaseSelector* selector = nullptr;
    const List* list = nullptr;
    std::vector<Range> ranges;
  };
  std::vector<Selector> selectors;
  bool integerRanges = true;
  // When the Integer ranges span few values: the first selector that holds low + k, at k
  // (-1: none), so that a plain Integer finds its list in one look.
  std::int32_t low = 0;
  std::vector<std::int16_t> dense;
  static constexpr std::int64_t kMaxDense = 1024;
};

// A one-step path that calls a script routine, as the designator's own call path runs it
// (TfsDesignator::CallRoutine).
struct TfsLoweredBody::Call {
  TfsDesignator* designator = nullptr;
  TfsDesignatorItem* step = nullptr;
  TfsProcVariable* routine = nullptr;
  std::vector<const Expr*> args;
  // The parameters the arguments are written to (the first `written` of the routine's).
  std::vector<TfsParamItem*> params;
  // A by-reference parameter whose argument may be written (an argument that is read-only
  // ignores the write): its index, the argument, and the variable the argument names when
  // that keeps a written value as it is (then written in place, not through the argument).
  struct WriteBack {
    std::size_t index;
    TfsExpression* arg;
    TfsCustomVariable* plain;
  };
  std::vector<WriteBack> writeBacks;
};

// An element of a script array variable (a[i], a[i, j]), read or written in place of its
// path: its index records (the one of a[i] is also the record's left), and the path itself,
// which does everything but an element at plain Integer indexes within the bounds.
struct TfsLoweredBody::Element {
  TfsArrayDesignator* designator = nullptr;
  TfsCustomVariable* array = nullptr;  // the variable that holds the array
  std::vector<const Expr*> indexes;
};

// An element of the array a Variant variable holds (v[i], v[i, j]), or a character of its
// text, read (an element also written) in place of its path: a general one, the variable and
// then the array or string helper with its indexes (the optional ones filled with their
// defaults), which the builder puts off to the path's first use when the variable holds
// neither yet. The index records are made from the path's arguments at the first run that
// finds it built and its first run done; until then, and for a path built as anything else,
// the path runs itself. The path does everything but an element at plain Integer indexes
// within the bounds, or a character within the text.
struct TfsLoweredBody::VariantPart {
  TfsDesignator* path = nullptr;
  TfsLoweredBody* body = nullptr;  // makes the index records
  // Made once, at that first run.
  mutable bool made = false;
  mutable bool character = false;  // a character of a text
  // An element whose every index that is no constant is a plain value or of the Integer form:
  // no side effects, so the plain-number forms may read it.
  mutable bool pure = false;
  mutable TfsCustomVariable* variable = nullptr;  // the variable that holds the array or text
  mutable std::vector<const Expr*> indexes;       // all of them, in order
  // The indexes that are no constants, with their places; the constants' Integers in place,
  // and the first place of a constant that is no Integer (indexes.size() when none is): an
  // element of more dimensions than that takes the path.
  mutable std::vector<std::pair<const Expr*, std::uint8_t>> reads;
  mutable std::array<std::int32_t, 3> constants{};
  mutable std::uint8_t leading = 0;
  // v[i] of one dimension by a plain value (the others the defaults): that value's place.
  mutable const Variant* single = nullptr;
  // The index of a character when it is a plain value or of the Integer form.
  mutable const Expr* characterIndex = nullptr;
};

namespace lowered {

using Expr = TfsLoweredBody::Expr;
using Stmt = TfsLoweredBody::Stmt;
using List = TfsLoweredBody::List;
using Call = TfsLoweredBody::Call;
using Case = TfsLoweredBody::Case;
using Element = TfsLoweredBody::Element;
using VariantPart = TfsLoweredBody::VariantPart;

// A call's frame on the stack: at most kMaxFrame arguments and kMaxFrame locals (longer ones
// take the designator's own call path).
constexpr std::size_t kMaxFrame = 8;
// The most indexes an element record takes (the array helper's most).
constexpr std::size_t kMaxIndexes = 3;
// At most this many arguments take a routine's text form.
constexpr std::size_t kMaxTexts = 4;
// The shape of a call of one argument that is a plain Integer (kInteger, `Fib(n - 1)`): the
// argument is computed as an integer and becomes the parameter's value without a frame.
constexpr int kOneInteger = -2;
// The shape of a call with by-reference parameters whose arguments take their values back.
constexpr int kByReference = -3;

// The record kinds, by group. ORDER: the groups of lowered_run.cpp, section by section; a kind
// added here gets its function there and its choice in the lowering (lowered_body.cpp), and a
// test that runs it by the tree and under every lowering choice.

// Values read as they stand (kValue records: constants, plain variables and parameters), and
// tree parts the lowering does not know (their own GetValue).
Variant evalValue(const Expr& e);
std::int32_t intOfValue(const Expr& e);
bool numOfValue(const Expr& e, QuickResult& r);
bool boolOfValue(const Expr& e, bool& out);
Variant evalItem(const Expr& e);

// Operators. The forms of the integer shortcut, the value rules and their plain numbers are
// templates of the operator, picked by the selectors.
Variant evalNegate(const Expr& e);
bool numNegate(const Expr& e, QuickResult& r);
bool numOfInt(const Expr& e, QuickResult& r);  // tryNum of a record with tryInt
struct IntegerForm {
  Expr::Eval eval;
  Expr::EvalInt evalInt;
};
// The integer shortcut of "+", "-", "*" (onValues: both operands kValue records), div, mod.
IntegerForm integerForm(BinOp op, bool onValues);
Expr::Eval arithmeticEval(BinOp op);              // "+", "-", "*" by the value rules
Expr::Eval binaryEval(BinOp op);                  // any other operator by the value rules
Expr::TryNum arithmeticNum(BinOp op, bool wrap);  // "+", "-", "*", "/" of plain numbers
Expr::TryNum integerNum(BinOp op);                // div, mod, and, or, xor, shl, shr
// The Integer form of an operator whose operands are integral records, by their leaves; wrap:
// the shortcut's ("+", "-", "*" of declared Integers), else false where the rules would give a
// float (an overflow).
Expr::TryInt intOperatorFor(BinOp op, bool wrap, const Expr& e);
Expr::Eval shortCutEval(bool isAnd);  // and, or of Boolean operands
Expr::TryBool logicalBool(bool isAnd);

// Comparisons.
Variant evalCompare(const Expr& e);
Expr::TryBool compareBool(CmpOp op);                   // of two plain numbers
Expr::TryBool intCompareFor(CmpOp op, const Expr& e);  // of two integral records
// Of two integral records not both declared Integer: Integers first, then other numbers.
Expr::TryBool integralCompareFor(CmpOp op, const Expr& e);
bool isIntCompare(const Expr& e);

// Calls: of script routines (chooseCall sets the forms for the call's shape, callStatementRun
// the run of a call statement), and of the library's routines by position, with their
// numeric and text forms.
void chooseCall(Expr& e);
Stmt::Run callStatementRun(const Call& c);
Variant evalLibraryCall(const Expr& e);
bool numCall(const Expr& e, QuickResult& r);
bool readsTextInPlace(const Expr& e);
Variant evalTextsCall(const Expr& e);
std::int32_t intOfTextsCall(const Expr& e);
bool numOfTexts(const Expr& e, QuickResult& r);
bool intOfTexts(const Expr& e, std::int32_t& out);

// Array elements: one index (with the plain-number forms) or several.
Variant evalElement(const Expr& e);
bool numOfElement(const Expr& e, QuickResult& r);
bool intOfElement(const Expr& e, std::int32_t& out);
Variant evalElements(const Expr& e);
bool numOfElements(const Expr& e, QuickResult& r);  // indexes that have the Integer form
bool intOfElements(const Expr& e, std::int32_t& out);
// An element of a Variant's array, or a character of its text.
Variant evalVariantPart(const Expr& e);
bool numOfVariantPart(const Expr& e, QuickResult& r);
bool intOfVariantPart(const Expr& e, std::int32_t& out);

// Statements.
void runStatement(const Stmt& s);  // the tree's statement, run by itself
void runBlock(const Stmt& s);      // a nested plain block
void runIf(const Stmt& s);
Stmt::Run ifOnValuesRun(CmpOp op);     // an if comparing two kValue records
Stmt::Run ifIntRun(const Expr& test);  // an if comparing two integral records
void runCase(const Stmt& s);
void runFor(const Stmt& s);
void runForOfOne(const Stmt& s);
void runVbFor(const Stmt& s);
void runCppFor(const Stmt& s);
void runWhile(const Stmt& s);
void runRepeat(const Stmt& s);
// The same loop (runWhile, runRepeat, runCppFor) in a form for its test and step: a test that
// compares two values read as they stand, and for a three-part for a step of one x++ or x--.
Stmt::Run loopRun(const Stmt& s);
// x++ and x-- of a plain variable (Stmt::target).
void runIncrement(const Stmt& s);
void runDecrement(const Stmt& s);
// A step a loop can take in place: x++, x--, x += c or x -= c of a plain variable and an Integer
// constant; op (Add or Sub) and by are what it does to the variable.
bool stepOf(const Stmt& s, BinOp& op, std::int32_t& by);
void runAssignment(const Stmt& s);
void runPlainAssignment(const Stmt& s);
void runPlainNumericAssignment(const Stmt& s);
void runPlainIntAssignment(const Stmt& s);
void runPlainIntegerAssignment(const Stmt& s);
void runElementAssignment(const Stmt& s);
void runElementsAssignment(const Stmt& s);
void runVariantPartAssignment(const Stmt& s);
// Compound assignments of a plain target: by the value rules (or the shortcut's wrap), with
// the source an integral record read as its leaf, or a plain source combined in place.
Stmt::Run compoundRun(BinOp op, bool wrap);
Stmt::Run compoundIntRun(BinOp op, const Expr& source);
Stmt::Run compoundInPlaceRun(BinOp op, bool wrap);
// The value rules' compound ("+", "-", "*") with a source of the Integer form.
Stmt::Run compoundOfIntegersRun(BinOp op, const Expr& source);

}  // namespace lowered

}  // namespace kv::engine
