// Statements of the executable tree. A plain TfsStatement is a block: it owns a list of
// statements and runs them in order, stopping when a break, continue or exit flag of its scope
// is raised. Every other statement kind derives from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kv::engine {

class TfsScript;

class TfsStatement {
 public:
  // Program is the scope the statement runs in (not owned); UnitName is the used file the
  // statement comes from (empty for the script's own text); SourcePos is "line:column".
  TfsStatement(TfsScript* program, std::string unitName, std::string sourcePos);
  virtual ~TfsStatement();
  TfsStatement(const TfsStatement&) = delete;
  TfsStatement& operator=(const TfsStatement&) = delete;

  // The owned sub-statements, run as a list by the block Execute.
  int Count() const { return static_cast<int>(items_.size()); }
  TfsStatement* Item(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  TfsStatement* Add(std::unique_ptr<TfsStatement> statement);
  // Frees every sub-statement, first to last.
  virtual void Clear();

  // Runs the statement. For a block: the own list, stopping before a statement when the
  // scope's exit flag is set and after one when any of the three flags is set.
  virtual void Execute();

  // Reports the statement's position to the progress handler of the scope chain.
  void ReportLine() const;

  TfsScript* Program;
  std::string SourcePos;
  std::string UnitName;

 protected:
  // Runs the own list (the block rule); the loops and branches use it for their bodies.
  void ExecuteList();

 private:
  std::vector<std::unique_ptr<TfsStatement>> items_;
};

}  // namespace kv::engine
