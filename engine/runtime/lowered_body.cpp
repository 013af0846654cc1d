#include "engine/runtime/lowered_body.h"

#include <new>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/runtime/designator.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/finally.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"
#include "engine/runtime/stack_guard.h"
#include "engine/runtime/statements.h"

namespace kv::engine {

// How a record computes its value. kValue reads the Value of its item as it stands (a constant
// node, or a plain variable or parameter), which has no side effect: operators with two such
// operands compare or combine them in place.
enum class ExprKind : std::uint8_t { kValue, kCompare, kOther };

struct TfsLoweredBody::Expr {
  using Eval = Variant (*)(const Expr&);
  Eval eval = nullptr;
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
  return e.kind == ExprKind::kValue ? e.item->Value : e.eval(e);
}

inline std::int32_t intOf(const Expr& e) {
  return e.kind == ExprKind::kValue ? e.item->Value.toInt() : e.eval(e).toInt();
}

Variant evalValue(const Expr& e) {
  return e.item->Value;
}

// A tree part the lowering does not know: its own GetValue.
Variant evalItem(const Expr& e) {
  return e.item->GetValue();
}

template <BinOp Op>
Variant evalIntegerArithmetic(const Expr& e) {
  const std::int32_t a = intOf(*e.left);
  return Variant(WrappedIntegerOp<Op>(a, intOf(*e.right)));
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

// Values of a call's frame on the stack, made in place as they are added; only those are
// destroyed. A lowered call holds at most kMaxFrame arguments and kMaxFrame locals (longer
// ones take the designator's own call path).
constexpr std::size_t kMaxFrame = 8;

class Frame {
 public:
  Frame() = default;
  ~Frame() { std::destroy_n(data(), size_); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  void add(Variant&& v) {
    new (data() + size_) Variant(std::move(v));
    ++size_;
  }
  void add(const Variant& v) {
    new (data() + size_) Variant(v);
    ++size_;
  }
  Variant* data() { return std::launder(reinterpret_cast<Variant*>(storage_)); }
  Variant& operator[](std::size_t i) { return data()[i]; }

 private:
  alignas(Variant) unsigned char storage_[kMaxFrame * sizeof(Variant)];
  std::size_t size_ = 0;
};

// The call can run as lowered: the path is still the one lowered (one step that calls this
// routine) and the caller's frame fits. Anything else takes the designator's own way.
[[gnu::always_inline]] inline bool callFits(const Call& c,
                                            std::span<const TfsProcVariable::LocalSlot>& locals) {
  TfsProcVariable& routine = *c.routine;
  if (routine.IsExecuting) locals = routine.LocalSlots();
  return c.designator->DirectRoutineStep() == c.step && c.step->StepItem == &routine &&
         locals.size() <= kMaxFrame;
}

// The call as TfsDesignator::CallRoutine runs it for a routine without by-reference
// parameters, once callFits said yes. One copy for each of its two callers (Site), so that each
// has it inline.
template <int Site>
[[gnu::always_inline]] inline Variant runFitting(
    const Call& c, std::span<const TfsProcVariable::LocalSlot> locals) {
  TfsProcVariable& routine = *c.routine;
  CheckNativeStack();
  // Every argument is computed before any parameter changes.
  Frame args;
  for (const Expr* arg : c.args) args.add(valueOf(*arg));
  routine.NeedResult = c.designator->NeedResult;
  const std::size_t written = c.params.size();
  if (!routine.IsExecuting) {
    for (std::size_t j = 0; j < written; ++j) c.params[j]->Take(std::move(args[j]));
    return routine.RunBody();
  }
  // A recursive call runs in the caller's scope: the caller's locals and parameters are kept
  // in the frame and put back afterwards, also when the call raises.
  Frame saved;
  for (const TfsProcVariable::LocalSlot& slot : locals) {
    if (slot.plain)
      saved.add(slot.item->Value);
    else
      saved.add(slot.item->GetValue());
  }
  Variant result = [&] {
    try {
      for (std::size_t j = 0; j < written; ++j) c.params[j]->Take(std::move(args[j]));
      return routine.RunBody();
    } catch (...) {
      TfsProcVariable::RestoreSlots(locals, saved.data());
      throw;
    }
  }();
  TfsProcVariable::RestoreSlots(locals, saved.data());
  return result;
}

Variant evalCall(const Expr& e) {
  const Call& c = *e.call;
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) [[unlikely]]
    return c.designator->GetValue();
  return runFitting<0>(c, locals);
}

// ---- statements ----

[[gnu::always_inline]] inline void runList(const List& list) {
  TfsScript& program = *list.program;
  const std::size_t n = list.items.size();
  // As TfsStatement::ExecuteList: every statement ticks, an empty list once.
  if (n == 0) run_poll::Tick(program);
  if (program.ExitFlag) return;
  for (const Stmt* s : list.items) {
    run_poll::Tick(program);
    s->run(*s);
    if (program.BreakFlag || program.ContinueFlag || program.ExitFlag) return;
  }
}

void runStatement(const Stmt& s) {
  s.statement->Execute();
}

void runIf(const Stmt& s) {
  if (!s.statement->Enter()) return;
  if (testOf(*s.expr))
    runList(*s.thenList);
  else
    runList(*s.elseList);
}

void runPlainAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  s.target->Value = valueOf(*s.expr);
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

Variant TfsProcVariable::GetValue() {
  CheckNativeStack();
  return RunBody();
}

[[gnu::always_inline]] inline Variant TfsProcVariable::RunBody() {
  const CallDepthGuard depth;
  TfsScript& scope = *LocalScript;
  const bool wasExecuting = IsExecuting;
  // The first script of the chain that reports progress learns which routine runs.
  TfsScript* reporter = scope.LineReporter();
  TfsScript* previousScope = nullptr;
  if (reporter) {
    previousScope = reporter->RunningScope;
    reporter->RunningScope = &scope;
  }
  IsExecuting = true;
  scope.BreakFlag = scope.ContinueFlag = scope.ExitFlag = false;
  scope.IsRunning = true;
  {
    Finally end([&] {
      scope.ExitFlag = false;
      scope.IsRunning = false;
      if (reporter) reporter->RunningScope = previousScope;
      IsExecuting = wasExecuting;
    });
    // The main block's list, as ExecuteList runs it: the tree at the first run (a routine run
    // once, as an evaluation's, is not worth lowering), lowered from the second on.
    if (lowered_) [[likely]] {
      lowered_->Run();
    } else if (!ranOnce_) {
      ranOnce_ = true;
      scope.MainBlock().ExecuteList();
    } else {
      lowered_ = std::make_unique<TfsLoweredBody>(scope.MainBlock());
      lowered_->Run();
    }
  }
  if (!IsFunction || !RefItem) return Variant::null();
  // The own "Result" variable keeps its value as it is: read without the virtual call.
  return RefItem == resultVariable_ ? resultVariable_->Value : RefItem->GetValue();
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
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(*call_->call, locals)) return false;
  result = runFitting<1>(*call_->call, locals);
  return true;
}

TfsLoweredBody::~TfsLoweredBody() = default;

void TfsLoweredBody::Run() const {
  runList(*body_);
}

TfsLoweredBody::Expr* TfsLoweredBody::newExpr() {
  exprs_.push_back(std::make_unique<Expr>());
  return exprs_.back().get();
}

// A record that reads the item's Value as it stands: no side effect, no call.
const Expr* TfsLoweredBody::valueRecord(TfsCustomVariable* item) {
  Expr* e = newExpr();
  e->kind = ExprKind::kValue;
  e->eval = evalValue;
  e->item = item;
  return e;
}

// A record that runs the item's own tree part (its GetValue).
const Expr* TfsLoweredBody::treeRecord(TfsCustomVariable* item) {
  Expr* e = newExpr();
  e->eval = evalItem;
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
      s->run = stmt.PlainTarget ? runPlainAssignment : runAssignment;
    }
  } else if (isExactly<TfsStatement>(statement)) {
    // A nested plain block runs its list: as its Execute does.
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
  e->eval = evalCall;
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
    e->left = left;
    e->right = right;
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
    const auto integer = [node] { return static_cast<TfsOperatorNode*>(node)->IntegerOperands; };
    if (type == typeid(TPlusNode))
      return binaryNode(integer() ? evalIntegerArithmetic<BinOp::Add> : evalArithmetic<BinOp::Add>);
    if (type == typeid(TMinusNode))
      return binaryNode(integer() ? evalIntegerArithmetic<BinOp::Sub> : evalArithmetic<BinOp::Sub>);
    if (type == typeid(TMulNode))
      return binaryNode(integer() ? evalIntegerArithmetic<BinOp::Mul> : evalArithmetic<BinOp::Mul>);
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
