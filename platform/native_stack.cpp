#include "platform/native_stack.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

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

constinit thread_local std::uintptr_t stackFloor = 0;

namespace {

// The main thread's stack grows down from the top of its mapping as far as the soft limit.
// pthread_getattr_np finds that top by reading the whole /proc/self/maps, the larger part of a
// short run's system time. The kernel puts the program's file name last, just below the top,
// so the top is found from there; a margin above it keeps the floor on the safe side should
// the name stand lower. Without a limit or the name the map is read after all.
bool mainThreadStack(void*& low, std::size_t& size) {
  if (getpid() != gettid()) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (name == nullptr) return false;
  constexpr std::uintptr_t kMargin = std::uintptr_t{64} << 10;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t nameEnd = reinterpret_cast<std::uintptr_t>(name) + std::strlen(name) + 1;
  const std::uintptr_t top = (nameEnd + page - 1) / page * page + kMargin;
  const auto wanted = static_cast<std::uintptr_t>(limit.rlim_cur);
  if (wanted >= top) return false;
  low = reinterpret_cast<void*>(top - wanted);
  size = wanted;
  return true;
}

}  // namespace

std::uintptr_t computeStackFloor() {
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_t attr;
  if (!mainThreadStack(low, size) && pthread_getattr_np(pthread_self(), &attr) == 0) {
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
