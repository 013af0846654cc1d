#include "engine/runtime/statements.h"

#include <exception>
#include <typeinfo>

#include "engine/runtime/designator.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"

namespace kv::engine {

namespace {

bool leavesLoop(const TfsScript& s) {
  return s.BreakFlag || s.ExitFlag;
}

}  // namespace

// ---- block ----

TfsStatement::TfsStatement(TfsScript* program, std::string unitName, std::string sourcePos)
    : Program(program), SourcePos(std::move(sourcePos)), UnitName(std::move(unitName)) {}

TfsStatement::~TfsStatement() {
  Clear();
}

TfsStatement* TfsStatement::Add(std::unique_ptr<TfsStatement> statement) {
  items_.push_back(std::move(statement));
  return items_.back().get();
}

void TfsStatement::Clear() {
  // First to last, as the list frees its elements.
  for (auto& item : items_) item.reset();
  items_.clear();
}

void TfsStatement::Execute() {
  ExecuteList();
}

std::unique_ptr<TfsStatement> TfsStatement::NewBlock() const {
  return std::make_unique<TfsStatement>(Program, UnitName, SourcePos);
}

// ---- assignments ----

TfsAssignmentStmt::~TfsAssignmentStmt() = default;

void TfsAssignmentStmt::BindShortcuts() {
  TargetItem = Target.get();
  if (Target->HasKind(TfsCustomVariable::kVariableDesignatorKind)) TargetItem = Target->RefItem;
  SourceItem = SingleOperand(*Source);
  if (SourceItem == nullptr) SourceItem = Source.get();
  PlainTarget = TargetItem != Target.get() && StoresValueAsIs(*TargetItem);
  PlainSource = SourceItem != Source.get() &&
                (ReadsValueAsIs(*SourceItem) || typeid(*SourceItem) == typeid(TfsOperandNode));
}

void TfsAssignmentStmt::Execute() {
  ReportLine();
  if (Program->ExitFlag) return;
  if (PlainTarget)
    TargetItem->Value = PlainSource ? SourceItem->Value : SourceItem->GetValue();
  else
    TargetItem->SetValue(SourceItem->GetValue());
}

template <class Op>
void TfsAssignmentStmt::executeCompound(Op op) {
  ReportLine();
  if (Program->ExitFlag) return;
  if (PlainTarget) {
    const Variant v = TargetItem->Value;
    TargetItem->Value = op(v, SourceItem->GetValue());
    return;
  }
  const Variant v = TargetItem->GetValue();
  TargetItem->SetValue(op(v, SourceItem->GetValue()));
}

template <BinOp Op>
void TfsAssignmentStmt::executeArithmetic() {
  ReportLine();
  if (Program->ExitFlag) return;
  // A plain source is read without side effects, so the target may be combined in place:
  // reading the target before the source can make no difference.
  if (PlainTarget && PlainSource &&
      (IntegerOperands ? TargetItem->Value.wrappedAssign<Op>(SourceItem->Value)
                       : TargetItem->Value.quickAssign<Op>(SourceItem->Value)))
    return;
  const auto op = [this](const Variant& a, const Variant& b) {
    if (IntegerOperands) return Variant(WrappedIntegerOp<Op>(a.toInt(), b.toInt()));
    if constexpr (Op == BinOp::Add)
      return a + b;
    else if constexpr (Op == BinOp::Sub)
      return a - b;
    else
      return a * b;
  };
  if (PlainTarget) {
    const Variant v = TargetItem->Value;
    TargetItem->Value = op(v, SourceItem->GetValue());
    return;
  }
  const Variant v = TargetItem->GetValue();
  TargetItem->SetValue(op(v, SourceItem->GetValue()));
}

void TfsAssignPlusStmt::Execute() {
  executeArithmetic<BinOp::Add>();
}

void TfsAssignMinusStmt::Execute() {
  executeArithmetic<BinOp::Sub>();
}

void TfsAssignMulStmt::Execute() {
  executeArithmetic<BinOp::Mul>();
}

void TfsAssignDivStmt::Execute() {
  executeCompound([](const Variant& a, const Variant& b) { return a / b; });
}

// ---- call ----

TfsCallStmt::~TfsCallStmt() = default;

void TfsCallStmt::Execute() {
  ReportLine();
  if (Program->ExitFlag) return;
  if (StepSuffix.empty()) {
    Target->NeedResult = false;
    Target->GetValue();
  } else if (StepSuffix == "+") {
    Variant v = Target->GetValue();
    Target->SetValue(v + Variant(std::int32_t{1}));
  } else if (StepSuffix == "-") {
    Variant v = Target->GetValue();
    Target->SetValue(v - Variant(std::int32_t{1}));
  }
}

// ---- if, case ----

TfsIfStmt::TfsIfStmt(TfsScript* program, std::string unitName, std::string sourcePos)
    : TfsStatement(program, std::move(unitName), std::move(sourcePos)), ElseBlock(NewBlock()) {}

TfsIfStmt::~TfsIfStmt() = default;

void TfsIfStmt::Execute() {
  ReportLine();
  if (Program->ExitFlag) return;
  if (Test->GetValue().toBool())
    ExecuteList();
  else
    ElseBlock->ExecuteList();
}

TfsCaseSelector::~TfsCaseSelector() = default;

TfsCaseStmt::TfsCaseStmt(TfsScript* program, std::string unitName, std::string sourcePos)
    : TfsStatement(program, std::move(unitName), std::move(sourcePos)), ElseBlock(NewBlock()) {}

TfsCaseStmt::~TfsCaseStmt() = default;

void TfsCaseStmt::Execute() {
  const Variant c = Test->GetValue();
  ReportLine();
  if (Program->ExitFlag) return;
  for (int i = 0; i < Count(); ++i) {
    auto* selector = static_cast<TfsCaseSelector*>(Item(i));
    if (selector->Values->SetContains(c)) {
      selector->Execute();
      return;
    }
  }
  ElseBlock->Execute();
}

// ---- loops ----

TfsRepeatStmt::~TfsRepeatStmt() = default;

void TfsRepeatStmt::Execute() {
  ReportLine();
  TfsScript& program = *Program;
  if (program.ExitFlag) return;
  for (;;) {
    ExecuteList();
    if (leavesLoop(program)) break;
    program.ContinueFlag = false;
    const bool test = Test->GetValue().toBool();
    if (LoopWhileTrue ? !test : test) break;
  }
  program.BreakFlag = false;
}

TfsWhileStmt::~TfsWhileStmt() = default;

void TfsWhileStmt::Execute() {
  ReportLine();
  TfsScript& program = *Program;
  if (program.ExitFlag) return;
  for (;;) {
    if (!Test->GetValue().toBool()) break;
    ExecuteList();
    if (leavesLoop(program)) break;
    program.ContinueFlag = false;
  }
  program.BreakFlag = false;
}

TfsForStmt::~TfsForStmt() = default;

void TfsForStmt::Execute() {
  // The bounds are fixed before the first pass and counted in 64 bits, so a bound at the end
  // of the Integer range neither wraps nor loops for ever.
  const std::int64_t s = StartValue->GetValue().toInt();
  const std::int64_t e = StopValue->GetValue().toInt();
  ReportLine();
  TfsScript& program = *Program;
  if (program.ExitFlag) return;
  const std::int64_t delta = Downward ? -1 : 1;
  const std::int64_t passes = Downward ? s - e + 1 : e - s + 1;
  std::int64_t v = s;
  for (std::int64_t k = 0; k < passes; ++k, v += delta) {
    LoopVar->Value = Variant(static_cast<std::int32_t>(v));
    ExecuteList();
    if (leavesLoop(program)) break;
    program.ContinueFlag = false;
  }
  program.BreakFlag = false;
}

TfsVbForStmt::~TfsVbForStmt() = default;

void TfsVbForStmt::Execute() {
  const Variant s = StartValue->GetValue();
  const Variant e = StopValue->GetValue();
  const Variant step = StepValue ? StepValue->GetValue() : Variant(std::int32_t{1});
  const bool upward = compareOp(CmpOp::Ge, step, Variant(std::int32_t{0}));
  ReportLine();
  TfsScript& program = *Program;
  if (program.ExitFlag) return;
  Variant cur = s;
  for (;;) {
    if (!compareOp(upward ? CmpOp::Le : CmpOp::Ge, cur, e)) break;
    LoopVar->Value = cur;
    ExecuteList();
    if (leavesLoop(program)) break;
    program.ContinueFlag = false;
    cur = cur + step;
  }
  program.BreakFlag = false;
}

TfsCppForStmt::TfsCppForStmt(TfsScript* program, std::string unitName, std::string sourcePos)
    : TfsStatement(program, std::move(unitName), std::move(sourcePos)),
      InitBlock(NewBlock()),
      StepBlock(NewBlock()) {}

TfsCppForStmt::~TfsCppForStmt() = default;

void TfsCppForStmt::Execute() {
  ReportLine();
  TfsScript& program = *Program;
  if (program.ExitFlag) return;
  InitBlock->Execute();
  if (program.ExitFlag) return;
  for (;;) {
    if (Test && !Test->GetValue().toBool()) break;
    ExecuteList();
    if (leavesLoop(program)) break;
    program.ContinueFlag = false;
    StepBlock->Execute();
  }
  program.BreakFlag = false;
}

// ---- try ----

TfsTryStmt::TfsTryStmt(TfsScript* program, std::string unitName, std::string sourcePos)
    : TfsStatement(program, std::move(unitName), std::move(sourcePos)), HandlerBlock(NewBlock()) {}

TfsTryStmt::~TfsTryStmt() = default;

void TfsTryStmt::Execute() {
  ReportLine();
  TfsScript& program = *Program;
  if (program.ExitFlag) return;
  if (HandlesExceptions) {
    bool failed = false;
    try {
      ExecuteList();
    } catch (const TfsStopError&) {
      throw;  // a stop the host asked for is no error of the script
    } catch (...) {
      failed = true;
    }
    if (failed) HandlerBlock->Execute();
    return;
  }
  std::exception_ptr pending;
  try {
    ExecuteList();
  } catch (...) {
    pending = std::current_exception();
  }
  // The finally block runs whole under a pending break, continue or exit; the flags are
  // raised again after it.
  const bool breakFlag = program.BreakFlag;
  const bool continueFlag = program.ContinueFlag;
  const bool exitFlag = program.ExitFlag;
  program.BreakFlag = program.ContinueFlag = program.ExitFlag = false;
  HandlerBlock->Execute();
  program.BreakFlag = program.BreakFlag || breakFlag;
  program.ContinueFlag = program.ContinueFlag || continueFlag;
  program.ExitFlag = program.ExitFlag || exitFlag;
  if (pending) std::rethrow_exception(pending);
}

// ---- break, continue, exit, with ----

void TfsBreakStmt::Execute() {
  Program->BreakFlag = true;
}
void TfsContinueStmt::Execute() {
  Program->ContinueFlag = true;
}
void TfsExitStmt::Execute() {
  Program->ExitFlag = true;
}

TfsWithStmt::~TfsWithStmt() = default;

void TfsWithStmt::Execute() {
  ExecuteList();
  WithItem->SetValue(Target->GetValue());
}

}  // namespace kv::engine
