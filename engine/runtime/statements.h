// Statements of the executable tree. A plain TfsStatement is a block: it owns a list of
// statements and runs them in order, stopping when a break, continue or exit flag of its scope
// is raised. Every other statement kind derives from it; loops and branches keep their body in
// the own list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/values/variant.h"

namespace kv::engine {

class TfsScript;
class TfsCustomVariable;
class TfsDesignator;
class TfsExpression;
class TfsSetExpression;
class TfsVariable;

// Where a statement stands, as numbers: its line and column (0 for none), and the used file it
// comes from as an index into the process's list of used-file names (0: the script's own
// text). The "line:column" text is made only when a handler or an error asks for it.
struct StatementPlace {
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::uint32_t unit = 0;
};

class TfsStatement {
 public:
  // Program is the scope the statement runs in (not owned); unitName is the used file the
  // statement comes from (empty for the script's own text); sourcePos is "line:column" (or
  // empty).
  TfsStatement(TfsScript* program, std::string_view unitName, std::string_view sourcePos);
  TfsStatement(TfsScript* program, StatementPlace place) : Program(program), Place(place) {}
  // The same with the position as numbers.
  TfsStatement(TfsScript* program, std::string_view unitName, std::int32_t line,
               std::int32_t column);
  virtual ~TfsStatement();
  TfsStatement(const TfsStatement&) = delete;
  TfsStatement& operator=(const TfsStatement&) = delete;

  // The owned sub-statements, run as a list by the block Execute.
  int Count() const { return static_cast<int>(count_); }
  TfsStatement* Item(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  TfsStatement* Add(std::unique_ptr<TfsStatement> statement);
  // Frees every sub-statement, first to last.
  virtual void Clear();

  // Runs the statement. For a block: the own list, stopping before a statement when the
  // scope's exit flag is set and after one when any of the three flags is set.
  virtual void Execute();

  // Runs the own list by the block rule: Execute of a plain block, called directly by the
  // statements that hold blocks. Inline (defined in run_rules.h, with the script), since
  // loops run it once per pass.
  inline void ExecuteList();

  // Reports the statement's position to the progress handler of the scope chain.
  inline void ReportLine() const;

  // The rules every statement and loop keeps, written once (inline in run_rules.h).
  // Enter: the opening of a statement: reports its line; false when the scope's exit flag is
  // set, and the statement then does nothing.
  inline bool Enter() const;
  // True when Enter would report nothing and let the statement run (no line handler is set
  // anywhere and the scope is not exiting): a fast path may then skip it.
  inline bool QuietEnter() const;
  // One pass of a loop's body: the own list by the loop pass rule (RunLoopPass); false when
  // the loop ends.
  inline bool RunPass();
  // Held by a loop while it runs: the break flag ends at the loop that took it, however the
  // loop ends.
  class LoopScope {
   public:
    explicit LoopScope(TfsScript& program) : program_(program) {}
    inline ~LoopScope();
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

   private:
    TfsScript& program_;
  };

  // "line:column", '' for a statement without a position.
  std::string SourcePos() const;
  // The used file's name, '' for the script's own text.
  std::string_view UnitName() const;

  TfsScript* Program;
  StatementPlace Place;

 protected:
  // A new empty block with this statement's scope, unit and position.
  std::unique_ptr<TfsStatement> NewBlock() const;

 private:
  // The list as a count beside an array (owned_array.h): most statements have none.
  std::uint32_t count_ = 0;
  std::unique_ptr<std::unique_ptr<TfsStatement>[]> items_;
};

// Target := Source. TargetItem and SourceItem are the shortcuts BindShortcuts chooses.
class TfsAssignmentStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsAssignmentStmt() override;
  void Execute() override;
  void BindShortcuts();

  std::unique_ptr<TfsDesignator> Target;
  std::unique_ptr<TfsExpression> Source;
  TfsCustomVariable* TargetItem = nullptr;
  TfsCustomVariable* SourceItem = nullptr;
  // TargetItem keeps its value in Value as it is: written there without the virtual call.
  bool PlainTarget = false;
  // Compound "+", "-", "*" of a target and a source both declared Integer: the integer
  // shortcut (32 bits, wrapping) in place of the value rules.
  bool IntegerOperands = false;
  // SourceItem gives its Value as it is (a plain variable, parameter or constant): read
  // without the virtual call, and a compound assignment may combine in place.
  bool PlainSource = false;

 protected:
  // Target := Target op Source: the target is read before the source is evaluated.
  template <class Op>
  void executeCompound(Op op);
  // The same for "+", "-" and "*", with the integer shortcut and the in-place forms.
  template <BinOp Op>
  void executeArithmetic();
  // Its full form: the opening check, then every kind of target and source.
  template <BinOp Op>
  void executeArithmeticSlow();
  bool joinText();
};

// Compound assignments: Target := Target op Source by the script value rules, or by the
// integer shortcut (IntegerOperands).
class TfsAssignPlusStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
class TfsAssignMinusStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
class TfsAssignMulStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
class TfsAssignDivStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};

// A call whose value is dropped; with a StepSuffix ("++", "--" after the target) an
// increment or decrement.
enum class StepSuffixKind : std::uint8_t { None, Increment, Decrement };

class TfsCallStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsCallStmt() override;
  void Execute() override;

  std::unique_ptr<TfsDesignator> Target;
  StepSuffixKind StepSuffix = StepSuffixKind::None;

 private:
  TfsCustomVariable* plainTarget() const;
};

// The own list is the then-branch.
class TfsIfStmt : public TfsStatement {
 public:
  TfsIfStmt(TfsScript* program, std::string_view unitName, std::string_view sourcePos);
  ~TfsIfStmt() override;
  void Execute() override;

  std::unique_ptr<TfsExpression> Test;
  std::unique_ptr<TfsStatement> ElseBlock;
};

// One selector of a case statement; the own list is its statements.
class TfsCaseSelector : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsCaseSelector() override;

  std::unique_ptr<TfsSetExpression> Values;
};

// The own list holds the selectors (TfsCaseSelector) in source order.
class TfsCaseStmt : public TfsStatement {
 public:
  TfsCaseStmt(TfsScript* program, std::string_view unitName, std::string_view sourcePos);
  ~TfsCaseStmt() override;
  void Execute() override;

  std::unique_ptr<TfsExpression> Test;
  std::unique_ptr<TfsStatement> ElseBlock;
};

// repeat ... until Test; with LoopWhileTrue, do ... while Test.
class TfsRepeatStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsRepeatStmt() override;
  void Execute() override;

  std::unique_ptr<TfsExpression> Test;
  bool LoopWhileTrue = false;
};

class TfsWhileStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsWhileStmt() override;
  void Execute() override;

  std::unique_ptr<TfsExpression> Test;
};

// The counting loop: integer bounds fixed before the first pass.
class TfsForStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsForStmt() override;
  void Execute() override;
  // The passes, for the tree and the lowered form alike, once the bounds are read and the
  // statement opened: counted in 64 bits, so that a bound at the end of the Integer range
  // neither wraps nor loops for ever. pass() runs the body once; false ends the loop. Inline
  // in run_rules.h.
  template <class Pass>
  void RunPasses(std::int64_t from, std::int64_t to, const Pass& pass) const;

  std::unique_ptr<TfsExpression> StartValue;
  bool Downward = false;
  std::unique_ptr<TfsExpression> StopValue;
  TfsCustomVariable* LoopVar = nullptr;
};

// The loop with a step of any value kind; StepValue may be absent (step 1).
class TfsVbForStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsVbForStmt() override;
  void Execute() override;

  std::unique_ptr<TfsExpression> StartValue;
  std::unique_ptr<TfsExpression> StopValue;
  std::unique_ptr<TfsExpression> StepValue;
  TfsCustomVariable* LoopVar = nullptr;
};

// for (init; test; step) body.
class TfsCppForStmt : public TfsStatement {
 public:
  TfsCppForStmt(TfsScript* program, std::string_view unitName, std::string_view sourcePos);
  ~TfsCppForStmt() override;
  void Execute() override;

  std::unique_ptr<TfsStatement> InitBlock;
  std::unique_ptr<TfsExpression> Test;
  std::unique_ptr<TfsStatement> StepBlock;
};

// try/except (HandlesExceptions) or try/finally; the own list is the protected part.
class TfsTryStmt : public TfsStatement {
 public:
  TfsTryStmt(TfsScript* program, std::string_view unitName, std::string_view sourcePos);
  ~TfsTryStmt() override;
  void Execute() override;

  bool HandlesExceptions = false;
  std::unique_ptr<TfsStatement> HandlerBlock;
};

class TfsBreakStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};
class TfsContinueStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};
class TfsExitStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};

// Stores the with-object into its hidden variable; the body follows in the enclosing block.
class TfsWithStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsWithStmt() override;
  void Execute() override;

  std::unique_ptr<TfsDesignator> Target;
  TfsCustomVariable* WithItem = nullptr;
};

}  // namespace kv::engine
