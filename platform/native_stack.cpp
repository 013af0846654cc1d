#include "platform/native_stack.h"

#include <pthread.h>


namespace kv {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The largest expression the script engine accepts is evaluated by recursion without a check
// between its nodes, and an error's unwinding needs room of its own: the reserve covers both,
// four times over under the sanitizers' larger frames.
constexpr std::size_t kReserve = std::size_t{kSanitized ? 4 : 1} << 20;

}  // namespace

std::size_t NativeStackReserve() {
  return kReserve;
}

namespace detail {

thread_local std::uintptr_t stackFloor = 0;

std::uintptr_t computeStackFloor() {
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
  }
  const auto base = reinterpret_cast<std::uintptr_t>(low);
  // A stack too small for the reserve keeps a quarter of itself instead.
  const std::size_t reserve = size > 2 * kReserve ? kReserve : size / 4;
  stackFloor = base == 0 ? 1 : base + reserve;
  return stackFloor;
}

}  // namespace detail

}  // namespace kv
