#include "engine/runtime/designator.h"

#include <new>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <typeinfo>
#include <utility>

#include "engine/runtime/caller_frame.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/lowered_body.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/arg_values.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/stack_guard.h"

namespace kv::engine {

namespace {

// A step's arguments, all computed in order before any is used, handed to use.
template <class Use>
decltype(auto) withArgumentValues(const TfsDesignatorItem& step, Use&& use) {
  const std::size_t argc = static_cast<std::size_t>(step.Count());
  ArgValues values(argc);
  for (std::size_t j = 0; j < argc; ++j) values.push(step.Arg(static_cast<int>(j))->GetValue());
  return use(std::span<Variant>(values.data(), argc));
}

}  // namespace

namespace {

bool hasVarParams(const TfsCustomVariable& item) {
  for (int j = 0; j < item.Count(); ++j)
    if (item.Param(j)->IsVarParam) return true;
  return false;
}

// The by-reference parameters' values after a call, all read before any argument is written.
void writeBack(TfsDesignatorItem& step, TfsCustomVariable& item, std::size_t written,
               Variant* values) {
  for (std::size_t j = 0; j < written; ++j)
    if (item.Param(static_cast<int>(j))->IsVarParam)
      values[j] = item.Param(static_cast<int>(j))->GetValue();
  for (std::size_t j = 0; j < written; ++j)
    if (item.Param(static_cast<int>(j))->IsVarParam)
      step.Arg(static_cast<int>(j))->SetValue(values[j]);
}

[[gnu::noinline]] void findTraits(TfsDesignatorItem& step) {
  TfsDesignatorItem::Traits& t = step.StepTraits;
  TfsCustomVariable* item = step.StepItem;
  t.of = item;
  t.designator = item && item->HasKind(TfsCustomVariable::kDesignatorKind);
  t.routine = item && item->HasKind(TfsCustomVariable::kRoutineKind);
  t.helper = item && item->HasKind(TfsCustomVariable::kHelperKind);
  t.arrayHelper = item && item->HasKind(TfsCustomVariable::kArrayHelperKind);
  t.varParams = item != nullptr && hasVarParams(*item);
  t.byPosition = t.helper && typeid(*item) == typeid(TfsMethodHelper) &&
                 static_cast<TfsMethodHelper*>(item)->TakesValuesByPosition() &&
                 step.Count() == item->Count();
}

inline const TfsDesignatorItem::Traits& traitsOf(TfsDesignatorItem& step) {
  if (step.StepTraits.of != step.StepItem || step.StepItem == nullptr) [[unlikely]]
    findTraits(step);
  return step.StepTraits;
}

}  // namespace

TfsDesignatorItem::TfsDesignatorItem() = default;
TfsDesignatorItem::~TfsDesignatorItem() = default;

TfsExpression* TfsDesignatorItem::AddArg(std::unique_ptr<TfsExpression> arg) {
  return args_.push_back(std::move(arg));
}

TfsDesignator::TfsDesignator(TfsScript* program) : TfsCustomVariable(tcVariant), Program(program) {
  AddKind(kDesignatorKind);
}

TfsDesignator::~TfsDesignator() = default;

void TfsDesignator::forgetLoweredCall() {
  loweredCall_.reset();
  readsBeforeLowering_ = 0;
}

TfsDesignatorItem* TfsDesignator::AddStep(std::unique_ptr<TfsDesignatorItem> step) {
  forgetLoweredCall();
  return steps_.push_back(std::move(step));
}

void TfsDesignator::FinishDesignator() {
  forgetLoweredCall();
  if (steps_.empty()) return;
  TfsCustomVariable* last = steps_.back()->StepItem;
  if (last == nullptr) return;
  TypeCode = last->TypeCode;
  TypeName = last->TypeName;
  if (TypeCode == tcConstructor) {
    TypeCode = tcClass;
    if (steps_.size() >= 2 && steps_[steps_.size() - 2]->StepItem)
      TypeName = steps_[steps_.size() - 2]->StepItem->TypeName;
  }
  IsReadOnly = last->IsReadOnly;

  Kind = dkGeneral;
  TfsCustomVariable* first = steps_.front()->StepItem;
  routineCall_ = steps_.size() == 1 && first && first->HasKind(kRoutineKind);
  helperCall_ = steps_.size() == 1 && first && first->HasKind(kHelperKind) &&
                !first->HasKind(kArrayHelperKind) && !hasVarParams(*first);
  TfsCustomVariable* variable = first && first->HasKind(kVariableKind) ? first : nullptr;
  const bool plainVariableStep = steps_.size() == 2 && variable &&
                                 !variable->HasKind(kStringVariableKind) &&
                                 steps_.front()->Count() == 0 && steps_[1]->StepItem;
  variantElement_ = plainVariableStep && steps_[1]->StepItem->HasKind(kArrayHelperKind);
  variantChar_ = plainVariableStep && typeid(*steps_[1]->StepItem) == typeid(TfsStringHelper);
  if (steps_.size() == 1 && variable) {
    Kind = dkVariable;
    RefItem = variable;
  } else if (steps_.size() == 1 && steps_.front()->Count() == 0 && first &&
             first->HasKind(kParamKind)) {
    // A routine's own parameter read or written by its name: a plain value like a variable.
    Kind = dkVariable;
    RefItem = first;
  } else if (steps_.size() == 2 && first && first->HasKind(kStringVariableKind) &&
             steps_[1]->Count() > 0) {
    Kind = dkStringChar;
    RefItem = variable;
    Accessor = steps_[1]->Arg(0);
  } else if (steps_.size() == 2 && variable && variable->TypeCode == tcArray && variable->RefItem &&
             variable->RefItem->HasKind(kArrayHelperKind)) {
    Kind = dkArrayElement;
    RefItem = variable;
    Accessor = variable->RefItem;
    IndexStep = steps_[1].get();
  }
}

void TfsDesignator::AdoptDesignator(TfsDesignator& other) {
  steps_.swap(other.steps_);
  forgetLoweredCall();
  other.forgetLoweredCall();
  Kind = other.Kind;
  Accessor = other.Accessor;
  IndexStep = other.IndexStep;
  TypeCode = other.TypeCode;
  TypeName = other.TypeName;
  IsReadOnly = other.IsReadOnly;
  RefItem = other.RefItem;
  std::swap(routineCall_, other.routineCall_);
  std::swap(helperCall_, other.helperCall_);
  std::swap(variantElement_, other.variantElement_);
  std::swap(variantChar_, other.variantChar_);
  deferred_.swap(other.deferred_);
}

void TfsDesignator::SeedFirstRun(Variant value, int steps) {
  if (!deferred_) deferred_ = std::make_unique<Deferred>();
  deferred_->seed = std::move(value);
  deferred_->seedSteps = steps;
}

void TfsDesignator::BuildPending() {
  if (failed()) raise(*deferred_->error);
  if (!PendingSource) return;
  std::unique_ptr<TfsPendingPath> pending = std::move(PendingSource);
  try {
    std::unique_ptr<TfsDesignator> built = pending->Build(*Program);
    AdoptDesignator(*built);
  } catch (const TfsStopError&) {
    PendingSource = std::move(pending);  // a stop is no failure of the path
    throw;
  } catch (const ScriptError& e) {
    if (!deferred_) deferred_ = std::make_unique<Deferred>();
    deferred_->error = e.what();
    throw;
  }
}

Variant TfsDesignator::GetValue() {
  if (PendingSource || failed()) [[unlikely]]
    BuildPending();
  if (routineCall_ && !seeded()) {
    // Lowered when the lowering choice says (by default at the second read: a path read once
    // is not worth it), tried once.
    if (readsBeforeLowering_ != kLoweringTried) [[unlikely]] {
      if (TfsLoweredBody::LowerNow(readsBeforeLowering_)) {
        readsBeforeLowering_ = kLoweringTried;
        loweredCall_ = TfsLoweredBody::LowerCall(*this);
      }
    }
    if (loweredCall_) {
      Variant result;
      if (loweredCall_->RunCall(result)) return result;
    }
    TfsDesignatorItem& step = *steps_.front();
    return CallRoutine(step, *static_cast<TfsProcVariable*>(step.StepItem), NeedResult,
                       traitsOf(step).varParams);
  }
  if (helperCall_ && !seeded()) return CallHelper(*steps_.front());
  if ((variantElement_ || variantChar_) && !seeded()) return ReadVariantPart();
  return RunPath(nullptr);
}

Variant TfsDesignator::ReadVariantPart() {
  // RunPath's steps for this path: the variable's own step reads its value and nothing else;
  // then the second step's arguments, all computed before any parameter changes.
  CheckNativeStack();
  return withArgumentValues(
      *steps_[1], [this](std::span<Variant> values) { return ReadVariantPartAt(values); });
}

namespace {

// The leading arguments of an element that are plain Integers, at most three (the array
// helper's most): how many, with their values.
std::size_t leadingIntegers(std::span<const Variant> values, std::array<std::int32_t, 3>& out) {
  std::size_t n = 0;
  while (n < values.size() && n < out.size() && values[n].type() == varInteger) {
    out[n] = values[n].rawInt();
    ++n;
  }
  return n;
}

}  // namespace

// An element of the array at plain Integer indexes within the bounds, one for each of its
// dimensions, or a character of the text at a plain Integer index within it, is read (an
// element also written) where it stands, as the helper would read or write it. As for the
// elements of array variables, the helper's parameters are then left as they are: every
// reader of the helper writes them first.
Variant TfsDesignator::ReadVariantPartAt(std::span<Variant> values) {
  const Variant& held = steps_.front()->StepItem->Value;
  if (variantElement_) {
    std::array<std::int32_t, 3> at;
    const std::size_t n = leadingIntegers(values, at);
    if (const Variant* element =
            held.findLeadingElement(std::span<const std::int32_t>(at.data(), n)))
      return *element;
  } else if (!values.empty() && values[0].type() == varInteger && held.isString()) {
    const std::int32_t i = values[0].rawInt();
    const std::string& text = held.str();
    if (i >= 1 && static_cast<std::size_t>(i) <= text.size())
      return Variant(std::string_view(&text[static_cast<std::size_t>(i) - 1], 1));
  }
  TfsCustomHelper& helper = LinkVariantPart(values);
  helper.NeedResult = NeedResult;
  return helper.GetValue();
}

void TfsDesignator::WriteVariantElementAt(std::span<Variant> values, const Variant& value) {
  std::array<std::int32_t, 3> at;
  const std::size_t n = leadingIntegers(values, at);
  if (steps_.front()->StepItem->Value.putLeadingElementInPlace(
          std::span<const std::int32_t>(at.data(), n), value))
    return;
  LinkVariantPart(values).SetValue(value);
}

bool TfsDesignator::MayBeVariantPart() const {
  if (failed()) return false;
  if (variantElement_ || variantChar_) return true;
  if (!PendingSource || steps_.size() != 1) return false;
  const TfsCustomVariable* first = steps_.front()->StepItem;
  return first && first->HasKind(kVariableKind) && !first->HasKind(kStringVariableKind) &&
         steps_.front()->Count() == 0;
}

TfsCustomHelper& TfsDesignator::PrepareVariantElement() {
  CheckNativeStack();
  return withArgumentValues(*steps_[1], [this](std::span<Variant> values) -> TfsCustomHelper& {
    return LinkVariantPart(values);
  });
}

TfsCustomHelper& TfsDesignator::LinkVariantPart(std::span<Variant> values) {
  // The arguments go to the helper's parameters, then the links: the variable, and for the
  // string helper its value (the array helper reads the variable's stored value).
  TfsDesignatorItem& step = *steps_[1];
  auto* helper = static_cast<TfsCustomHelper*>(step.StepItem);
  const std::size_t written = std::min(values.size(), static_cast<std::size_t>(helper->Count()));
  for (std::size_t j = 0; j < written; ++j)
    helper->Param(static_cast<int>(j))->Take(std::move(values[j]));
  TfsCustomVariable* variable = steps_.front()->StepItem;
  helper->ParentRef = variable;
  helper->Program = Program;
  helper->ParentValue = variantChar_ ? variable->Value : Variant::null();
  return *helper;
}

Variant TfsDesignator::CallHelper(TfsDesignatorItem& step) {
  // RunPath's steps for a path of one step: the arguments, all computed before any parameter
  // changes, then the helper's links (no step before it), then its value.
  CheckNativeStack();
  auto* helper = static_cast<TfsCustomHelper*>(step.StepItem);
  const std::size_t argc = static_cast<std::size_t>(step.Count());
  const std::size_t written = std::min(argc, static_cast<std::size_t>(helper->Count()));
  ArgValues values(argc);
  for (std::size_t j = 0; j < argc; ++j) {
    TfsExpression* arg = step.Arg(static_cast<int>(j));
    values.emplace([arg] { return arg->GetValue(); });
  }
  const bool byPosition = traitsOf(step).byPosition;
  if (!byPosition)
    for (std::size_t j = 0; j < written; ++j)
      helper->Param(static_cast<int>(j))->Take(std::move(values[j]));
  helper->ParentRef = nullptr;
  helper->Program = Program;
  helper->ParentValue = Variant::null();
  helper->NeedResult = NeedResult;
  if (byPosition)
    return static_cast<TfsMethodHelper*>(helper)->CallByPosition(
        std::span<Variant>(values.data(), argc));
  return helper->GetValue();
}

void TfsDesignator::SetValue(const Variant& value) {
  if (PendingSource || failed()) [[unlikely]]
    BuildPending();
  if (variantElement_ && !seeded()) {
    CheckNativeStack();
    withArgumentValues(*steps_[1],
                       [&](std::span<Variant> values) { WriteVariantElementAt(values, value); });
    return;
  }
  if (variantChar_ && !seeded()) {
    PrepareVariantElement().SetValue(value);
    return;
  }
  RunPath(&value);
}

Variant TfsDesignator::RunPath(const Variant* valueToWrite) {
  // A path's arguments may hold further calls: each nesting level checks the native stack.
  CheckNativeStack();
  Variant current = Variant::null();
  TfsCustomVariable* previous = nullptr;
  const std::size_t n = steps_.size();
  std::size_t first = 0;
  if (seeded()) [[unlikely]] {
    first = std::min(static_cast<std::size_t>(deferred_->seedSteps), n);
    current = std::move(deferred_->seed);
    deferred_->seed = Variant();
    deferred_->seedSteps = 0;
    if (!deferred_->error) deferred_.reset();
    previous = steps_[first - 1]->StepItem;
  }
  for (std::size_t s = first; s < n; ++s) {
    TfsDesignatorItem& step = *steps_[s];
    TfsCustomVariable* item = step.StepItem;
    const bool last = s + 1 == n;
    const TfsDesignatorItem::Traits& traits = traitsOf(step);
    if (traits.designator) {
      previous = item;
      current = item->GetValue();
      continue;
    }

    auto* routine = traits.routine ? static_cast<TfsProcVariable*>(item) : nullptr;
    if (routine && !(valueToWrite && last)) {
      previous = item;
      current = CallRoutine(step, *routine, !(last && !NeedResult), traits.varParams);
      continue;
    }
    // A routine written to still runs its arguments, in its caller's frame when it is running.
    CallerFrame frame(routine);
    // Every argument is computed before any parameter changes.
    const std::size_t argc = static_cast<std::size_t>(step.Count());
    const std::size_t written = std::min(argc, static_cast<std::size_t>(item->Count()));
    ArgValues values(argc);
    for (std::size_t j = 0; j < argc; ++j) values.push(step.Arg(static_cast<int>(j))->GetValue());
    for (std::size_t j = 0; j < written; ++j)
      item->Param(static_cast<int>(j))->Take(std::move(values[j]));

    if (traits.helper) {
      auto* helper = static_cast<TfsCustomHelper*>(item);
      helper->ParentRef = previous;
      helper->Program = Program;
      // The array helper reads its array from ParentRef; a second reference to the value
      // would only make every element write copy the whole array.
      if (traits.arrayHelper) {
        helper->ParentValue = Variant::null();
        current = Variant::null();
      } else {
        helper->ParentValue = std::move(current);
      }
    }
    previous = item;

    if (valueToWrite && last) {
      item->SetValue(*valueToWrite);
    } else {
      item->NeedResult = !(last && !NeedResult);
      current = item->GetValue();
    }

    if (!traits.varParams) {
      frame.Restore();
      continue;
    }
    // By-reference results are taken before the caller's locals come back and written after.
    for (std::size_t j = 0; j < written; ++j)
      if (item->Param(static_cast<int>(j))->IsVarParam)
        values[j] = item->Param(static_cast<int>(j))->GetValue();
    frame.Restore();
    for (std::size_t j = 0; j < written; ++j)
      if (item->Param(static_cast<int>(j))->IsVarParam)
        step.Arg(static_cast<int>(j))->SetValue(values[j]);
  }
  return current;
}

Variant TfsDesignator::CallRoutine(TfsDesignatorItem& step, TfsProcVariable& routine,
                                   bool needResult, bool varParams) {
  CheckNativeStack();
  // The call's frame: every argument is computed before any parameter changes.
  const std::size_t argc = static_cast<std::size_t>(step.Count());
  const std::size_t written = std::min(argc, static_cast<std::size_t>(routine.Count()));
  ArgValues args(argc);
  for (std::size_t j = 0; j < argc; ++j) {
    TfsExpression* arg = step.Arg(static_cast<int>(j));
    args.emplace([arg] { return arg->GetValue(); });
  }
  routine.NeedResult = needResult;

  if (!routine.IsExecuting) {
    for (std::size_t j = 0; j < written; ++j)
      routine.Param(static_cast<int>(j))->Take(std::move(args[j]));
    Variant result = routine.TfsProcVariable::GetValue();
    if (varParams) writeBack(step, routine, written, args.data());
    return result;
  }

  // A recursive call: by-reference results are taken before the caller's values come back
  // and written after.
  CallerFrame frame(&routine);
  for (std::size_t j = 0; j < written; ++j)
    routine.Param(static_cast<int>(j))->Take(std::move(args[j]));
  Variant result = routine.TfsProcVariable::GetValue();
  if (varParams)
    for (std::size_t j = 0; j < written; ++j)
      if (TfsParamItem* param = routine.Param(static_cast<int>(j)); param->IsVarParam)
        args[j] = param->GetValue();
  frame.Restore();
  if (varParams)
    for (std::size_t j = 0; j < written; ++j)
      if (routine.Param(static_cast<int>(j))->IsVarParam)
        step.Arg(static_cast<int>(j))->SetValue(args[j]);
  return result;
}

// ---- the fast kinds ----

namespace {

std::string& textOf(TfsCustomVariable* variable) {
  return static_cast<TfsstringVariable*>(variable)->Str;
}

std::size_t charIndex(TfsCustomVariable* accessor, const std::string& text) {
  const std::int32_t i = accessor->GetValue().toInt();
  if (i < 1 || static_cast<std::size_t>(i) > text.size()) raise(msg::kRangeError);
  return static_cast<std::size_t>(i - 1);
}

}  // namespace

Variant TfsStringDesignator::GetValue() {
  const std::string& text = textOf(RefItem);
  const std::size_t i = charIndex(Accessor, text);
  return Variant(std::string_view(&textOf(RefItem)[i], 1));
}

void TfsStringDesignator::SetValue(const Variant& value) {
  const std::size_t i = charIndex(Accessor, textOf(RefItem));
  const std::string c = value.toString();
  if (c.empty()) raise(msg::kRangeError);
  textOf(RefItem)[i] = c[0];
}

void TfsArrayDesignator::putIndexes(std::span<const Variant> indexes) {
  auto* helper = static_cast<TfsArrayHelper*>(Accessor);
  const std::size_t written = std::min(indexes.size(), static_cast<std::size_t>(helper->Count()));
  for (std::size_t j = 0; j < written; ++j)
    helper->Param(static_cast<int>(j))->SetValue(indexes[j]);
  // Set after the indexes: an index may itself use this helper.
  helper->ParentRef = RefItem;
}

// a[i] of a one-dimensional array, the common case, reads and writes the element in place:
// its index when it is that case. Otherwise the index goes to the helper's parameter, as the
// general path reads it; skipping it in place leaves nothing stale, since every reader writes
// it first.
[[gnu::always_inline]] inline std::optional<int> TfsArrayDesignator::inPlaceIndex(
    const Variant& index) {
  const Variant& array = RefItem->Value;
  if (array.isArray() && array.arrayDimCount() == 1) return index.toInt();
  writeIndex(index);
  return std::nullopt;
}

void TfsArrayDesignator::writeIndex(const Variant& index) {
  auto* helper = static_cast<TfsArrayHelper*>(Accessor);
  if (helper->Count() > 0) helper->Param(0)->SetValue(index);
  helper->ParentRef = RefItem;
}

Variant TfsArrayDesignator::ReadAt(const Variant& index) {
  if (const std::optional<int> i = inPlaceIndex(index))
    return RefItem->Value.getElement(std::span<const int>(&*i, 1));
  return Accessor->GetValue();
}

void TfsArrayDesignator::WriteAt(const Variant& index, const Variant& value) {
  if (const std::optional<int> i = inPlaceIndex(index))
    RefItem->Value.putElement(std::span<const int>(&*i, 1), value);
  else
    Accessor->SetValue(value);
}

namespace {

// Indexes that are all plain Integers, two or three of them: their values, for an element read
// or written in place (an array of as many dimensions, each index in its bounds). As for one
// index, the helper's parameters are then left as they are: every reader writes them first.
bool integerIndexes(std::span<const Variant> indexes, std::array<std::int32_t, 3>& out) {
  if (indexes.size() > out.size()) return false;
  for (std::size_t j = 0; j < indexes.size(); ++j) {
    if (indexes[j].type() != varInteger) return false;
    out[j] = indexes[j].rawInt();
  }
  return true;
}

}  // namespace

Variant TfsArrayDesignator::ReadAt(std::span<const Variant> indexes) {
  std::array<std::int32_t, 3> at;
  if (integerIndexes(indexes, at))
    if (const Variant* element =
            RefItem->Value.findElement(std::span<const std::int32_t>(at.data(), indexes.size())))
      return *element;
  putIndexes(indexes);
  return Accessor->GetValue();
}

void TfsArrayDesignator::WriteAt(std::span<const Variant> indexes, const Variant& value) {
  std::array<std::int32_t, 3> at;
  if (integerIndexes(indexes, at) &&
      RefItem->Value.putElementInPlace(std::span<const std::int32_t>(at.data(), indexes.size()),
                                       value))
    return;
  putIndexes(indexes);
  Accessor->SetValue(value);
}

// The indexes are evaluated once, in order, before the element is reached.
Variant TfsArrayDesignator::GetValue() {
  if (IndexStep->Count() != 1) {
    return withArgumentValues(*IndexStep, [this](std::span<Variant> values) {
      return ReadAt(std::span<const Variant>(values));
    });
  }
  return ReadAt(IndexStep->OnlyArg()->GetValue());
}

void TfsArrayDesignator::SetValue(const Variant& value) {
  if (IndexStep->Count() != 1) {
    withArgumentValues(*IndexStep, [&](std::span<Variant> values) {
      WriteAt(std::span<const Variant>(values), value);
    });
    return;
  }
  WriteAt(IndexStep->OnlyArg()->GetValue(), value);
}

}  // namespace kv::engine
