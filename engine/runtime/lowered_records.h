// The records of a lowered body, internal to the two files that use them: lowered_body.cpp
// makes them from a routine's statements and nodes (the lowering), lowered_run.cpp runs them
// (the record functions, the run of a routine and of a main block, a lowered call). A record is
// a small struct whose function pointers say how it runs; the lowering picks each function
// from the lists below, and from the selectors where a function is one of a template's forms.
#pragma once

#include <cstddef>
#include <cstdint>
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

namespace lowered {

using Expr = TfsLoweredBody::Expr;
using Stmt = TfsLoweredBody::Stmt;
using List = TfsLoweredBody::List;
using Call = TfsLoweredBody::Call;
using Case = TfsLoweredBody::Case;
using Element = TfsLoweredBody::Element;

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
void runAssignment(const Stmt& s);
void runPlainAssignment(const Stmt& s);
void runPlainNumericAssignment(const Stmt& s);
void runPlainIntAssignment(const Stmt& s);
void runPlainIntegerAssignment(const Stmt& s);
void runElementAssignment(const Stmt& s);
void runElementsAssignment(const Stmt& s);
// Compound assignments of a plain target: by the value rules (or the shortcut's wrap), with
// the source an integral record read as its leaf, or a plain source combined in place.
Stmt::Run compoundRun(BinOp op, bool wrap);
Stmt::Run compoundIntRun(BinOp op, const Expr& source);
Stmt::Run compoundInPlaceRun(BinOp op, bool wrap);
// The value rules' compound ("+", "-", "*") with a source of the Integer form.
Stmt::Run compoundOfIntegersRun(BinOp op, const Expr& source);

}  // namespace lowered

}  // namespace kv::engine
