// A frame of one call on the native stack: the arguments of a call (all evaluated before any
// parameter is written) or the caller's locals of a recursive call. Up to eight live in place;
// longer lists take the heap. Values are made in place as they are added, straight from the
// expression or item that gives them, and only those are destroyed.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "engine/runtime/values/variant.h"

namespace kv::engine {

class ArgValues {
 public:
  explicit ArgValues(std::size_t capacity)
      : data_(capacity > kSmall ? static_cast<Variant*>(::operator new(capacity * sizeof(Variant)))
                                : small()) {}
  ~ArgValues() {
    std::destroy_n(data_, size_);
    if (data_ != small()) ::operator delete(data_);
  }
  ArgValues(const ArgValues&) = delete;
  ArgValues& operator=(const ArgValues&) = delete;

  void push(Variant&& v) {
    new (data_ + size_) Variant(std::move(v));
    ++size_;
  }
  // Adds the value make() gives, made in place; nothing is added when it raises.
  template <class Make>
  void emplace(Make&& make) {
    new (data_ + size_) Variant(make());
    ++size_;
  }
  Variant* data() { return data_; }
  Variant& operator[](std::size_t i) { return data_[i]; }

 private:
  static constexpr std::size_t kSmall = 8;
  Variant* small() { return std::launder(reinterpret_cast<Variant*>(storage_)); }
  alignas(Variant) unsigned char storage_[kSmall * sizeof(Variant)];
  Variant* data_;
  std::size_t size_ = 0;
};

}  // namespace kv::engine
