// The lowering: a routine's body, a one-step call or a main block made into the records of
// lowered_records.h, which lowered_run.cpp runs; and when the lowering choice says to make them.
#include "engine/runtime/lowered_body.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "engine/runtime/designator.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/lowered_records.h"
#include "engine/runtime/statements.h"

namespace kv::engine {

using namespace lowered;

namespace {

template <class T>
bool isExactly(const TfsStatement& statement) {
  return typeid(statement) == typeid(T);
}

template <class T>
bool isExactly(const TfsCustomVariable& item) {
  return typeid(item) == typeid(T);
}

}  // namespace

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

bool TfsLoweredBody::LowerNow(std::uint8_t& runs, const TfsStatement* block) {
  if (loweringChoice == Lowering::Never) return false;
  // A block that holds a loop pays its lowering at its first run already.
  const bool first =
      loweringChoice == Lowering::FirstRun || (runs == 0 && block && HasLoop(*block));
  const std::uint8_t at = first ? 1 : 2;
  if (runs < at) ++runs;
  return runs == at;
}

TfsLoweredBody::TfsLoweredBody(TfsStatement& block) : body_(lowerList(block)) {}

bool TfsLoweredBody::HasLoop(const TfsStatement& block) {
  for (int i = 0; i < block.Count(); ++i) {
    const TfsStatement& s = *block.Item(i);
    if (isExactly<TfsForStmt>(s) || isExactly<TfsWhileStmt>(s) || isExactly<TfsRepeatStmt>(s) ||
        isExactly<TfsVbForStmt>(s) || isExactly<TfsCppForStmt>(s) || HasLoop(s))
      return true;
    if (isExactly<TfsIfStmt>(s) && static_cast<const TfsIfStmt&>(s).ElseBlock &&
        HasLoop(*static_cast<const TfsIfStmt&>(s).ElseBlock))
      return true;
    if (isExactly<TfsCaseStmt>(s) && static_cast<const TfsCaseStmt&>(s).ElseBlock &&
        HasLoop(*static_cast<const TfsCaseStmt&>(s).ElseBlock))
      return true;
    if (isExactly<TfsTryStmt>(s) && static_cast<const TfsTryStmt&>(s).HandlerBlock &&
        HasLoop(*static_cast<const TfsTryStmt&>(s).HandlerBlock))
      return true;
  }
  return false;
}

TfsLoweredBody::TfsLoweredBody() = default;

std::unique_ptr<TfsLoweredBody> TfsLoweredBody::LowerCall(TfsDesignator& path) {
  std::unique_ptr<TfsLoweredBody> lowered(new TfsLoweredBody());
  const Expr* e = lowered->lowerDesignator(path);
  if (e->call == nullptr || e->call->routine == nullptr) return nullptr;
  lowered->call_ = e;
  return lowered;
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
  e->tryNum = numOfValue;
  e->tryBool = boolOfValue;
  e->item = item;
  // A literal's value never changes once built.
  if (typeid(*item) == typeid(TfsOperandNode) && item->Value.type() == varInteger) {
    e->intConstant = true;
    e->imm = item->Value.rawInt();
  }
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
      if (isIntCompare(test) || (test.kind == ExprKind::kCompare && test.tryBool &&
                                 isIntegral(*test.left) && isIntegral(*test.right)))
        s->run = ifIntRun(test);
      else if (test.kind == ExprKind::kCompare && test.left->kind == ExprKind::kValue &&
               test.right->kind == ExprKind::kValue)
        s->run = ifOnValuesRun(static_cast<CmpOp>(test.op));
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
      const Expr* element = stmt.PlainTarget || !isExactly<TfsArrayDesignator>(*stmt.TargetItem)
                                ? nullptr
                                : lowerElement(static_cast<TfsArrayDesignator&>(*stmt.TargetItem));
      if (element) {
        s->expr2 = element;
        s->run = element->eval == evalElement ? runElementAssignment : runElementsAssignment;
      } else if (!stmt.PlainTarget && isExactly<TfsDesignator>(*stmt.TargetItem) &&
                 static_cast<TfsDesignator&>(*stmt.TargetItem).MayBeVariantPart()) {
        s->expr2 = lowerVariantPart(static_cast<TfsDesignator&>(*stmt.TargetItem));
        s->run = runVariantPartAssignment;
      } else if (!stmt.PlainTarget && (s->expr->kind == ExprKind::kValue ||
                                       (s->expr->eval == evalItem && s->expr->tryNum == nullptr)))
        s->run = runStatement;  // a tree part both sides: the statement's own run is as short
      else if (!stmt.PlainTarget)
        s->run = runAssignment;
      else if (s->expr->kind != ExprKind::kValue && s->expr->tryInt)
        s->run = runPlainIntAssignment;
      else if (s->expr->kind != ExprKind::kValue && s->expr->tryNum)
        s->run = runPlainNumericAssignment;
      else if (s->expr->kind == ExprKind::kInteger)
        s->run = runPlainIntegerAssignment;
      else
        s->run = runPlainAssignment;
    }
  } else if (const int op = compoundOperator(statement); op >= 0) {
    auto& stmt = static_cast<TfsAssignmentStmt&>(statement);
    if (stmt.TargetItem && stmt.SourceItem && stmt.PlainTarget) lowerCompound(*s, stmt, op);
  } else if (isExactly<TfsForStmt>(statement)) {
    auto& stmt = static_cast<TfsForStmt&>(statement);
    if (stmt.StartValue && stmt.StartValue->Root && stmt.StopValue && stmt.StopValue->Root &&
        stmt.LoopVar) {
      s->expr = lowerNode(stmt.StartValue->Root.get());
      s->expr2 = lowerNode(stmt.StopValue->Root.get());
      s->thenList = lowerList(stmt);
      s->run = s->thenList->items.size() == 1 ? runForOfOne : runFor;
      // A body left to the tree whole: the loop's own run is as short.
      if (std::ranges::all_of(s->thenList->items,
                              [](const Stmt* item) { return item->run == runStatement; }))
        s->run = runStatement;
    }
  } else if (isExactly<TfsVbForStmt>(statement)) {
    auto& stmt = static_cast<TfsVbForStmt&>(statement);
    if (stmt.StartValue && stmt.StartValue->Root && stmt.StopValue && stmt.StopValue->Root &&
        (!stmt.StepValue || stmt.StepValue->Root) && stmt.LoopVar) {
      s->expr = lowerNode(stmt.StartValue->Root.get());
      s->expr2 = lowerNode(stmt.StopValue->Root.get());
      if (stmt.StepValue) s->expr3 = lowerNode(stmt.StepValue->Root.get());
      s->thenList = lowerList(stmt);
      s->run = runVbFor;
    }
  } else if (isExactly<TfsCppForStmt>(statement)) {
    auto& stmt = static_cast<TfsCppForStmt&>(statement);
    if (stmt.InitBlock && isExactly<TfsStatement>(*stmt.InitBlock) && stmt.StepBlock &&
        isExactly<TfsStatement>(*stmt.StepBlock) && (!stmt.Test || stmt.Test->Root)) {
      if (stmt.Test) s->expr = lowerNode(stmt.Test->Root.get());
      s->init = lowerList(*stmt.InitBlock);
      s->thenList = lowerList(stmt);
      s->step = lowerList(*stmt.StepBlock);
      s->run = runCppFor;
      if (s->step->items.size() == 1 && s->step->program == stmt.Program)
        findCounter(*s, s->step->items.front());
      s->run = loopRun(*s);
    }
  } else if (isExactly<TfsCallStmt>(statement)) {
    auto& stmt = static_cast<TfsCallStmt&>(statement);
    TfsDesignator* target = stmt.Target.get();
    if (stmt.StepSuffix != StepSuffixKind::None && target && !target->PendingSource &&
        target->HasKind(TfsCustomVariable::kVariableDesignatorKind) && target->RefItem &&
        ReadsValueAsIs(*target->RefItem) && StoresValueAsIs(*target->RefItem)) {
      // x++, x-- of a plain variable.
      s->target = target->RefItem;
      s->run = stmt.StepSuffix == StepSuffixKind::Increment ? runIncrement : runDecrement;
    } else if (stmt.StepSuffix == StepSuffixKind::None && target && target->DirectRoutineStep()) {
      // The call of a script routine: its arguments and the call as a call record's.
      const Expr* e = lowerDesignator(*target);
      if (e->call && e->call->routine) {
        s->expr = e;
        s->run = callStatementRun(*e->call);
      }
    }
  } else if (isExactly<TfsWhileStmt>(statement) || isExactly<TfsRepeatStmt>(statement)) {
    const std::unique_ptr<TfsExpression>& test = isExactly<TfsWhileStmt>(statement)
                                                     ? static_cast<TfsWhileStmt&>(statement).Test
                                                     : static_cast<TfsRepeatStmt&>(statement).Test;
    if (test && test->Root) {
      s->expr = lowerNode(test->Root.get());
      s->thenList = lowerList(statement);
      s->run = isExactly<TfsWhileStmt>(statement) ? runWhile : runRepeat;
      // A body that ends with its step: the statements before it apart, for the counting form.
      const std::vector<const Stmt*>& items = s->thenList->items;
      if (!items.empty() && findCounter(*s, items.back())) {
        lists_.push_back(std::make_unique<List>());
        List* pre = lists_.back().get();
        pre->program = s->thenList->program;
        pre->items.assign(items.begin(), items.end() - 1);
        s->pre = pre;
      }
      s->run = loopRun(*s);
    }
  } else if (isExactly<TfsCaseStmt>(statement)) {
    lowerCase(*s, static_cast<TfsCaseStmt&>(statement));
  } else if (isExactly<TfsStatement>(statement)) {
    // A nested plain block: its list by the block rule.
    s->thenList = lowerList(statement);
    s->run = runBlock;
  }
  return s;
}

// The loop's step (stepOf) when it runs in the loop's scope: counter and by; false for another
// statement.
bool TfsLoweredBody::findCounter(Stmt& loop, const Stmt* step) {
  BinOp op;
  std::int32_t by;
  if (!stepOf(*step, op, by) || step->statement->Program != loop.statement->Program ||
      loop.thenList->program != loop.statement->Program)
    return false;
  loop.counter = step;
  loop.by = by;
  return true;
}

// The operator of a compound assignment (BinOp), -1 for another statement.
int TfsLoweredBody::compoundOperator(const TfsStatement& statement) {
  if (isExactly<TfsAssignPlusStmt>(statement)) return static_cast<int>(BinOp::Add);
  if (isExactly<TfsAssignMinusStmt>(statement)) return static_cast<int>(BinOp::Sub);
  if (isExactly<TfsAssignMulStmt>(statement)) return static_cast<int>(BinOp::Mul);
  if (isExactly<TfsAssignDivStmt>(statement)) return static_cast<int>(BinOp::Div);
  return -1;
}

void TfsLoweredBody::lowerCompound(Stmt& s, TfsAssignmentStmt& stmt, int op) {
  s.target = stmt.TargetItem;
  if (stmt.PlainSource)
    s.expr = valueRecord(stmt.SourceItem);
  else if (stmt.SourceItem == stmt.Source.get() && stmt.Source->Root)
    s.expr = lowerNode(stmt.Source->Root.get());
  else
    s.expr = lowerItem(stmt.SourceItem);
  // target op source as one record, for its plain-number form.
  Expr* whole = newExpr();
  whole->left = valueRecord(stmt.TargetItem);
  whole->right = s.expr;
  const bool pure = isPure(*s.expr);
  const bool wrap = stmt.IntegerOperands && op != static_cast<int>(BinOp::Div);
  const auto binOp = static_cast<BinOp>(op);
  s.run = compoundRun(binOp, wrap);
  if (pure) whole->tryNum = arithmeticNum(binOp, wrap);
  // Both declared Integer: the shortcut's in-place record, with the source read as its leaf.
  if (wrap && isIntegral(*s.expr)) {
    whole->tryInt = intOperatorFor(binOp, true, *whole);
    whole->tryNum = numOfInt;
    s.run = compoundIntRun(binOp, *s.expr);
  } else if (!wrap && binOp != BinOp::Div && s.expr->kind != ExprKind::kValue && s.expr->tryInt) {
    s.run = compoundOfIntegersRun(binOp, *s.expr);
  }
  s.expr2 = whole;
  // A plain source (`s := s + i`): the statement's own in-place form.
  if (stmt.PlainSource && op != static_cast<int>(BinOp::Div)) {
    s.run = compoundInPlaceRun(binOp, stmt.IntegerOperands);
    return;
  }
  // Another source read as it stands, or a tree part as the source: the statement's own run
  // is as short.
  if ((s.expr->kind == ExprKind::kValue && op != static_cast<int>(BinOp::Div)) ||
      (s.expr->eval == evalItem && s.expr->tryNum == nullptr))
    s.run = runStatement;
}

void TfsLoweredBody::lowerCase(Stmt& s, TfsCaseStmt& stmt) {
  if (!stmt.Test || !stmt.Test->Root || !stmt.ElseBlock ||
      !isExactly<TfsStatement>(*stmt.ElseBlock))
    return;
  for (int i = 0; i < stmt.Count(); ++i)
    if (!isExactly<TfsCaseSelector>(*stmt.Item(i)) ||
        !static_cast<TfsCaseSelector*>(stmt.Item(i))->Values)
      return;
  cases_.push_back(std::make_unique<Case>());
  Case& c = *cases_.back();
  // An entry that is an Integer constant, read once.
  const auto constant = [](TfsCustomVariable* entry) -> std::optional<std::int32_t> {
    if (entry == nullptr || !isExactly<TfsExpression>(*entry)) return std::nullopt;
    TfsExpressionNode* root = static_cast<TfsExpression*>(entry)->Root.get();
    if (root == nullptr || typeid(*root) != typeid(TfsOperandNode) ||
        root->Value.type() != varInteger)
      return std::nullopt;
    return root->Value.rawInt();
  };
  for (int i = 0; i < stmt.Count(); ++i) {
    auto* selector = static_cast<TfsCaseSelector*>(stmt.Item(i));
    Case::Selector& lowered = c.selectors.emplace_back();
    lowered.selector = selector;
    lowered.list = lowerList(*selector);
    const TfsSetExpression& values = *selector->Values;
    const int n = values.ItemCount();
    for (int j = 0; j < n && c.integerRanges;) {
      const std::optional<std::int32_t> lo = constant(values.SetItem(j));
      if (!lo) {
        c.integerRanges = false;
        break;
      }
      if (j + 1 < n && values.SetItem(j + 1) == nullptr) {
        const std::optional<std::int32_t> hi =
            j + 2 < n ? constant(values.SetItem(j + 2)) : std::nullopt;
        if (!hi) c.integerRanges = false;
        if (hi) lowered.ranges.push_back({*lo, *hi});
        j += 3;
        continue;
      }
      lowered.ranges.push_back({*lo, *lo});
      ++j;
    }
  }
  // The dense table, filled from the last selector to the first: the first that holds a value
  // keeps it, as the walk finds it.
  std::optional<std::int64_t> low, high;
  for (const Case::Selector& selector : c.selectors)
    for (const Case::Range& r : selector.ranges)
      if (r.lo <= r.hi) {
        low = std::min<std::int64_t>(low.value_or(r.lo), r.lo);
        high = std::max<std::int64_t>(high.value_or(r.hi), r.hi);
      }
  if (c.integerRanges && low && *high - *low < Case::kMaxDense &&
      c.selectors.size() <= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
    c.low = static_cast<std::int32_t>(*low);
    c.dense.assign(static_cast<std::size_t>(*high - *low + 1), -1);
    for (std::size_t i = c.selectors.size(); i-- > 0;)
      for (const Case::Range& r : c.selectors[i].ranges)
        for (std::int64_t v = r.lo; v <= r.hi; ++v)
          c.dense[static_cast<std::size_t>(v - *low)] = static_cast<std::int16_t>(i);
  }
  s.expr = lowerNode(stmt.Test->Root.get());
  s.elseList = lowerList(*stmt.ElseBlock);
  s.cases = &c;
  s.run = runCase;
}

// The record computes its value without side effects (see Expr::tryNum).
bool TfsLoweredBody::isPure(const Expr& e) {
  return e.kind == ExprKind::kValue || e.tryNum != nullptr;
}

// The record's plain number is an Integer whenever it has one (tryInt).
bool TfsLoweredBody::isIntegral(const Expr& e) {
  return e.kind == ExprKind::kValue || e.tryInt != nullptr;
}

const Expr* TfsLoweredBody::lowerItem(TfsCustomVariable* item) {
  if (isExactly<TfsDesignator>(*item)) {
    auto& designator = static_cast<TfsDesignator&>(*item);
    if (designator.MayBeVariantPart()) return lowerVariantPart(designator);
    return lowerDesignator(designator);
  }
  if (isExactly<TfsArrayDesignator>(*item))
    if (const Expr* e = lowerElement(static_cast<TfsArrayDesignator&>(*item))) return e;
  return treeRecord(item);
}

namespace {

// The elements of an array of Integers, or of Variants (the arrays of JScript and of untyped
// BasicScript), are read as plain Integers where they hold them: the Integer form, which
// gives up on any other value, as for a Variant variable.
bool integralElements(const TfsArrayDesignator& designator) {
  return designator.TypeCode == tcInteger || designator.TypeCode == tcVariant;
}

}  // namespace

// An element path of an array variable, as its record; nullptr when the path does not fit it
// (more indexes than the array helper takes, a missing index).
const Expr* TfsLoweredBody::lowerElement(TfsArrayDesignator& designator) {
  TfsDesignatorItem* step = designator.IndexStep;
  if (designator.PendingSource || designator.Kind != dkArrayElement || step == nullptr ||
      designator.RefItem == nullptr || designator.Accessor == nullptr)
    return nullptr;
  const int n = step->Count();
  if (n < 1 || static_cast<std::size_t>(n) > kMaxIndexes || n > designator.Accessor->Count())
    return nullptr;
  for (int k = 0; k < n; ++k)
    if (step->Arg(k) == nullptr) return nullptr;
  elements_.push_back(std::make_unique<Element>());
  Element* el = elements_.back().get();
  el->designator = &designator;
  el->array = designator.RefItem;
  for (int k = 0; k < n; ++k) {
    TfsExpression* arg = step->Arg(k);
    el->indexes.push_back(arg->Root ? lowerNode(arg->Root.get()) : lowerItem(arg));
  }
  Expr* e = newExpr();
  e->element = el;
  e->item = el->array;
  e->evalInt = intOfValue;
  if (n > 1) {
    e->eval = evalElements;
    // A read without side effects when no index has any: the plain-number forms.
    if (std::ranges::all_of(el->indexes, [](const Expr* index) { return isIntegral(*index); })) {
      e->tryNum = numOfElements;
      if (integralElements(designator)) e->tryInt = intOfElements;
    }
    return e;
  }
  e->eval = evalElement;
  e->left = el->indexes.front();
  // A read without side effects when the index has none: the plain-number forms.
  if (isIntegral(*e->left)) {
    e->tryNum = numOfElement;
    if (integralElements(designator)) e->tryInt = intOfElement;
  }
  return e;
}

// An element of the array or a character of the text a Variant variable holds: its index
// records come at the first run that finds the path built (LowerVariantIndexes).
const Expr* TfsLoweredBody::lowerVariantPart(TfsDesignator& designator) {
  variantParts_.push_back(std::make_unique<VariantPart>());
  VariantPart* v = variantParts_.back().get();
  v->path = &designator;
  v->body = this;
  Expr* e = newExpr();
  e->variant = v;
  e->item = &designator;
  e->eval = evalVariantPart;
  e->evalInt = intOfValue;
  // Until the index records are made, and for a character, these give up with nothing run.
  e->tryNum = numOfVariantPart;
  e->tryInt = intOfVariantPart;
  return e;
}

void TfsLoweredBody::LowerVariantIndexes(const VariantPart& v) {
  v.made = true;
  TfsDesignatorItem* step = v.path->VariantPartStep();
  if (step == nullptr) return;
  const int n = step->Count();
  if (n < 1 || static_cast<std::size_t>(n) > kMaxIndexes) return;
  for (int k = 0; k < n; ++k)
    if (step->Arg(k) == nullptr) return;
  v.character = v.path->VariantCharacter();
  v.leading = static_cast<std::uint8_t>(n);
  bool pure = true;
  for (int k = 0; k < n; ++k) {
    TfsExpression* arg = step->Arg(k);
    const Expr* index = arg->Root ? lowerNode(arg->Root.get()) : lowerItem(arg);
    v.indexes.push_back(index);
    // A literal (an optional index's default among them) is read once, here.
    if (index->kind == ExprKind::kValue && isExactly<TfsOperandNode>(*index->item)) {
      if (index->intConstant)
        v.constants[static_cast<std::size_t>(k)] = index->imm;
      else
        v.leading = std::min(v.leading, static_cast<std::uint8_t>(k));
      continue;
    }
    v.reads.emplace_back(index, static_cast<std::uint8_t>(k));
    pure = pure && isIntegral(*index);
  }
  v.variable = v.path->Step(0)->StepItem;
  if (v.character) {
    // A character has no plain number; it is read in place by an index without side effects.
    if (pure && v.reads.size() == 1 && v.reads.front().second == 0)
      v.characterIndex = v.reads.front().first;
    return;
  }
  v.pure = pure;
  if (pure && v.leading == 1 && v.reads.size() == 1 && v.reads.front().second == 0 &&
      v.reads.front().first->kind == ExprKind::kValue)
    v.single = &v.reads.front().first->item->Value;
}

const Expr* TfsLoweredBody::lowerDesignator(TfsDesignator& designator) {
  TfsDesignatorItem* step = designator.DirectRoutineStep();
  auto* routine = step ? static_cast<TfsProcVariable*>(step->StepItem) : nullptr;
  bool direct = routine != nullptr;
  if (direct) {
    for (int j = 0; j < step->Count(); ++j)
      if (step->Arg(j) == nullptr) direct = false;
    if (static_cast<std::size_t>(step->Count()) > kMaxFrame) direct = false;
  }
  if (!direct) {
    TfsDesignatorItem* helperStep = designator.DirectHelperStep();
    if (!helperStep || !isExactly<TfsMethodHelper>(*helperStep->StepItem))
      return treeRecord(&designator);
    auto* helper = static_cast<TfsMethodHelper*>(helperStep->StepItem);
    Expr* e = const_cast<Expr*>(treeRecord(&designator));
    // A library routine that takes its arguments by position: the arguments lowered, the
    // values handed over where they stand.
    bool byPosition = helper->TakesValuesByPosition() && helperStep->Count() == helper->Count() &&
                      static_cast<std::size_t>(helperStep->Count()) <= kMaxFrame;
    for (int j = 0; j < helperStep->Count() && byPosition; ++j)
      byPosition = helperStep->Arg(j) != nullptr;
    if (byPosition) {
      calls_.push_back(std::make_unique<Call>());
      Call* c = calls_.back().get();
      c->designator = &designator;
      c->step = helperStep;
      for (int j = 0; j < helperStep->Count(); ++j) {
        TfsExpression* arg = helperStep->Arg(j);
        c->args.push_back(arg->Root ? lowerNode(arg->Root.get()) : lowerItem(arg));
      }
      e->call = c;
      e->eval = evalLibraryCall;
      // A routine of texts with a text form: its Integer straight from texts read in place;
      // any other value takes the call.
      bool inPlace = helper->Texts && c->args.size() <= kMaxTexts;
      for (const Expr* arg : c->args) inPlace = inPlace && readsTextInPlace(*arg);
      if (inPlace) {
        e->texts = helper->Texts;
        e->eval = evalTextsCall;
        e->evalInt = intOfTextsCall;
        e->tryNum = numOfTexts;
        e->tryInt = intOfTexts;
      }
    }
    // A routine of one argument with a numeric form: the call stays its value; the form
    // gives it for a plain number.
    if (helperStep->Count() == 1 && helperStep->OnlyArg() && helper->Numeric &&
        helperStep->OnlyArg()->Root) {
      e->left = byPosition ? e->call->args.front() : lowerNode(helperStep->OnlyArg()->Root.get());
      e->numeric = helper->Numeric;
      if (isPure(*e->left)) e->tryNum = numCall;
    }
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
  for (int j = 0; j < written; ++j) {
    c->params.push_back(routine->Param(j));
    if (routine->Param(j)->IsVarParam) addWriteBack(*c, j, *step->Arg(j));
  }
  Expr* e = newExpr();
  e->call = c;
  chooseCall(*e);
  return e;
}

// The write-back of by-reference parameter j into its argument: none for a read-only argument,
// which ignores it; in place for an argument that is one variable of the plain kinds, whose
// write is a store of the value as it is.
void TfsLoweredBody::addWriteBack(Call& c, int j, TfsExpression& arg) {
  if (arg.IsReadOnly) return;
  TfsCustomVariable* plain = nullptr;
  if (arg.Root && typeid(*arg.Root) == typeid(TfsDesignatorNode)) {
    const TfsDesignator& d = *static_cast<TfsDesignatorNode&>(*arg.Root).Designator;
    if (d.HasKind(TfsCustomVariable::kVariableDesignatorKind) && !d.PendingSource && d.RefItem &&
        StoresValueAsIs(*d.RefItem))
      plain = d.RefItem;
  }
  c.writeBacks.push_back({static_cast<std::size_t>(j), &arg, plain});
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
  const auto integerNode = [&](IntegerForm form) -> Expr* {
    Expr* e = binaryNode(form.eval);
    e->kind = ExprKind::kInteger;
    e->evalInt = form.evalInt;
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
  if (type == typeid(TUnMinusNode) && node->Left && !node->Right) {
    const Expr* operand = lowerNode(node->Left.get());
    Expr* e = newExpr();
    e->eval = evalNegate;
    e->evalInt = intOfValue;
    e->left = operand;
    if (isPure(*operand)) e->tryNum = numNegate;
    return e;
  }
  if (twoOperands) {
    const bool integer =
        node->NodeKind == nkOperator && static_cast<TfsOperatorNode*>(node)->IntegerOperands;
    const bool boolean =
        node->NodeKind == nkOperator && static_cast<TfsOperatorNode*>(node)->BooleanOperands;
    // The plain-number form of a record whose operands have none of side effects.
    const auto withNumeric = [&](Expr* e, Expr::TryNum tryNum) -> Expr* {
      if (isPure(*e->left) && isPure(*e->right)) e->tryNum = tryNum;
      return e;
    };
    // Operands declared Integer whose plain numbers are Integers: the Integer form.
    const auto withInteger = [&](Expr* e, BinOp op, bool wrap) -> Expr* {
      if (integer && isIntegral(*e->left) && isIntegral(*e->right)) {
        e->tryInt = intOperatorFor(op, wrap, *e);
        e->tryNum = numOfInt;
      }
      return e;
    };
    const auto arithmetic = [&](BinOp op) -> Expr* {
      if (!integer) {
        // Undeclared operands: the Integer form holds while both are plain Integers and the
        // result fits; the plain-number form does the rest.
        Expr* e = withNumeric(binaryNode(arithmeticEval(op)), arithmeticNum(op, false));
        if (isIntegral(*e->left) && isIntegral(*e->right))
          e->tryInt = intOperatorFor(op, false, *e);
        return e;
      }
      Expr* e = integerNode(integerForm(op, false));
      if (e->left->kind == ExprKind::kValue && e->right->kind == ExprKind::kValue) {
        const IntegerForm onValues = integerForm(op, true);
        e->eval = onValues.eval;
        e->evalInt = onValues.evalInt;
      }
      return withInteger(withNumeric(e, arithmeticNum(op, true)), op, true);
    };
    // div, mod (without the shortcut), and, or, xor (without Boolean operands), shl, shr: the
    // value rules, with the plain-Integer form. Their plain number is one only when both
    // operands are plain Integers, so the Integer form serves undeclared operands too.
    const auto byRules = [&](BinOp op) -> Expr* {
      Expr* e = withNumeric(binaryNode(binaryEval(op)), integerNum(op));
      if (isIntegral(*e->left) && isIntegral(*e->right)) {
        e->tryInt = intOperatorFor(op, false, *e);
        e->tryNum = numOfInt;
      }
      return e;
    };
    if (type == typeid(TPlusNode)) return arithmetic(BinOp::Add);
    if (type == typeid(TMinusNode)) return arithmetic(BinOp::Sub);
    if (type == typeid(TMulNode)) return arithmetic(BinOp::Mul);
    if (type == typeid(TDivFloatNode))
      return withNumeric(binaryNode(binaryEval(BinOp::Div)), arithmeticNum(BinOp::Div, false));
    if (integer && (type == typeid(TDivIntNode) || type == typeid(TModNode))) {
      const BinOp op = type == typeid(TDivIntNode) ? BinOp::IntDiv : BinOp::Mod;
      return withInteger(withNumeric(integerNode(integerForm(op, false)), integerNum(op)), op,
                         false);
    }
    if (type == typeid(TDivIntNode)) return byRules(BinOp::IntDiv);
    if (type == typeid(TModNode)) return byRules(BinOp::Mod);
    if (type == typeid(TXorNode)) return byRules(BinOp::Xor);
    if (type == typeid(TShlNode)) return byRules(BinOp::Shl);
    if (type == typeid(TShrNode)) return byRules(BinOp::Shr);
    if (!boolean && type == typeid(TAndNode)) return byRules(BinOp::And);
    if (!boolean && type == typeid(TOrNode)) return byRules(BinOp::Or);
    if (boolean && (type == typeid(TAndNode) || type == typeid(TOrNode))) {
      const bool isAnd = type == typeid(TAndNode);
      Expr* e = binaryNode(shortCutEval(isAnd));
      if (e->left->tryBool && e->right->tryBool && isPure(*e->left) && isPure(*e->right))
        e->tryBool = logicalBool(isAnd);
      return e;
    }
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
      if (integer && isIntegral(*e->left) && isIntegral(*e->right))
        e->tryBool = intCompareFor(c.op, *e);
      else if (isIntegral(*e->left) && isIntegral(*e->right))
        e->tryBool = integralCompareFor(c.op, *e);
      else if (isPure(*e->left) && isPure(*e->right))
        e->tryBool = compareBool(c.op);
      return e;
    }
  }
  return treeRecord(node);
}

}  // namespace kv::engine
