// A script routine's body (or one call, or a script's main block) lowered to a flatter form
// than the statement and expression tree: the statements and nodes a program runs most
// (blocks, if, case, loops, plain and compound assignments, operators, calls of script
// routines and of the library's numeric routines) become small records run by direct calls,
// reading the items they use straight from the scope, and computing plain Integers and
// Doubles without Variants where no value on the way is of another kind. Everything else is a
// record that runs its tree part as before, so the lowered body does exactly what the tree
// does, in the same order, with the same checks and errors.
//
// Ownership: the lowered body owns its records only; the statements, nodes and items it points
// to belong to the routine's private scope, which outlives it.
#pragma once

#include <memory>
#include <vector>

namespace kv::engine {

class TfsAssignmentStmt;
class TfsCaseStmt;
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

  // Runs the body as block.ExecuteList() does.
  void Run() const;
  // The same, out of line (the main block of a script).
  void RunList() const;
  // The block holds a loop, at any depth of its statements: lowering it pays at its first run.
  static bool HasLoop(const TfsStatement& block);

  // The call of a script routine that a one-step path makes, lowered at the path's second read
  // (its arguments as a body's expressions); nullptr when the call does not fit the lowered
  // form (by-reference parameters, more than eight arguments).
  static std::unique_ptr<TfsLoweredBody> LowerCall(TfsDesignator& path);
  // Runs that call as the path's read does, into result; false, with nothing run, when the
  // path is no longer as lowered or the caller's frame is too large (the path's own call
  // path runs it then).
  bool RunCall(Variant& result) const;

  struct Expr;
  struct Stmt;
  struct List;
  struct Call;
  struct Case;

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
  const List* body_ = nullptr;
  const Expr* call_ = nullptr;
};

}  // namespace kv::engine
