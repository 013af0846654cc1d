// Designators: the access path of an operand or a statement target. A path is a list of steps;
// each step refers to one item and carries one argument expression per parameter of that item.
// Running the path evaluates the arguments, hands each step's value to the next step, and
// finally reads or writes the last step.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/items.h"
#include "engine/runtime/values/owned_array.h"

namespace kv::engine {

class TfsExpression;
class TfsDesignator;
class TfsLoweredBody;
class ArgValues;

// One step of a path. Owns its argument expressions; the item belongs to its scope.
class TfsDesignatorItem {
 public:
  TfsDesignatorItem();
  ~TfsDesignatorItem();
  TfsDesignatorItem(const TfsDesignatorItem&) = delete;
  TfsDesignatorItem& operator=(const TfsDesignatorItem&) = delete;

  int Count() const { return static_cast<int>(args_.size()); }
  TfsExpression* Arg(int i) const { return args_[static_cast<std::size_t>(i)].get(); }
  // The argument of a step of one, read without the list's test for longer lists.
  TfsExpression* OnlyArg() const { return args_.only().get(); }
  TfsExpression* AddArg(std::unique_ptr<TfsExpression> arg);

  bool ViaDefaultProperty = false;
  TfsCustomVariable* StepItem = nullptr;
  TfsSourcePlace SourcePos;

  // What a run of the path needs to know of StepItem's kind, found at its first run rather
  // than by casts on every run; `of` names the item it was found for.
  struct Traits {
    const TfsCustomVariable* of = nullptr;
    bool designator = false;
    bool routine = false;
    bool helper = false;
    bool arrayHelper = false;
    bool varParams = false;
    // A library routine that takes the argument values by position, one per parameter
    // (TfsMethodHelper::TakesValuesByPosition).
    bool byPosition = false;
  };
  Traits StepTraits;

 private:
  OwnedList<TfsExpression> args_;
};

// The rest of a path whose building was put off to its first use (the element it is built
// from, kept by the builder). Build returns the finished designator or raises the build error.
class TfsPendingPath {
 public:
  virtual ~TfsPendingPath() = default;
  virtual std::unique_ptr<TfsDesignator> Build(TfsScript& program) = 0;
};

enum DesignatorKind : std::uint8_t {
  dkGeneral = 0,
  dkVariable = 1,      // a single variable
  dkStringChar = 2,    // one character of a string variable
  dkArrayElement = 3,  // one element of an array variable
};

// A general path; the three fast kinds are the subclasses below, chosen by the builder.
class TfsDesignator : public TfsCustomVariable {
 public:
  explicit TfsDesignator(TfsScript* program);
  ~TfsDesignator() override;

  int StepCount() const { return static_cast<int>(steps_.size()); }
  TfsDesignatorItem* Step(int i) const { return steps_[static_cast<std::size_t>(i)].get(); }
  TfsDesignatorItem* AddStep(std::unique_ptr<TfsDesignatorItem> step);

  // Called after the last step: type, read-only flag and kind from the steps.
  void FinishDesignator();
  // Exchanges the step lists and takes over the other's kind, accessor, index step, type,
  // read-only flag and variable.
  void AdoptDesignator(TfsDesignator& other);
  // The value of the first `steps` steps, computed by a deferred build at the path's first
  // use: that use's run starts after them, so a routine or server call among them runs once.
  void SeedFirstRun(Variant value, int steps);

  Variant GetValue() override;
  void SetValue(const Variant& value) override;

  // The one step of a path that is a call of a script routine read for its value, as GetValue
  // runs it now; nullptr when a read takes another way (a longer path, one built at its first
  // use, or a first run that goes on from a value found while building).
  TfsDesignatorItem* DirectRoutineStep() const {
    if (PendingSource || deferred_ || !routineCall_) return nullptr;
    return steps_.front().get();
  }

  // The same for the one step of a path that calls a host routine or helper (not the array
  // helper) without by-reference parameters.
  TfsDesignatorItem* DirectHelperStep() const {
    if (PendingSource || deferred_ || !helperCall_) return nullptr;
    return steps_.front().get();
  }

  // The helper's step of a path that is a plain variable and an element of the array or a
  // character of the text it holds (a Variant indexed), read and written without the general
  // run: once the path is built and its first run is done; nullptr otherwise.
  TfsDesignatorItem* VariantPartStep() const {
    if (PendingSource || deferred_ || !(variantElement_ || variantChar_)) return nullptr;
    return steps_[1].get();
  }
  // That part is a character of a text.
  bool VariantCharacter() const { return variantChar_; }
  // The path is such a part, or may be one once it is built at its first use (its variable's
  // step is built and the rest is put off).
  bool MayBeVariantPart() const;
  // The rest of a read of that part, or a write of an element, once the helper's arguments are
  // computed, in order, as the path computes them: for the lowered form's records.
  Variant ReadVariantPartAt(std::span<Variant> values);
  void WriteVariantElementAt(std::span<Variant> values, const Variant& value);

  std::uint8_t Kind = dkGeneral;

 private:
  // Beside Kind, in one word. The path is one step that calls a script routine: a read goes
  // straight to CallRoutine, or to the call lowered when the lowering choice says
  // (lowered_body.h) when it fits that form.
  bool routineCall_ = false;
  static constexpr std::uint8_t kLoweringTried = 0xFF;
  std::uint8_t readsBeforeLowering_ = 0;  // kLoweringTried: the lowering was tried
  // The path is one step that calls a host routine or helper (not the array helper) without
  // by-reference parameters: a read goes straight to CallHelper.
  bool helperCall_ = false;
  // The path is a plain variable and an element of the array or a character of the text it
  // holds (a Variant indexed, as JScript and BasicScript variables are): read and written
  // without the general run.
  bool variantElement_ = false;
  bool variantChar_ = false;

 public:
  TfsScript* Program;
  TfsCustomVariable* Accessor = nullptr;
  TfsDesignatorItem* IndexStep = nullptr;
  std::unique_ptr<TfsPendingPath> PendingSource;

 private:
  void BuildPending();
  void forgetLoweredCall();
  Variant RunPath(const Variant* valueToWrite);
  // One step that calls a script routine, read for its value.
  Variant CallRoutine(TfsDesignatorItem& step, TfsProcVariable& routine, bool needResult,
                      bool varParams);
  // The element step of variantElement_ or variantChar_: read; or its arguments written into
  // the helper's parameters (those given) and its links set, the helper ready to read or write.
  Variant ReadVariantPart();
  TfsCustomHelper& PrepareVariantElement();
  TfsCustomHelper& LinkVariantPart(std::span<Variant> values);
  // The one step of helperCall_, read for its value.
  Variant CallHelper(TfsDesignatorItem& step);

  OwnedList<TfsDesignatorItem> steps_;
  // What only a path built at its first use needs, kept apart so that the others (nearly all)
  // do not carry it: the error of a failed deferred build, raised again on every later use,
  // and the value its first run goes on from.
  struct Deferred {
    std::optional<std::string> error;
    Variant seed;
    int seedSteps = 0;  // 0: no seed
  };
  std::unique_ptr<Deferred> deferred_;
  bool seeded() const { return deferred_ && deferred_->seedSteps != 0; }
  bool failed() const { return deferred_ && deferred_->error; }
  std::unique_ptr<TfsLoweredBody> loweredCall_;
};

class TfsVariableDesignator : public TfsDesignator {
 public:
  explicit TfsVariableDesignator(TfsScript* program) : TfsDesignator(program) {
    AddKind(kVariableDesignatorKind);
  }
  Variant GetValue() override { return RefItem->GetValue(); }
  void SetValue(const Variant& value) override { RefItem->SetValue(value); }
};

class TfsStringDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  Variant GetValue() override;
  void SetValue(const Variant& value) override;
};

class TfsArrayDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  Variant GetValue() override;
  void SetValue(const Variant& value) override;

  // The element read or written once the indexes are computed, in order, as the path computes
  // them: the rest of GetValue and SetValue, for the lowered form's element records.
  Variant ReadAt(const Variant& index);
  void WriteAt(const Variant& index, const Variant& value);
  Variant ReadAt(std::span<const Variant> indexes);
  void WriteAt(std::span<const Variant> indexes, const Variant& value);

 private:
  void putIndexes(std::span<const Variant> indexes);
  std::optional<int> inPlaceIndex(const Variant& index);
  [[gnu::noinline]] void writeIndex(const Variant& index);
};

}  // namespace kv::engine
