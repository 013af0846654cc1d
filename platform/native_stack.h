// The native stack left to the running thread, by the thread's real stack bounds (the main
// thread's from its stack limit, other threads' from pthread_getattr_np). Recursive readers
// and evaluators ask it at each level and stop with their own error while a reserve is left
// for the error's unwinding and for the unchecked frames below the last check.
//
//   if (kv::NativeStackIsLow()) fail();
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// Bytes of the thread's stack kept free below the last check.
std::size_t NativeStackReserve();

namespace detail {
// The lowest frame address a check lets pass on this thread; 0 until first computed.
extern constinit thread_local std::uintptr_t stackFloor;
std::uintptr_t computeStackFloor();
}  // namespace detail

// True when the caller's frame is within the reserve of the thread's stack end. The stack
// grows downwards on every platform the program is built for.
inline bool NativeStackIsLow() {
  std::uintptr_t floor = detail::stackFloor;
  if (floor == 0) floor = detail::computeStackFloor();
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < floor;
}

}  // namespace kv
