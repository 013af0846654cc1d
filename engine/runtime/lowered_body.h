// A script routine's body (or one call) lowered, by default at its second run, to a flatter
// form than the statement and expression tree: the statements and nodes a routine runs most
// (blocks, if, plain assignments, integer arithmetic and comparisons of plain variables and
// constants, calls of script routines) become small records run by direct calls, reading the
// items they use straight from the scope. Everything else is a record that runs its tree part.
// The rules both forms keep have one home each that both call: the block rule (RunBlock), a
// statement's opening (Enter, QuietEnter), the caller's frame of a recursive call
// (CallerFrame) and integer div and mod (IntegerDivision). The tests run the same scripts under
// every lowering choice and expect the same outcome.
//
// Ownership: the lowered body owns its records only; the statements, nodes and items it points
// to belong to the routine's private scope, which outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kv::engine {

// When routine bodies and one-step calls are lowered: at their second run, as the program does
// (a routine run once, as an evaluation's, is not worth lowering); never, so that the tree runs
// everything; or at their first run. The tests run the same scripts under each and expect the
// same outcome. A choice applies to the bodies and calls not lowered yet.
enum class Lowering : std::uint8_t { SecondRun, Never, FirstRun };
void SetLowering(Lowering lowering);
Lowering CurrentLowering();

class TfsCustomVariable;
class TfsDesignator;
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

  // The call of a script routine that a one-step path makes, lowered (its arguments as a body's
  // expressions); nullptr when the call does not fit the lowered form (by-reference parameters,
  // more than eight arguments).
  static std::unique_ptr<TfsLoweredBody> LowerCall(TfsDesignator& path);
  // Runs that call into result, with the frame rule of every call path; false, with nothing run,
  // when the path is no longer as lowered or the caller's frame is too large (the path's own call
  // path runs it then).
  bool RunCall(Variant& result) const;

  // Counts a run of a body or call that is not lowered yet (runs starts at 0); true when the
  // lowering choice says to lower it now.
  static bool LowerNow(std::uint8_t& runs);

  struct Expr;
  struct Stmt;
  struct List;
  struct Call;

 private:
  TfsLoweredBody();
  const List* lowerList(TfsStatement& block);
  const Stmt* lowerStatement(TfsStatement& statement);
  const Expr* lowerNode(TfsExpressionNode* node);
  const Expr* lowerItem(TfsCustomVariable* item);
  const Expr* lowerDesignator(TfsDesignator& designator);
  Expr* newExpr();
  const Expr* valueRecord(TfsCustomVariable* item);
  const Expr* treeRecord(TfsCustomVariable* item);

  std::vector<std::unique_ptr<Expr>> exprs_;
  std::vector<std::unique_ptr<Stmt>> stmts_;
  std::vector<std::unique_ptr<List>> lists_;
  std::vector<std::unique_ptr<Call>> calls_;
  const List* body_ = nullptr;
  const Expr* call_ = nullptr;
};

}  // namespace kv::engine
