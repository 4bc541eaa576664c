// A growable array for the run's own lists (planned members, files, journal bytes). The
// stub is built for size, and every std::vector element type would bring its own copy of the
// growing code; here one function grows them all, by moving the bytes: the elements are
// plain records, numbers and WideStrings, which own one pointer and can be moved that way.
#pragma once

#include <cstdint>
#include <new>

// Returns a block of newCapacity bytes holding the first usedBytes of old, which it frees.
// Memory running out ends the run as it does for every text (WideString).
void* growBlock(void* old, uint32_t usedBytes, uint32_t newCapacity);

template <typename T>
class GrowingArray {
 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() {
    for (uint32_t i = 0; i < size_; ++i) data_[i].~T();
    ::operator delete(data_);
  }

  // A new element at the end, value-initialised.
  T& add() {
    if (size_ == capacity_) {
      const uint32_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
      data_ = static_cast<T*>(growBlock(data_, size_ * sizeof(T), capacity * sizeof(T)));
      capacity_ = capacity;
    }
    return *new (&data_[size_++]) T();
  }
  uint32_t size() const { return size_; }
  T& operator[](uint32_t i) { return data_[i]; }
  const T& operator[](uint32_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};
