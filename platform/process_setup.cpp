/*
 * Raises the soft stack limit toward a requested size and installs a throwing new-handler when
 * none exists.
 */
#include "platform/process_setup.h"

#include <sys/resource.h>

#include <new>

namespace kv {

void GrowMainStack(std::size_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  const auto wanted = static_cast<rlim_t>(bytes);
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
  // The new soft limit is capped at the hard limit when that is lower than the wanted size.
  limit.rlim_cur =
      limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted ? wanted : limit.rlim_max;
  setrlimit(RLIMIT_STACK, &limit);
}

void PrepareProcessForScripts() {
  GrowMainStack();
  if (!std::get_new_handler()) std::set_new_handler([] { throw std::bad_alloc(); });
}

}  // namespace kv
