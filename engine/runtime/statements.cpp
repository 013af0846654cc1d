#include "engine/runtime/statements.h"

namespace kv::engine {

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

void TfsStatement::ReportLine() const {}

void TfsStatement::ExecuteList() {
  const std::size_t n = items_.size();
  for (std::size_t i = 0; i < n; ++i) items_[i]->Execute();
}

}  // namespace kv::engine
