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
#include "engine/runtime/expression.h"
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

// The values of a call's frame on the stack: up to eight in place, more on the heap. Values
// are made in place as they are added, and only those are destroyed.
class Frame {
 public:
  explicit Frame(std::size_t capacity)
      : data_(capacity > kSmall ? static_cast<Variant*>(::operator new(capacity * sizeof(Variant)))
                                : small()) {}
  ~Frame() {
    std::destroy_n(data_, size_);
    if (data_ != small()) ::operator delete(data_);
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  template <class Make>
  void emplace(Make&& make) {
    new (data_ + size_) Variant(make());
    ++size_;
  }
  Variant* data() { return data_; }
  Variant& operator[](std::size_t i) { return data_[i]; }

 private:
  static constexpr std::size_t kSmall = 8;
  Variant* small() { return std::launder(reinterpret_cast<Variant*>(storage_)); }
  alignas(Variant) unsigned char storage_[kSmall * sizeof(Variant)];
  Variant* data_;
  std::size_t size_ = 0;
};

Variant evalCall(const Expr& e) {
  const Call& c = *e.call;
  TfsDesignator& d = *c.designator;
  // The path as lowered: one step that calls this routine (a path built at its first use
  // takes the general way).
  if (d.DirectRoutineStep() != c.step || c.step->StepItem != c.routine) [[unlikely]]
    return d.GetValue();
  CheckNativeStack();
  TfsProcVariable& routine = *c.routine;
  // Every argument is computed before any parameter changes.
  const std::size_t argc = c.args.size();
  Frame args(argc);
  for (const Expr* arg : c.args) args.emplace([arg] { return valueOf(*arg); });
  routine.NeedResult = d.NeedResult;
  const std::size_t written = c.params.size();
  if (!routine.IsExecuting) {
    for (std::size_t j = 0; j < written; ++j) c.params[j]->Take(std::move(args[j]));
    return routine.TfsProcVariable::GetValue();
  }
  // A recursive call runs in the caller's scope: the caller's locals and parameters are kept
  // in the frame and put back afterwards, also when the call raises.
  const std::span<const TfsProcVariable::LocalSlot> locals = routine.LocalSlots();
  Frame saved(locals.size());
  for (const TfsProcVariable::LocalSlot& slot : locals)
    saved.emplace([&slot] { return TfsProcVariable::SavedValue(slot); });
  Variant result = [&] {
    try {
      for (std::size_t j = 0; j < written; ++j) c.params[j]->Take(std::move(args[j]));
      return routine.TfsProcVariable::GetValue();
    } catch (...) {
      TfsProcVariable::RestoreSlots(locals, saved.data());
      throw;
    }
  }();
  TfsProcVariable::RestoreSlots(locals, saved.data());
  return result;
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

TfsLoweredBody::TfsLoweredBody(TfsStatement& block) : body_(lowerList(block)) {}

TfsLoweredBody::~TfsLoweredBody() = default;

void TfsLoweredBody::Run() const {
  runList(*body_);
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
        exprs_.push_back(std::make_unique<Expr>());
        Expr* e = exprs_.back().get();
        e->kind = ExprKind::kValue;
        e->eval = evalValue;
        e->item = stmt.SourceItem;
        s->expr = e;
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
  exprs_.push_back(std::make_unique<Expr>());
  Expr* e = exprs_.back().get();
  e->eval = evalItem;
  e->item = item;
  return e;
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
  }
  if (!direct) {
    exprs_.push_back(std::make_unique<Expr>());
    Expr* e = exprs_.back().get();
    e->eval = evalItem;
    e->item = &designator;
    return e;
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
  exprs_.push_back(std::make_unique<Expr>());
  Expr* e = exprs_.back().get();
  e->eval = evalCall;
  e->call = c;
  return e;
}

const Expr* TfsLoweredBody::lowerNode(TfsExpressionNode* node) {
  const auto& type = typeid(*node);
  const auto binaryNode = [&](Expr::Eval eval) -> Expr* {
    const Expr* left = lowerNode(node->Left.get());
    const Expr* right = lowerNode(node->Right.get());
    exprs_.push_back(std::make_unique<Expr>());
    Expr* e = exprs_.back().get();
    e->eval = eval;
    e->left = left;
    e->right = right;
    return e;
  };
  const bool twoOperands = node->Left && node->Right;
  if (type == typeid(TfsOperandNode)) {
    exprs_.push_back(std::make_unique<Expr>());
    Expr* e = exprs_.back().get();
    e->kind = ExprKind::kValue;
    e->eval = evalValue;
    e->item = node;
    return e;
  }
  if (type == typeid(TfsDesignatorNode)) {
    auto* d = static_cast<TfsDesignatorNode*>(node);
    if (d->PlainSource) {
      exprs_.push_back(std::make_unique<Expr>());
      Expr* e = exprs_.back().get();
      e->kind = ExprKind::kValue;
      e->eval = evalValue;
      e->item = d->ValueSource;
      return e;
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
  exprs_.push_back(std::make_unique<Expr>());
  Expr* e = exprs_.back().get();
  e->eval = evalItem;
  e->item = node;
  return e;
}

}  // namespace kv::engine
