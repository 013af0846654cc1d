// Process set-up for programs that run scripts, called first thing in main.
//
// The script engine runs on the GUI thread, because scripts drive widgets, and guards its
// recursion by the stack that thread really has: the main thread is given a large stack so
// that deep but sound scripts find room. A failed allocation must reach the engine as
// std::bad_alloc, which it turns into the script error "Out of memory": allocators that
// abort without a new-handler (mimalloc's operator new) are given one that throws.
#pragma once

#include <cstddef>

namespace kv {

// The main thread's stack size for programs that run scripts.
inline constexpr std::size_t kMainStackSize = std::size_t{64} << 20;

// Raises the soft stack limit of the process to `bytes` (not beyond the hard limit, never
// lowering it). The kernel grows the main thread's stack on demand up to the soft limit, and
// leaves at least 128 MiB below the stack's top free for that growth, so the larger stack
// is the same thread's. Threads started later keep the default size they were given at start.
// Call it before anything has taken the thread's stack bounds.
void GrowMainStack(std::size_t bytes = kMainStackSize);

// GrowMainStack, and a new-handler that throws std::bad_alloc when none is installed.
void PrepareProcessForScripts();

}  // namespace kv
