// Runs a step when the scope ends, also when an exception leaves it: the finally parts of
// the engine's runs (flags reset, saved scopes put back).
#pragma once

#include <utility>

namespace kv::engine {

template <class F>
class Finally {
 public:
  explicit Finally(F f) : f_(std::move(f)) {}
  ~Finally() { f_(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F f_;
};

}  // namespace kv::engine
