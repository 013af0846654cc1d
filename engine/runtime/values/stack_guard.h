// The native stack guard of script runs. Script calls nest native frames of very different
// sizes (a call inside an argument is a chain of evaluations of its own, larger still under
// the sanitizers), so a count of script calls cannot tell when the thread's stack runs out.
// Each script call and each nested evaluation compares its own frame with the thread's real
// stack bounds instead, and stops the run with "Stack overflow" while room is left.
//
//   CheckNativeStack();   // at the top of a recursive evaluation step
#pragma once

#include "engine/runtime/values/errors.h"
#include "platform/native_stack.h"

namespace kv::engine {

// Raises "Stack overflow" when the thread's native stack is nearly used up.
inline void CheckNativeStack() {
  if (kv::NativeStackIsLow()) [[unlikely]]
    raise(msg::kStackOverflow);
}

}  // namespace kv::engine
