// The rules both executors keep, written once: the block rule and a loop's pass (RunBlock,
// RunLoopPass), a statement's opening (Enter, QuietEnter, ReportLine), the counting loop's
// passes (TfsForStmt::RunPasses) and the end of a loop (LoopScope). The tree's statements
// (statements.cpp) and the lowered records (lowered_run.cpp) run by them; they are inline, on
// the path of every statement, and need both the script's run flags and the statements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"
#include "engine/runtime/statements.h"

namespace kv::engine {

namespace block_rule {

// Polls, then runs the statement: the cold side of a list of one statement, out of line.
template <class Item, class Run>
[[gnu::noinline]] void PollThenRun(TfsScript& program, const Item& item, const Run& run) {
  run_poll::Due(program);
  run(item);
}

}  // namespace block_rule

// The block rule, for the tree's lists and the lowered ones alike: every statement ticks, and an
// empty list once, so that its loop can be stopped too; a list of a scope that is exiting runs
// nothing, and a list stops after a statement that sets the break, continue or exit flag.
// run(item) runs one statement. True when the list ran to its end with no flag set.
template <class Item, class Run>
[[gnu::always_inline]] inline bool RunBlock(TfsScript& program, std::span<const Item> items,
                                            const Run& run) {
  const std::size_t n = items.size();
  const auto stopped = [&program] {
    return program.BreakFlag || program.ContinueFlag || program.ExitFlag;
  };
  if (n == 1) {
    // A list of one statement (a branch, a short body): its run is the list's last step, with
    // the poll out of line, so that a caller that does not look at the result ends in a jump.
    if (program.ExitFlag) return false;
    if (run_poll::CountIsDue()) [[unlikely]]
      block_rule::PollThenRun(program, items.front(), run);
    else
      run(items.front());
    return !stopped();
  }
  if (n == 0) run_poll::Tick(program);
  if (program.ExitFlag) return false;
  for (const Item& item : items) {
    run_poll::Tick(program);
    run(item);
    if (stopped()) [[unlikely]]
      return false;
  }
  return true;
}

// One pass of a loop's body by the block rule: false when the loop ends (a break or an exit);
// a continue ends only its pass, so its flag is taken here. A pass in which no flag is set goes
// on without a second look at the flags.
template <class Item, class Run>
[[gnu::always_inline]] inline bool RunLoopPass(TfsScript& program, std::span<const Item> items,
                                               const Run& run) {
  if (RunBlock(program, items, run)) [[likely]]
    return true;
  if (program.BreakFlag || program.ExitFlag) return false;
  program.ContinueFlag = false;
  return true;
}

inline void TfsStatement::ExecuteList() {
  RunBlock(*Program, std::span<const std::unique_ptr<TfsStatement>>(items_.get(), count_),
           [](const std::unique_ptr<TfsStatement>& s) { s->Execute(); });
}

inline bool TfsStatement::RunPass() {
  return RunLoopPass(*Program, std::span<const std::unique_ptr<TfsStatement>>(items_.get(), count_),
                     [](const std::unique_ptr<TfsStatement>& s) { s->Execute(); });
}

inline bool TfsStatement::Enter() const {
  ReportLine();
  return !Program->ExitFlag;
}

inline bool TfsStatement::QuietEnter() const {
  return TfsRunLineEvent::NoneSet() && !Program->ExitFlag;
}

template <class Pass>
[[gnu::always_inline]] inline void TfsForStmt::RunPasses(std::int64_t from, std::int64_t to,
                                                         const Pass& pass) const {
  const LoopScope loop(*Program);
  const std::int64_t delta = Downward ? -1 : 1;
  const std::int64_t passes = Downward ? from - to + 1 : to - from + 1;
  Variant& counter = LoopVar->Value;
  std::int64_t v = from;
  for (std::int64_t k = 0; k < passes; ++k, v += delta) {
    counter.setInteger(static_cast<std::int32_t>(v));
    if (!pass()) break;
  }
}

inline TfsStatement::LoopScope::~LoopScope() {
  program_.BreakFlag = false;
}

inline void TfsStatement::ReportLine() const {
  // The position's text is made only for a handler.
  if (TfsScript* reporter = Program->LineReporter())
    reporter->reportLine(*Program, UnitName(), SourcePos());
}

}  // namespace kv::engine
