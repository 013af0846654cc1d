// Lists of owned objects kept as one array and a count that the owner holds, so that the count
// can sit in the owner's padding: most statements, expression parts and paths have short
// lists or none, and a long script holds millions of them. The array has room for the
// count's next power of two, so no capacity is kept.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace kv::engine {

template <class T>
using OwnedArray = std::unique_ptr<std::unique_ptr<T>[]>;

// Puts item at index (0..count), moving the later ones up. Raises onFull() when the count
// would overflow its type.
template <class T, class Count, class OnFull>
T* InsertOwned(OwnedArray<T>& items, Count& count, std::size_t index, std::unique_ptr<T> item,
               OnFull onFull) {
  const std::size_t n = count;
  if (n == std::numeric_limits<Count>::max()) onFull();
  if (n == 0 || std::has_single_bit(n)) {
    // Full: room for twice as many.
    auto grown = std::make_unique<std::unique_ptr<T>[]>(n == 0 ? 1 : 2 * n);
    for (std::size_t i = 0; i < n; ++i) grown[i] = std::move(items[i]);
    items = std::move(grown);
  }
  for (std::size_t i = n; i > index; --i) items[i] = std::move(items[i - 1]);
  items[index] = std::move(item);
  count = static_cast<Count>(n + 1);
  return items[index].get();
}

template <class T, class Count, class OnFull>
T* AppendOwned(OwnedArray<T>& items, Count& count, std::unique_ptr<T> item, OnFull onFull) {
  return InsertOwned(items, count, count, std::move(item), onFull);
}

// Frees the elements first to last, then the array.
template <class T, class Count>
void ClearOwned(OwnedArray<T>& items, Count& count) {
  for (std::size_t i = 0; i < count; ++i) items[i].reset();
  items.reset();
  count = 0;
}

// The same with its count inside (16 bytes in place of a vector's 24), with the few vector
// operations the paths use.
template <class T>
class OwnedList {
 public:
  OwnedList() = default;
  OwnedList(OwnedList&& other) noexcept
      : items_(std::move(other.items_)), count_(std::exchange(other.count_, 0)) {}
  OwnedList& operator=(OwnedList&& other) noexcept {
    OwnedList(std::move(other)).swap(*this);
    return *this;
  }
  ~OwnedList() { ClearOwned(items_, count_); }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::unique_ptr<T>& operator[](std::size_t i) const { return items_[i]; }
  std::unique_ptr<T>& front() const { return items_[0]; }
  std::unique_ptr<T>& back() const { return items_[count_ - 1]; }
  std::unique_ptr<T>* begin() const { return items_.get(); }
  std::unique_ptr<T>* end() const { return items_.get() + count_; }

  T* push_back(std::unique_ptr<T> item) { return insert(count_, std::move(item)); }
  T* insert(std::size_t index, std::unique_ptr<T> item) {
    return InsertOwned(items_, count_, index, std::move(item), [] { throw std::bad_alloc(); });
  }
  void pop_back() { items_[--count_].reset(); }
  void swap(OwnedList& other) noexcept {
    items_.swap(other.items_);
    std::swap(count_, other.count_);
  }

 private:
  OwnedArray<T> items_;
  std::uint32_t count_ = 0;
};

}  // namespace kv::engine
