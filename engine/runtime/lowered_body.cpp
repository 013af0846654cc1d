#include "engine/runtime/lowered_body.h"

#include <new>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/runtime/caller_frame.h"
#include "engine/runtime/designator.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/integer_division.h"
#include "engine/runtime/values/stack_guard.h"

namespace kv::engine {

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
  Eval eval = nullptr;
  EvalInt evalInt = nullptr;
  ExprKind kind = ExprKind::kOther;
  std::uint8_t op = 0;  // CmpOp of a comparison
  TfsCustomVariable* item = nullptr;
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  const Call* call = nullptr;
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
  const List* thenList = nullptr;
  const List* elseList = nullptr;
  TfsCustomVariable* target = nullptr;
};

// A one-step path that calls a script routine without by-reference parameters, as the
// designator's own call path runs it (TfsDesignator::CallRoutine).
struct TfsLoweredBody::Call {
  TfsDesignator* designator = nullptr;
  TfsDesignatorItem* step = nullptr;
  TfsProcVariable* routine = nullptr;
  std::vector<const Expr*> args;
  // The parameters the arguments are written to (the first `written` of the routine's).
  std::vector<TfsParamItem*> params;
};

namespace {

using Expr = TfsLoweredBody::Expr;
using Stmt = TfsLoweredBody::Stmt;
using List = TfsLoweredBody::List;
using Call = TfsLoweredBody::Call;

// ---- expressions ----

inline Variant valueOf(const Expr& e) {
  if (e.kind == ExprKind::kValue) return e.item->Value;
  return e.eval(e);
}

inline std::int32_t intOf(const Expr& e) {
  return e.kind == ExprKind::kValue ? e.item->Value.toInt() : e.evalInt(e);
}

// The record's value made in place (an argument in its call's frame).
[[gnu::always_inline]] inline void makeValue(const Expr& e, Variant* to) {
  if (e.kind == ExprKind::kValue)
    new (to) Variant(e.item->Value);
  else if (e.kind == ExprKind::kInteger)
    new (to) Variant(e.evalInt(e));
  else
    new (to) Variant(e.eval(e));
}

Variant evalValue(const Expr& e) {
  return e.item->Value;
}

// A tree part the lowering does not know: its own GetValue.
Variant evalItem(const Expr& e) {
  return e.item->GetValue();
}

// The integer reading of a record that gives a Variant.
std::int32_t intOfValue(const Expr& e) {
  return e.eval(e).toInt();
}

// The Variant of a kInteger record.
template <Expr::EvalInt F>
Variant asVariant(const Expr& e) {
  return Variant(F(e));
}

// The integer shortcut: both operands declared Integer, read as integers left first, and 32
// bits that wrap (WrappedIntegerOp, which the tree's operator nodes use too).
template <BinOp Op>
std::int32_t intArithmetic(const Expr& e) {
  const std::int32_t a = intOf(*e.left);
  return WrappedIntegerOp<Op>(a, intOf(*e.right));
}

// The same with both operands value records (`n - 1`): two plain integers in place, anything
// else read by toInt() out of line.
template <BinOp Op>
std::int32_t intArithmeticOnValues(const Expr& e) {
  const Variant& a = e.left->item->Value;
  const Variant& b = e.right->item->Value;
  if (a.type() != varInteger || b.type() != varInteger) [[unlikely]]
    return intArithmetic<Op>(e);
  return WrappedIntegerOp<Op>(a.rawInt(), b.rawInt());
}

// "div" and "mod" of the integer shortcut, left operand first.
template <BinOp Op>
std::int32_t intDivision(const Expr& e) {
  const std::int32_t a = intOf(*e.left);
  return IntegerDivision<Op>(a, intOf(*e.right));
}

template <BinOp Op>
Variant evalArithmetic(const Expr& e) {
  if (e.left->kind == ExprKind::kValue && e.right->kind == ExprKind::kValue)
    return arithmeticOp<Op>(e.left->item->Value, e.right->item->Value);
  const Variant l = valueOf(*e.left);
  return arithmeticOp<Op>(l, valueOf(*e.right));
}

inline bool compareNow(const Expr& e) {
  const auto op = static_cast<CmpOp>(e.op);
  if (e.left->kind == ExprKind::kValue && e.right->kind == ExprKind::kValue)
    return compareOp(op, e.left->item->Value, e.right->item->Value);
  const Variant l = valueOf(*e.left);
  return compareOp(op, l, valueOf(*e.right));
}

Variant evalCompare(const Expr& e) {
  return Variant(compareNow(e));
}

inline bool testOf(const Expr& e) {
  return e.kind == ExprKind::kCompare ? compareNow(e) : valueOf(e).toBool();
}

// Nesting of script routine runs: runaway recursion ends in "Stack overflow" at this depth
// or when the thread's native stack runs short, whichever comes first.
constexpr int kMaxCallDepth = 1000;
int callDepth = 0;

// Counts one routine run; the native stack is checked by the caller.
class CallDepthGuard {
 public:
  CallDepthGuard() {
    if (callDepth >= kMaxCallDepth) raise(msg::kStackOverflow);
    ++callDepth;
  }
  ~CallDepthGuard() { --callDepth; }
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;
};

// A call's frame on the stack: at most kMaxFrame arguments and kMaxFrame locals (longer ones
// take the designator's own call path).
constexpr std::size_t kMaxFrame = 8;

// Raw room for a frame's values, made in place and destroyed by their owner.
struct FrameStorage {
  Variant* at(std::size_t i) { return std::launder(reinterpret_cast<Variant*>(storage_)) + i; }
  alignas(Variant) unsigned char storage_[kMaxFrame * sizeof(Variant)];
};

// A call's arguments, computed in order before any parameter changes: N of them, or (N = -1)
// as many as the call has.
template <int N>
class Args : FrameStorage {
 public:
  [[gnu::always_inline]] explicit Args(const Call& c) {
    const Expr* const* args = c.args.data();
    if constexpr (N >= 0) {
      static_assert(N <= 2);
      if constexpr (N >= 1) makeValue(*args[0], at(0));
      if constexpr (N == 2) {
        try {
          makeValue(*args[1], at(1));
        } catch (...) {
          std::destroy_at(at(0));
          throw;
        }
      }
    } else {
      const std::size_t n = c.args.size();
      try {
        for (; size_ < n; ++size_) makeValue(*args[size_], at(size_));
      } catch (...) {
        std::destroy_n(at(0), size_);
        throw;
      }
    }
  }
  ~Args() { std::destroy_n(at(0), size()); }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  std::size_t size() const {
    if constexpr (N >= 0)
      return N;
    else
      return size_;
  }
  // Moves the first `written` arguments to their parameters.
  [[gnu::always_inline]] void WriteTo(TfsParamItem* const* params, std::size_t written) {
    for (std::size_t j = 0; j < written; ++j) params[j]->Take(std::move(*at(j)));
  }

 private:
  std::size_t size_ = 0;
};

// The shape of a call of one argument that is a plain Integer (kInteger, `Fib(n - 1)`): the
// argument is computed as an integer and becomes the parameter's value without a frame.
constexpr int kOneInteger = -2;

template <>
class Args<kOneInteger> {
 public:
  [[gnu::always_inline]] explicit Args(const Call& c)
      : value_(c.args.front()->evalInt(*c.args.front())) {}
  [[gnu::always_inline]] void WriteTo(TfsParamItem* const* params, std::size_t) {
    params[0]->Take(Variant(value_));
  }

 private:
  std::int32_t value_;
};

// The call can run as lowered: the caller's frame fits (anything else takes the designator's
// own way). The path itself stays as lowered: only a path built whole, with no build or seed
// pending, is lowered as a call, and nothing changes its steps afterwards.
[[gnu::always_inline]] inline bool callFits(const Call& c,
                                            std::span<const TfsProcVariable::LocalSlot>& locals) {
  TfsProcVariable& routine = *c.routine;
  if (!routine.IsExecuting) return true;
  locals = routine.LocalSlots();
  return locals.size() <= kMaxFrame;
}

// What a call gives: the routine's result as a Variant, or read as an integer (an operand of
// the integer shortcut), without a Variant in between.
template <class R>
[[gnu::always_inline]] inline R resultOf(TfsProcVariable& routine) {
  if constexpr (std::is_same_v<R, Variant>)
    return routine.ResultValue();
  else
    return routine.ResultInt();
}

// The call of a routine without by-reference parameters, once callFits said yes, with N
// arguments (-1: any number; kOneInteger: one, an integer): the arguments first, then the
// caller's frame of every call path (CallerFrame). Inline in each caller.
template <class R, int N>
[[gnu::always_inline]] inline R runFitting(const Call& c,
                                           std::span<const TfsProcVariable::LocalSlot> locals) {
  TfsProcVariable& routine = *c.routine;
  CheckNativeStack();
  Args<N> args(c);
  routine.NeedResult = c.designator->NeedResult;
  TfsParamItem* const* params = c.params.data();
  const std::size_t written = N >= 0 ? static_cast<std::size_t>(N) : c.params.size();
  if (!routine.IsExecuting) {
    args.WriteTo(params, written);
    routine.RunBody();
    return resultOf<R>(routine);
  }
  CallerFrame frame(locals, &routine);
  args.WriteTo(params, written);
  routine.RunBody();
  R result = resultOf<R>(routine);
  frame.Restore();
  return result;
}

template <int N>
Variant evalCall(const Expr& e) {
  const Call& c = *e.call;
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) [[unlikely]]
    return c.designator->GetValue();
  return runFitting<Variant, N>(c, locals);
}

template <int N>
std::int32_t intOfCall(const Expr& e) {
  const Call& c = *e.call;
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) [[unlikely]]
    return c.designator->GetValue().toInt();
  return runFitting<std::int32_t, N>(c, locals);
}

// A one-step path's call lowered (RunCall), into result; false when it does not fit. One
// function for each count of arguments, each with the call inline.
template <int N>
bool runCallInto(const Call& c, Variant& result) {
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) return false;
  result = runFitting<Variant, N>(c, locals);
  return true;
}

// The arguments of a call as the templates above take them: kOneInteger, or their count, 0 to
// 2, when every argument is written to a parameter; -1 otherwise.
int callShape(const Call& c) {
  const std::size_t n = c.args.size();
  if (n != c.params.size() || n > 2) return -1;
  if (n == 1 && c.args.front()->kind == ExprKind::kInteger) return kOneInteger;
  return static_cast<int>(n);
}

// ---- statements ----

// A list by the block rule, which the tree's lists keep too (RunBlock).
[[gnu::always_inline]] inline void runList(const List& list) {
  RunBlock(*list.program, std::span<const Stmt* const>(list.items),
           [](const Stmt* s) { s->run(*s); });
}

void runStatement(const Stmt& s) {
  s.statement->Execute();
}

// Each branch ends in a jump of its own (see runIfOnValues).
void runIf(const Stmt& s) {
  if (!s.statement->Enter()) return;
  if (testOf(*s.expr)) {
    runList(*s.thenList);
    return;
  }
  runList(*s.elseList);
}

// An if whose test compares two values read as they stand (plain variables, parameters,
// constants): two plain integers compared in place when Enter would be quiet; any other case
// takes runIf, which does it all.
template <CmpOp Op>
void runIfOnValues(const Stmt& s) {
  const Expr& test = *s.expr;
  const Variant& a = test.left->item->Value;
  const Variant& b = test.right->item->Value;
  if (!s.statement->QuietEnter() || a.type() != varInteger || b.type() != varInteger) [[unlikely]]
    return runIf(s);
  const std::int32_t x = a.rawInt(), y = b.rawInt();
  const bool holds = Op == CmpOp::Gt   ? x > y
                     : Op == CmpOp::Lt ? x < y
                     : Op == CmpOp::Le ? x <= y
                     : Op == CmpOp::Ge ? x >= y
                     : Op == CmpOp::Ne ? x != y
                                       : x == y;
  // Each branch ends in a jump of its own: one jump to two statements that alternate would be
  // mispredicted about as often as the test's outcome changes.
  if (holds) {
    runList(*s.thenList);
    return;
  }
  runList(*s.elseList);
}

constexpr Stmt::Run kIfOnValues[] = {runIfOnValues<CmpOp::Gt>, runIfOnValues<CmpOp::Lt>,
                                     runIfOnValues<CmpOp::Le>, runIfOnValues<CmpOp::Ge>,
                                     runIfOnValues<CmpOp::Ne>, runIfOnValues<CmpOp::Eq>};

void runPlainAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  s.target->Value = valueOf(*s.expr);
}

// The source always gives a plain Integer.
void runPlainIntegerAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  s.target->Value = Variant(s.expr->evalInt(*s.expr));
}

void runAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  s.target->SetValue(valueOf(*s.expr));
}

template <class T>
bool isExactly(const TfsStatement& statement) {
  return typeid(statement) == typeid(T);
}

template <class T>
bool isExactly(const TfsCustomVariable& item) {
  return typeid(item) == typeid(T);
}

}  // namespace

// ---- the routine's run ----

// Inline in the routine's run, its only caller.
[[gnu::always_inline]] inline void TfsLoweredBody::Run() const {
  runList(*body_);
}

namespace {

// The end of a routine's run, also when it raises. A function rather than a closure: a closure
// would be written to the stack on every call.
[[gnu::always_inline]] inline void endRun(TfsScript& scope, TfsScript* reporter,
                                          TfsScript* previousScope, bool& isExecuting,
                                          bool wasExecuting) {
  scope.ExitFlag = false;
  scope.IsRunning = false;
  if (reporter) [[unlikely]]
    reporter->RunningScope = previousScope;
  isExecuting = wasExecuting;
}

}  // namespace

Variant TfsProcVariable::GetValue() {
  CheckNativeStack();
  RunBody();
  return ResultValue();
}

[[gnu::always_inline]] inline void TfsProcVariable::RunBody() {
  const CallDepthGuard depth;
  TfsScript& scope = *LocalScript;
  const bool wasExecuting = IsExecuting;
  // The first script of the chain that reports progress learns which routine runs.
  TfsScript* reporter = scope.LineReporter();
  TfsScript* previousScope = nullptr;
  if (reporter) [[unlikely]] {
    previousScope = reporter->RunningScope;
    reporter->RunningScope = &scope;
  }
  IsExecuting = true;
  scope.BreakFlag = scope.ContinueFlag = scope.ExitFlag = false;
  scope.IsRunning = true;
  try {
    // The main block's list: the tree until the lowering choice says to lower it.
    if (lowered_) [[likely]] {
      lowered_->Run();
    } else if (TfsLoweredBody::LowerNow(runsBeforeLowering_)) {
      lowered_ = std::make_unique<TfsLoweredBody>(scope.MainBlock());
      lowered_->Run();
    } else {
      scope.MainBlock().ExecuteList();
    }
  } catch (...) {
    endRun(scope, reporter, previousScope, IsExecuting, wasExecuting);
    throw;
  }
  endRun(scope, reporter, previousScope, IsExecuting, wasExecuting);
}

// The own "Result" variable keeps its value as it is: read without the virtual call.
[[gnu::always_inline]] inline Variant TfsProcVariable::ResultValue() {
  if (!IsFunction || !RefItem) return Variant::null();
  return RefItem == resultVariable_ ? resultVariable_->Value : RefItem->GetValue();
}

[[gnu::always_inline]] inline std::int32_t TfsProcVariable::ResultInt() {
  if (RefItem == resultVariable_ && IsFunction && RefItem) [[likely]]
    return resultVariable_->Value.toInt();
  return ResultValue().toInt();
}

namespace {

// The engine's lowering choice; tests and scriptrun set it before they run scripts.
Lowering loweringChoice = Lowering::SecondRun;

}  // namespace

void SetLowering(Lowering lowering) {
  loweringChoice = lowering;
}

Lowering CurrentLowering() {
  return loweringChoice;
}

bool TfsLoweredBody::LowerNow(std::uint8_t& runs) {
  if (loweringChoice == Lowering::Never) return false;
  const std::uint8_t at = loweringChoice == Lowering::FirstRun ? 1 : 2;
  if (runs < at) ++runs;
  return runs == at;
}

TfsLoweredBody::TfsLoweredBody(TfsStatement& block) : body_(lowerList(block)) {}

TfsLoweredBody::TfsLoweredBody() = default;

std::unique_ptr<TfsLoweredBody> TfsLoweredBody::LowerCall(TfsDesignator& path) {
  std::unique_ptr<TfsLoweredBody> lowered(new TfsLoweredBody());
  const Expr* e = lowered->lowerDesignator(path);
  if (e->call == nullptr) return nullptr;
  lowered->call_ = e;
  return lowered;
}

bool TfsLoweredBody::RunCall(Variant& result) const {
  const Call& c = *call_->call;
  switch (callShape(c)) {
    case 1:
      return runCallInto<1>(c, result);
    case 2:
      return runCallInto<2>(c, result);
    case kOneInteger:
      return runCallInto<kOneInteger>(c, result);
    default:
      return runCallInto<-1>(c, result);
  }
}

TfsLoweredBody::~TfsLoweredBody() = default;

TfsLoweredBody::Expr* TfsLoweredBody::newExpr() {
  exprs_.push_back(std::make_unique<Expr>());
  return exprs_.back().get();
}

// A record that reads the item's Value as it stands: no side effect, no call.
const Expr* TfsLoweredBody::valueRecord(TfsCustomVariable* item) {
  Expr* e = newExpr();
  e->kind = ExprKind::kValue;
  e->eval = evalValue;
  e->evalInt = intOfValue;
  e->item = item;
  return e;
}

// A record that runs the item's own tree part (its GetValue).
const Expr* TfsLoweredBody::treeRecord(TfsCustomVariable* item) {
  Expr* e = newExpr();
  e->eval = evalItem;
  e->evalInt = intOfValue;
  e->item = item;
  return e;
}

const List* TfsLoweredBody::lowerList(TfsStatement& block) {
  lists_.push_back(std::make_unique<List>());
  List* list = lists_.back().get();
  list->program = block.Program;
  list->items.reserve(static_cast<std::size_t>(block.Count()));
  for (int i = 0; i < block.Count(); ++i) list->items.push_back(lowerStatement(*block.Item(i)));
  return list;
}

const Stmt* TfsLoweredBody::lowerStatement(TfsStatement& statement) {
  stmts_.push_back(std::make_unique<Stmt>());
  Stmt* s = stmts_.back().get();
  s->statement = &statement;
  s->run = runStatement;
  if (isExactly<TfsIfStmt>(statement)) {
    auto& stmt = static_cast<TfsIfStmt&>(statement);
    if (stmt.Test && stmt.Test->Root && stmt.ElseBlock &&
        isExactly<TfsStatement>(*stmt.ElseBlock)) {
      s->expr = lowerNode(stmt.Test->Root.get());
      s->thenList = lowerList(stmt);
      s->elseList = lowerList(*stmt.ElseBlock);
      s->run = runIf;
      const Expr& test = *s->expr;
      if (test.kind == ExprKind::kCompare && test.left->kind == ExprKind::kValue &&
          test.right->kind == ExprKind::kValue)
        s->run = kIfOnValues[test.op];
    }
  } else if (isExactly<TfsAssignmentStmt>(statement)) {
    auto& stmt = static_cast<TfsAssignmentStmt&>(statement);
    if (stmt.TargetItem && stmt.SourceItem) {
      s->target = stmt.TargetItem;
      if (stmt.PlainSource) {
        s->expr = valueRecord(stmt.SourceItem);
      } else if (stmt.SourceItem == stmt.Source.get() && stmt.Source->Root) {
        s->expr = lowerNode(stmt.Source->Root.get());
      } else {
        s->expr = lowerItem(stmt.SourceItem);
      }
      if (!stmt.PlainTarget)
        s->run = runAssignment;
      else if (s->expr->kind == ExprKind::kInteger)
        s->run = runPlainIntegerAssignment;
      else
        s->run = runPlainAssignment;
    }
  } else if (isExactly<TfsStatement>(statement)) {
    // A nested plain block: its list by the block rule.
    s->thenList = lowerList(statement);
    s->run = [](const Stmt& st) { runList(*st.thenList); };
  }
  return s;
}

const Expr* TfsLoweredBody::lowerItem(TfsCustomVariable* item) {
  if (isExactly<TfsDesignator>(*item)) return lowerDesignator(static_cast<TfsDesignator&>(*item));
  return treeRecord(item);
}

const Expr* TfsLoweredBody::lowerDesignator(TfsDesignator& designator) {
  TfsDesignatorItem* step = designator.DirectRoutineStep();
  auto* routine = step ? static_cast<TfsProcVariable*>(step->StepItem) : nullptr;
  bool direct = routine != nullptr;
  if (direct) {
    for (int j = 0; j < routine->Count(); ++j)
      if (routine->Param(j)->IsVarParam) direct = false;
    for (int j = 0; j < step->Count(); ++j)
      if (step->Arg(j) == nullptr) direct = false;
    if (static_cast<std::size_t>(step->Count()) > kMaxFrame) direct = false;
  }
  if (!direct) {
    return treeRecord(&designator);
  }
  calls_.push_back(std::make_unique<Call>());
  Call* c = calls_.back().get();
  c->designator = &designator;
  c->step = step;
  c->routine = routine;
  for (int j = 0; j < step->Count(); ++j) {
    TfsExpression* arg = step->Arg(j);
    c->args.push_back(arg->Root ? lowerNode(arg->Root.get()) : lowerItem(arg));
  }
  const int written = std::min(step->Count(), routine->Count());
  for (int j = 0; j < written; ++j) c->params.push_back(routine->Param(j));
  Expr* e = newExpr();
  switch (callShape(*c)) {
    case 0:
      e->eval = evalCall<0>;
      e->evalInt = intOfCall<0>;
      break;
    case 1:
      e->eval = evalCall<1>;
      e->evalInt = intOfCall<1>;
      break;
    case 2:
      e->eval = evalCall<2>;
      e->evalInt = intOfCall<2>;
      break;
    case kOneInteger:
      e->eval = evalCall<kOneInteger>;
      e->evalInt = intOfCall<kOneInteger>;
      break;
    default:
      e->eval = evalCall<-1>;
      e->evalInt = intOfCall<-1>;
  }
  e->call = c;
  return e;
}

const Expr* TfsLoweredBody::lowerNode(TfsExpressionNode* node) {
  const auto& type = typeid(*node);
  const auto binaryNode = [&](Expr::Eval eval) -> Expr* {
    const Expr* left = lowerNode(node->Left.get());
    const Expr* right = lowerNode(node->Right.get());
    Expr* e = newExpr();
    e->eval = eval;
    e->evalInt = intOfValue;
    e->left = left;
    e->right = right;
    return e;
  };
  // An operator of the integer shortcut: a plain Integer from two integer readings.
  const auto integerNode = [&]<Expr::EvalInt F>() -> Expr* {
    Expr* e = binaryNode(asVariant<F>);
    e->kind = ExprKind::kInteger;
    e->evalInt = F;
    return e;
  };
  const bool twoOperands = node->Left && node->Right;
  if (type == typeid(TfsOperandNode)) {
    return valueRecord(node);
  }
  if (type == typeid(TfsDesignatorNode)) {
    auto* d = static_cast<TfsDesignatorNode*>(node);
    if (d->PlainSource) {
      return valueRecord(d->ValueSource);
    }
    if (d->ValueSource) return lowerItem(d->ValueSource);
  }
  if ((type == typeid(TNoneNode) || type == typeid(TLeftBracketNode)) && node->Left && !node->Right)
    return lowerNode(node->Left.get());
  if (twoOperands) {
    const bool integer =
        node->NodeKind == nkOperator && static_cast<TfsOperatorNode*>(node)->IntegerOperands;
    const auto arithmetic = [&]<BinOp Op>() -> Expr* {
      if (!integer) return binaryNode(evalArithmetic<Op>);
      Expr* e = integerNode.operator()<intArithmetic<Op>>();
      if (e->left->kind == ExprKind::kValue && e->right->kind == ExprKind::kValue) {
        e->eval = asVariant<intArithmeticOnValues<Op>>;
        e->evalInt = intArithmeticOnValues<Op>;
      }
      return e;
    };
    if (type == typeid(TPlusNode)) return arithmetic.operator()<BinOp::Add>();
    if (type == typeid(TMinusNode)) return arithmetic.operator()<BinOp::Sub>();
    if (type == typeid(TMulNode)) return arithmetic.operator()<BinOp::Mul>();
    if (integer && type == typeid(TDivIntNode))
      return integerNode.operator()<intDivision<BinOp::IntDiv>>();
    if (integer && type == typeid(TModNode))
      return integerNode.operator()<intDivision<BinOp::Mod>>();
    struct Comparison {
      const std::type_info& node;
      CmpOp op;
    };
    static const Comparison kComparisons[] = {
        {typeid(TGreatNode), CmpOp::Gt},  {typeid(TLessNode), CmpOp::Lt},
        {typeid(TLessEqNode), CmpOp::Le}, {typeid(TGreatEqNode), CmpOp::Ge},
        {typeid(TNonEqNode), CmpOp::Ne},  {typeid(TEqNode), CmpOp::Eq},
    };
    for (const Comparison& c : kComparisons) {
      if (type != c.node) continue;
      Expr* e = binaryNode(evalCompare);
      e->kind = ExprKind::kCompare;
      e->op = static_cast<std::uint8_t>(c.op);
      return e;
    }
  }
  return treeRecord(node);
}

}  // namespace kv::engine
