// A script routine's body (or one call, or a script's main block) lowered to a flatter form
// than the statement and expression tree: the statements and nodes a program runs most
// (blocks, if, case, loops, plain and compound assignments, operators, calls of script
// routines and of the library's numeric routines) become small records run by direct calls,
// reading the items they use straight from the scope, and computing plain Integers and
// Doubles without Variants where no value on the way is of another kind. Everything else is a
// record that runs its tree part. The rules both forms keep have one home each that both call:
// the block rule (RunBlock), a statement's opening (Enter, QuietEnter), the caller's frame of a
// recursive call (CallerFrame) and integer div and mod (IntegerDivision). The tests run the
// same scripts under every lowering choice and expect the same outcome.
//
// Ownership: the lowered body owns its records only; the statements, nodes and items it points
// to belong to the routine's private scope, which outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kv::engine {

// When bodies, one-step calls and main blocks are lowered: as the program does (a body or a
// main block that holds a loop at its first run, any other body and a call at their second: a
// routine run once, as an evaluation's, is not worth lowering); never, so that the tree runs
// everything; or everything at its first run. The tests run the same scripts under each and
// expect the same outcome. A choice applies to what is not lowered yet.
enum class Lowering : std::uint8_t { SecondRun, Never, FirstRun };
void SetLowering(Lowering lowering);
Lowering CurrentLowering();

class TfsArrayDesignator;
class TfsAssignmentStmt;
class TfsCaseStmt;
class TfsCustomVariable;
class TfsDesignator;
class TfsExpression;
class TfsExpressionNode;
class TfsStatement;
class Variant;

class TfsLoweredBody {
 public:
  // Lowers the list of a routine's main block (a plain block).
  explicit TfsLoweredBody(TfsStatement& block);
  ~TfsLoweredBody();
  TfsLoweredBody(const TfsLoweredBody&) = delete;
  TfsLoweredBody& operator=(const TfsLoweredBody&) = delete;

  // Runs the body's list by the block rule.
  void Run() const;
  // The block holds a loop, at any depth of its statements: lowering it pays at its first run.
  static bool HasLoop(const TfsStatement& block);

  // The call of a script routine that a one-step path makes, lowered (its arguments as a body's
  // expressions); nullptr when the call does not fit the lowered form (more than eight
  // arguments).
  static std::unique_ptr<TfsLoweredBody> LowerCall(TfsDesignator& path);
  // Runs that call into result, with the frame rule of every call path; false, with nothing run,
  // when the path is no longer as lowered or the caller's frame is too large (the path's own call
  // path runs it then).
  bool RunCall(Variant& result) const;

  // Counts a run of a body, call or main block that is not lowered yet (runs starts at 0); true
  // when the lowering choice says to lower it now. block: the body's list, for the rule that a
  // block that holds a loop is lowered at its first run (nullptr for a call).
  static bool LowerNow(std::uint8_t& runs, const TfsStatement* block = nullptr);

  struct Expr;
  struct Stmt;
  struct List;
  struct Call;
  struct Case;
  struct Element;
  struct VariantPart;

  // The index records of a Variant's element path, made at the first run that finds the path
  // built (lowered_records.h): the path may be built only at its first use.
  void LowerVariantIndexes(const VariantPart& element);

 private:
  TfsLoweredBody();
  const List* lowerList(TfsStatement& block);
  const Stmt* lowerStatement(TfsStatement& statement);
  const Expr* lowerNode(TfsExpressionNode* node);
  const Expr* lowerItem(TfsCustomVariable* item);
  const Expr* lowerDesignator(TfsDesignator& designator);
  const Expr* lowerElement(TfsArrayDesignator& designator);
  const Expr* lowerVariantPart(TfsDesignator& designator);
  static void addWriteBack(Call& c, int j, TfsExpression& arg);
  Expr* newExpr();
  const Expr* valueRecord(TfsCustomVariable* item);
  const Expr* treeRecord(TfsCustomVariable* item);
  static bool findCounter(Stmt& loop, const Stmt* step);
  static int compoundOperator(const TfsStatement& statement);
  void lowerCompound(Stmt& s, TfsAssignmentStmt& stmt, int op);
  void lowerCase(Stmt& s, TfsCaseStmt& stmt);
  static bool isPure(const Expr& e);
  static bool isIntegral(const Expr& e);

  std::vector<std::unique_ptr<Expr>> exprs_;
  std::vector<std::unique_ptr<Stmt>> stmts_;
  std::vector<std::unique_ptr<List>> lists_;
  std::vector<std::unique_ptr<Call>> calls_;
  std::vector<std::unique_ptr<Case>> cases_;
  std::vector<std::unique_ptr<Element>> elements_;
  std::vector<std::unique_ptr<VariantPart>> variantParts_;
  const List* body_ = nullptr;
  const Expr* call_ = nullptr;
};

}  // namespace kv::engine
