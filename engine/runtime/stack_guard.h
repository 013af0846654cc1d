// The native stack left to the running thread. Script calls nest native frames of very
// different sizes (a call inside an argument is a chain of evaluations of its own, larger
// still under the sanitizers), so a count of script calls cannot tell when the thread's stack
// runs out. Each script call and each nested evaluation compares its own frame with the
// thread's real stack bounds instead, and stops the run with "Stack overflow" while a reserve
// is left for the error's unwinding and for the unchecked frames below the last check.
//
//   CheckNativeStack();   // at the top of a recursive evaluation step
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv::engine {

// Bytes of the thread's stack kept free below the last check.
std::size_t NativeStackReserve();

namespace detail {
// The lowest frame address a check lets pass on this thread; 0 until first computed.
extern thread_local std::uintptr_t stackFloor;
std::uintptr_t computeStackFloor();
[[noreturn]] void nativeStackExhausted();
}  // namespace detail

// Raises "Stack overflow" when the caller's frame is within the reserve of the thread's
// stack end. The stack grows downwards on every platform the program is built for.
inline void CheckNativeStack() {
  std::uintptr_t floor = detail::stackFloor;
  if (floor == 0) floor = detail::computeStackFloor();
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < floor)
    detail::nativeStackExhausted();
}

}  // namespace kv::engine
