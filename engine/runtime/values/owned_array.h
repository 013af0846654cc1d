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
// operations the paths use. A list of one element keeps it in place of the array: most paths
// have one step, and most steps one argument or none.
template <class T>
class OwnedList {
 public:
  OwnedList() noexcept : one_() {}
  OwnedList(OwnedList&& other) noexcept : one_() { take(other); }
  OwnedList& operator=(OwnedList&& other) noexcept {
    if (this != &other) {
      clear();
      take(other);
    }
    return *this;
  }
  ~OwnedList() {
    clear();
    one_.~unique_ptr();
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::unique_ptr<T>& operator[](std::size_t i) const { return data()[i]; }
  std::unique_ptr<T>& front() const { return data()[0]; }
  std::unique_ptr<T>& back() const { return data()[count_ - 1]; }
  // The element of a list of one (size() == 1), where it is kept.
  std::unique_ptr<T>& only() const { return const_cast<std::unique_ptr<T>&>(one_); }
  std::unique_ptr<T>* begin() const { return data(); }
  std::unique_ptr<T>* end() const { return data() + count_; }

  T* push_back(std::unique_ptr<T> item) { return insert(count_, std::move(item)); }
  T* insert(std::size_t index, std::unique_ptr<T> item) {
    const std::size_t n = count_;
    if (n == std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    if (n == 0) {
      one_ = std::move(item);
      count_ = 1;
      return one_.get();
    }
    if (n == 1 || std::has_single_bit(n)) {
      // Full: room for twice as many, in an array from now on.
      auto grown = std::make_unique<std::unique_ptr<T>[]>(2 * n);
      std::unique_ptr<T>* const old = data();
      for (std::size_t i = 0; i < n; ++i) grown[i] = std::move(old[i]);
      if (n == 1) {
        one_.~unique_ptr();
        many_ = grown.release();
      } else {
        delete[] many_;
        many_ = grown.release();
      }
    }
    for (std::size_t i = n; i > index; --i) many_[i] = std::move(many_[i - 1]);
    many_[index] = std::move(item);
    count_ = static_cast<std::uint32_t>(n + 1);
    return many_[index].get();
  }
  void pop_back() {
    data()[count_ - 1].reset();
    if (count_ == 2) {
      // Back to one element, kept in place.
      std::unique_ptr<T> last = std::move(many_[0]);
      delete[] many_;
      new (&one_) std::unique_ptr<T>(std::move(last));
    }
    --count_;
  }
  void swap(OwnedList& other) noexcept {
    OwnedList held(std::move(other));
    other.take(*this);
    take(held);
  }

 private:
  std::unique_ptr<T>* data() const {
    return count_ <= 1 ? const_cast<std::unique_ptr<T>*>(&one_) : many_;
  }
  // Frees the elements first to last, then the array; the list is left empty.
  void clear() noexcept {
    std::unique_ptr<T>* const items = data();
    for (std::size_t i = 0; i < count_; ++i) items[i].reset();
    if (count_ > 1) {
      delete[] many_;
      new (&one_) std::unique_ptr<T>();
    }
    count_ = 0;
  }
  // Takes the elements of other, which is left empty; this list must be empty.
  void take(OwnedList& other) noexcept {
    if (other.count_ <= 1) {
      one_ = std::move(other.one_);
    } else {
      one_.~unique_ptr();
      many_ = other.many_;
      new (&other.one_) std::unique_ptr<T>();
    }
    count_ = std::exchange(other.count_, 0);
  }

  // count_ <= 1: one_ holds the element (or nothing); otherwise many_ is the array, with room
  // for the count's next power of two.
  union {
    std::unique_ptr<T> one_;
    std::unique_ptr<T>* many_;
  };
  std::uint32_t count_ = 0;
};

}  // namespace kv::engine
