// Sizes a script chooses (a text's length, an array's bounds, a repeat count) are checked
// against one cap before anything is allocated, and an allocation that fails anyway ends the
// run with the platform's "Out of memory" rather than aborting the process.
//
//   CheckScriptSize(n);                       // a text of n bytes is about to be made
//   return OutOfMemoryAsError([&] { ... });   // at the entry of a run
//   return HostCall([&] { return CallEvent(...); });  // where the engine calls the host
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/runtime/values/errors.h"

namespace kv::engine {

// The most bytes one value that a script sizes may take. Joined texts meet the same bound.
inline constexpr std::size_t kMaxScriptValueBytes = std::size_t{256} << 20;

// Operands and operators of one expression; a longer one is the compile error
// "Expression too complex", found by the translator as the parts are read and by the
// expression as its nodes are added.
inline constexpr int kMaxExpressionNodes = 4096;

// Raises "Out of memory" when `bytes` is over the cap.
inline void CheckScriptSize(std::size_t bytes) {
  if (bytes > kMaxScriptValueBytes) raise(msg::kOutOfMemory);
}

// Runs f; an allocation failure inside it (the allocator's or a container's length limit)
// leaves as the script error "Out of memory". Script errors pass unchanged.
template <class F>
decltype(auto) OutOfMemoryAsError(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const std::bad_alloc&) {
    raise(msg::kOutOfMemory);
  } catch (const std::length_error&) {
    raise(msg::kOutOfMemory);
  }
}

// Runs a call into the host (a registered routine, a class member, a property, an automation
// member). The host's own failures, std::runtime_error and its kinds, leave as the script error
// with their text, and an allocation failure as "Out of memory", so that a script's except
// block sees them; a script error passes unchanged. Any other exception is a programming error
// and passes on as it is, past every except block of the script.
template <class F>
decltype(auto) HostCall(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const ScriptError&) {
    throw;
  } catch (const std::runtime_error& e) {
    raise(e.what());
  } catch (const std::bad_alloc&) {
    raise(msg::kOutOfMemory);
  } catch (const std::length_error&) {
    raise(msg::kOutOfMemory);
  }
}

}  // namespace kv::engine
