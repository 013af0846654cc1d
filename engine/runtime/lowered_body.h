// A script routine's body lowered, at its first run, to a flatter form than the statement and
// expression tree: the statements and nodes a routine runs most (blocks, if, plain
// assignments, integer arithmetic and comparisons of plain variables and constants, calls of
// script routines) become small records run by direct calls, reading the items they use
// straight from the scope. Everything else is a record that runs its tree part as before, so
// the lowered body does exactly what the tree does, in the same order, with the same checks.
//
// Ownership: the lowered body owns its records only; the statements, nodes and items it points
// to belong to the routine's private scope, which outlives it.
#pragma once

#include <memory>
#include <vector>

namespace kv::engine {

class TfsCustomVariable;
class TfsDesignator;
class TfsExpressionNode;
class TfsStatement;

class TfsLoweredBody {
 public:
  // Lowers the list of a routine's main block (a plain block).
  explicit TfsLoweredBody(TfsStatement& block);
  ~TfsLoweredBody();
  TfsLoweredBody(const TfsLoweredBody&) = delete;
  TfsLoweredBody& operator=(const TfsLoweredBody&) = delete;

  // Runs the body as block.ExecuteList() does.
  void Run() const;

  struct Expr;
  struct Stmt;
  struct List;
  struct Call;

 private:
  const List* lowerList(TfsStatement& block);
  const Stmt* lowerStatement(TfsStatement& statement);
  const Expr* lowerNode(TfsExpressionNode* node);
  const Expr* lowerItem(TfsCustomVariable* item);
  const Expr* lowerDesignator(TfsDesignator& designator);

  std::vector<std::unique_ptr<Expr>> exprs_;
  std::vector<std::unique_ptr<Stmt>> stmts_;
  std::vector<std::unique_ptr<List>> lists_;
  std::vector<std::unique_ptr<Call>> calls_;
  const List* body_;
};

}  // namespace kv::engine
