#include "platform/native_stack.h"

#include <pthread.h>

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The lowest address of the running thread's stack as the C library reports it, plus the
// reserve kept above it (a quarter of a stack too small for the full reserve).
std::uintptr_t libraryFloor() {
  pthread_attr_t attr;
  void* low = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  const std::size_t reserve =
      size > 2 * kv::NativeStackReserve() ? kv::NativeStackReserve() : size / 4;
  return reinterpret_cast<std::uintptr_t>(low) + reserve;
}

// The floor never lets a frame below the real stack's end plus the reserve; on the main
// thread (bounds from the limit, not from the map) it may sit higher by the arguments and
// environment above the stack's start, never by more than a little.
TEST(NativeStack, FloorLiesInsideTheThreadsRealStack) {
  const std::uintptr_t floor = kv::detail::computeStackFloor();
  const std::uintptr_t low = libraryFloor();
  EXPECT_GE(floor, low);
  EXPECT_LT(floor - low, std::uintptr_t{1} << 20);
  EXPECT_FALSE(kv::NativeStackIsLow());

  std::uintptr_t threadFloor = 0, threadLow = 0;
  std::thread([&] {
    threadFloor = kv::detail::computeStackFloor();
    threadLow = libraryFloor();
  }).join();
  EXPECT_EQ(threadFloor, threadLow);
}

}  // namespace
