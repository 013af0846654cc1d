// Intrusive reference counting for the objects a script value shares: texts, arrays and
// dispatch interfaces. The engine runs on one thread, so the count is a plain integer.
#pragma once

#include <cstdint>
#include <utility>

namespace kv::engine {

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  void addRef() const noexcept { ++refs_; }
  // Frees the object when the last reference goes.
  void release() const noexcept {
    if (--refs_ == 0) delete this;
  }
  std::uint32_t refCount() const noexcept { return refs_; }

 private:
  mutable std::uint32_t refs_ = 0;
};

// A counted reference to a RefCounted object; nullptr is allowed.
template <class T>
class IntrusivePtr {
 public:
  IntrusivePtr() noexcept = default;
  IntrusivePtr(T* p) noexcept : p_(p) {  // NOLINT: adopting a fresh object reads naturally
    if (p_) p_->addRef();
  }
  IntrusivePtr(const IntrusivePtr& o) noexcept : IntrusivePtr(o.p_) {}
  IntrusivePtr(IntrusivePtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  IntrusivePtr(const IntrusivePtr<U>& o) noexcept : IntrusivePtr(o.get()) {}
  ~IntrusivePtr() {
    if (p_) p_->release();
  }
  IntrusivePtr& operator=(IntrusivePtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const IntrusivePtr& a, const IntrusivePtr& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

// Creates a counted object: the one place where such objects are allocated.
template <class T, class... Args>
IntrusivePtr<T> makeIntrusive(Args&&... args) {
  return IntrusivePtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace kv::engine
