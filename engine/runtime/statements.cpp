#include "engine/runtime/statements.h"

#include <new>

#include <charconv>
#include <exception>
#include <typeinfo>

#include "engine/runtime/designator.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/run_rules.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/owned_array.h"

namespace kv::engine {

namespace {

// The names of the used files that statements come from, in the order first met; index 0 is
// the script's own text. Used files are few, and a name stays as long as any statement built
// from it may, so the list only grows.
std::vector<std::string>& unitNames() {
  static std::vector<std::string> names{std::string()};
  return names;
}

std::uint32_t unitIndex(std::string_view name) {
  if (name.empty()) return 0;
  std::vector<std::string>& names = unitNames();
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[i] == name) return static_cast<std::uint32_t>(i);
  names.emplace_back(name);
  return static_cast<std::uint32_t>(names.size() - 1);
}

// The pending break, continue and exit of a try's body while its finally block runs: cleared
// so that the block runs whole, raised again when it ends. An error out of the finally block
// replaces the pending jump, so that they stay down when it leaves by an exception.
class SavedRunFlags {
 public:
  explicit SavedRunFlags(TfsScript& program)
      : program_(program),
        breakFlag_(program.BreakFlag),
        continueFlag_(program.ContinueFlag),
        exitFlag_(program.ExitFlag),
        exceptions_(std::uncaught_exceptions()) {
    program.BreakFlag = program.ContinueFlag = program.ExitFlag = false;
  }
  ~SavedRunFlags() {
    if (std::uncaught_exceptions() > exceptions_) return;
    program_.BreakFlag = program_.BreakFlag || breakFlag_;
    program_.ContinueFlag = program_.ContinueFlag || continueFlag_;
    program_.ExitFlag = program_.ExitFlag || exitFlag_;
  }
  SavedRunFlags(const SavedRunFlags&) = delete;
  SavedRunFlags& operator=(const SavedRunFlags&) = delete;

 private:
  TfsScript& program_;
  const bool breakFlag_, continueFlag_, exitFlag_;
  const int exceptions_;
};

// "line:column" as numbers; a text of another shape gives no position.
StatementPlace placeOf(std::string_view unitName, std::string_view sourcePos) {
  StatementPlace place;
  if (unitName.empty() && sourcePos.empty()) return place;  // every script's main block
  place.unit = unitIndex(unitName);
  const char* const end = sourcePos.data() + sourcePos.size();
  std::int32_t line = 0, column = 0;
  auto [colon, e1] = std::from_chars(sourcePos.data(), end, line);
  if (e1 != std::errc() || colon == end || *colon != ':') return place;
  auto [rest, e2] = std::from_chars(colon + 1, end, column);
  if (e2 != std::errc() || rest != end) return place;
  place.line = line;
  place.column = column;
  return place;
}

}  // namespace

// ---- block ----

TfsStatement::TfsStatement(TfsScript* program, std::string_view unitName,
                           std::string_view sourcePos)
    : Program(program), Place(placeOf(unitName, sourcePos)) {}

TfsStatement::TfsStatement(TfsScript* program, std::string_view unitName, std::int32_t line,
                           std::int32_t column)
    : Program(program), Place{line, column, unitIndex(unitName)} {}

std::string TfsStatement::SourcePos() const {
  if (Place.line == 0 && Place.column == 0) return {};
  return std::to_string(Place.line) + ':' + std::to_string(Place.column);
}

std::string_view TfsStatement::UnitName() const {
  const std::vector<std::string>& names = unitNames();
  return Place.unit < names.size() ? std::string_view(names[Place.unit]) : std::string_view();
}

TfsStatement::~TfsStatement() {
  Clear();
}

TfsStatement* TfsStatement::Add(std::unique_ptr<TfsStatement> statement) {
  return AppendOwned(items_, count_, std::move(statement), [] { throw std::bad_alloc(); });
}

void TfsStatement::Clear() {
  ClearOwned(items_, count_);  // first to last, as the list frees its elements
}

void TfsStatement::Execute() {
  ExecuteList();
}

std::unique_ptr<TfsStatement> TfsStatement::NewBlock() const {
  return std::make_unique<TfsStatement>(Program, Place);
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
  if (!Enter()) return;
  if (PlainTarget)
    TargetItem->Value = PlainSource ? SourceItem->Value : SourceItem->GetValue();
  else
    TargetItem->SetValue(SourceItem->GetValue());
}

template <class Op>
void TfsAssignmentStmt::executeCompound(Op op) {
  if (!Enter()) return;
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
  // The in-place form first, when Enter would be quiet. A plain source is read without side
  // effects, so the target may be combined in place: reading the target before the source can
  // make no difference. Everything else, and a combination the fast path does not take, goes
  // out of line, where Enter runs as usual (again reporting nothing when the in-place form was
  // tried).
  if (PlainTarget && PlainSource && QuietEnter()) {
    Variant& target = TargetItem->Value;
    if (IntegerOperands ? target.wrappedAssign<Op>(SourceItem->Value)
                        : target.quickAssign<Op>(SourceItem->Value))
      return;
  }
  executeArithmeticSlow<Op>();
}

template <BinOp Op>
[[gnu::noinline]] void TfsAssignmentStmt::executeArithmeticSlow() {
  if (!Enter()) return;
  if (PlainTarget && PlainSource &&
      (IntegerOperands ? TargetItem->Value.wrappedAssign<Op>(SourceItem->Value)
                       : TargetItem->Value.quickAssign<Op>(SourceItem->Value)))
    return;
  // A plain source has no side effects: a text is joined to the target in place (the rules
  // give the same text), not copied whole at every step of a loop that builds it.
  if (PlainTarget && PlainSource && !IntegerOperands) {
    binaryOpAssign(Op, TargetItem->Value, SourceItem->Value);
    return;
  }
  // Only a text variable joins in place, and it is never a plain target.
  if constexpr (Op == BinOp::Add)
    if (!IntegerOperands && !PlainTarget && joinText()) return;
  const auto op = [this](const Variant& a, const Variant& b) {
    if (IntegerOperands) return Variant(WrappedIntegerOp<Op>(a.toInt(), b.toInt()));
    return arithmeticOp<Op>(a, b);
  };
  if (PlainTarget) {
    const Variant v = TargetItem->Value;
    TargetItem->Value = op(v, SourceItem->GetValue());
    return;
  }
  const Variant v = TargetItem->GetValue();
  TargetItem->SetValue(op(v, SourceItem->GetValue()));
}

// A text variable read, joined with a text and written back (`s := s + 'x'`) gives the text
// and the text joined, as the rules do, so it is joined in place; only a source read without
// side effects, as the target is read before it.
bool TfsAssignmentStmt::joinText() {
  if (typeid(*TargetItem) != typeid(TfsstringVariable)) return false;
  const bool textSource = typeid(*SourceItem) == typeid(TfsstringVariable);
  if (!textSource && !PlainSource) return false;
  std::string& text = static_cast<TfsstringVariable*>(TargetItem)->Str;
  if (textSource) {
    appendText(text, static_cast<TfsstringVariable*>(SourceItem)->Str);
    return true;
  }
  const Variant& more = SourceItem->Value;
  if (!more.isString()) return false;
  appendText(text, more.str());
  return true;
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

// The variable of a target that is one plain variable or parameter (one that reads and stores
// its value as it is), which i++ and i-- change in place; nullptr for any other target.
TfsCustomVariable* TfsCallStmt::plainTarget() const {
  if (!Target->HasKind(TfsCustomVariable::kVariableDesignatorKind)) return nullptr;
  TfsCustomVariable* item = Target->RefItem;
  const bool plain = item->HasKind(TfsCustomVariable::kVariableKind)
                         ? !item->HasKind(TfsCustomVariable::kStringVariableKind)
                         : item->HasKind(TfsCustomVariable::kParamKind);
  return plain && !item->IsReadOnly ? item : nullptr;
}

void TfsCallStmt::Execute() {
  if (!Enter()) return;
  switch (StepSuffix) {
    case StepSuffixKind::None:
      Target->NeedResult = false;
      Target->GetValue();
      break;
    case StepSuffixKind::Increment: {
      if (TfsCustomVariable* plain = plainTarget();
          plain && plain->Value.quickAssign<BinOp::Add>(Variant(std::int32_t{1})))
        break;
      Variant v = Target->GetValue();
      Target->SetValue(v + Variant(std::int32_t{1}));
      break;
    }
    case StepSuffixKind::Decrement: {
      if (TfsCustomVariable* plain = plainTarget();
          plain && plain->Value.quickAssign<BinOp::Sub>(Variant(std::int32_t{1})))
        break;
      Variant v = Target->GetValue();
      Target->SetValue(v - Variant(std::int32_t{1}));
      break;
    }
  }
}

// ---- if, case ----

TfsIfStmt::TfsIfStmt(TfsScript* program, std::string_view unitName, std::string_view sourcePos)
    : TfsStatement(program, unitName, sourcePos), ElseBlock(NewBlock()) {}

TfsIfStmt::~TfsIfStmt() = default;

void TfsIfStmt::Execute() {
  if (!Enter()) return;
  if (Test->GetValue().toBool())
    ExecuteList();
  else
    ElseBlock->ExecuteList();
}

TfsCaseSelector::~TfsCaseSelector() = default;

TfsCaseStmt::TfsCaseStmt(TfsScript* program, std::string_view unitName, std::string_view sourcePos)
    : TfsStatement(program, unitName, sourcePos), ElseBlock(NewBlock()) {}

TfsCaseStmt::~TfsCaseStmt() = default;

void TfsCaseStmt::Execute() {
  const Variant c = Test->GetValue();
  if (!Enter()) return;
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
  if (!Enter()) return;
  TfsScript& program = *Program;
  const LoopScope loop(program);
  for (;;) {
    if (!RunPass()) break;
    const bool test = Test->GetValue().toBool();
    if (LoopWhileTrue ? !test : test) break;
  }
}

TfsWhileStmt::~TfsWhileStmt() = default;

void TfsWhileStmt::Execute() {
  if (!Enter()) return;
  TfsScript& program = *Program;
  const LoopScope loop(program);
  for (;;) {
    if (!Test->GetValue().toBool()) break;
    if (!RunPass()) break;
  }
}

TfsForStmt::~TfsForStmt() = default;

void TfsForStmt::Execute() {
  // The bounds are fixed before the first pass.
  const std::int64_t s = StartValue->GetValue().toInt();
  const std::int64_t e = StopValue->GetValue().toInt();
  if (!Enter()) return;
  RunPasses(s, e, [this] { return RunPass(); });
}

TfsVbForStmt::~TfsVbForStmt() = default;

void TfsVbForStmt::Execute() {
  const Variant s = StartValue->GetValue();
  const Variant e = StopValue->GetValue();
  const Variant step = StepValue ? StepValue->GetValue() : Variant(std::int32_t{1});
  const bool upward = compareOp(CmpOp::Ge, step, Variant(std::int32_t{0}));
  if (!Enter()) return;
  TfsScript& program = *Program;
  const LoopScope loop(program);
  Variant cur = s;
  for (;;) {
    if (!compareOp(upward ? CmpOp::Le : CmpOp::Ge, cur, e)) break;
    LoopVar->Value = cur;
    if (!RunPass()) break;
    cur = cur + step;
  }
}

TfsCppForStmt::TfsCppForStmt(TfsScript* program, std::string_view unitName,
                             std::string_view sourcePos)
    : TfsStatement(program, unitName, sourcePos), InitBlock(NewBlock()), StepBlock(NewBlock()) {}

TfsCppForStmt::~TfsCppForStmt() = default;

void TfsCppForStmt::Execute() {
  if (!Enter()) return;
  TfsScript& program = *Program;
  const LoopScope loop(program);
  InitBlock->Execute();
  if (program.ExitFlag) return;
  for (;;) {
    if (Test && !Test->GetValue().toBool()) break;
    if (!RunPass()) break;
    StepBlock->Execute();
  }
}

// ---- try ----

TfsTryStmt::TfsTryStmt(TfsScript* program, std::string_view unitName, std::string_view sourcePos)
    : TfsStatement(program, unitName, sourcePos), HandlerBlock(NewBlock()) {}

TfsTryStmt::~TfsTryStmt() = default;

void TfsTryStmt::Execute() {
  if (!Enter()) return;
  TfsScript& program = *Program;
  // Only the script error is the script's to handle: an allocation failure in the body becomes
  // one ("Out of memory"), as the host's failures became one where the host was called; any
  // other exception is a programming error and leaves without running the script's blocks.
  if (HandlesExceptions) {
    bool failed = false;
    try {
      OutOfMemoryAsError([this] { ExecuteList(); });
    } catch (const TfsStopError&) {
      throw;  // a stop the host asked for is no error of the script
    } catch (const ScriptError&) {
      failed = true;
    }
    if (failed) HandlerBlock->Execute();
    return;
  }
  std::exception_ptr pending;
  try {
    OutOfMemoryAsError([this] { ExecuteList(); });
  } catch (const ScriptError&) {
    pending = std::current_exception();
  }
  {
    const SavedRunFlags saved(program);
    HandlerBlock->Execute();
  }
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
