#include "platform/native_stack.h"

#include <pthread.h>

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The lowest address of the running thread's stack as the C library reports it.
std::uintptr_t libraryStackLow() {
  pthread_attr_t attr;
  void* low = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  return reinterpret_cast<std::uintptr_t>(low);
}

// The floor never lets a frame below the real stack's end plus the reserve; on the main
// thread (bounds from the limit, not from the map) it may sit higher by the arguments and
// environment above the stack's start, never by more than a little.
TEST(NativeStack, FloorLiesInsideTheThreadsRealStack) {
  const std::uintptr_t floor = kv::detail::computeStackFloor();
  const std::uintptr_t low = libraryStackLow() + kv::NativeStackReserve();
  EXPECT_GE(floor, low);
  EXPECT_LT(floor - low, std::uintptr_t{1} << 20);
  EXPECT_FALSE(kv::NativeStackIsLow());

  std::uintptr_t threadFloor = 0, threadLow = 0;
  std::thread([&] {
    threadFloor = kv::detail::computeStackFloor();
    threadLow = libraryStackLow();
  }).join();
  EXPECT_GT(threadFloor, threadLow);
  EXPECT_LE(threadFloor - threadLow, kv::NativeStackReserve());
}

}  // namespace
