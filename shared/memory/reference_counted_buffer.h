// A counted block of elements, copied on demand when held through a shareable pointer.
#ifndef SHARED_MEMORY_REFERENCE_COUNTED_BUFFER_H_
#define SHARED_MEMORY_REFERENCE_COUNTED_BUFFER_H_

#include <algorithm>
#include <cstdint>
#include <memory>

#include "shared/memory/reference_counter.h"

template <class T, class LockPolicy = VirtualExclusiveAccess<FreeAccess>>
class ReferenceCountedBuffer : public ReferenceCounter<LockPolicy> {
 public:
  explicit ReferenceCountedBuffer(int32_t size = 0, const T* source = nullptr, int32_t length = 0) {
    Allocate(size, source, length);
  }
  ReferenceCountedBuffer(const ReferenceCountedBuffer& other)
      : ReferenceCounter<LockPolicy>(other) {
    Allocate(other.size_, other.data_.get(), other.size_);
  }
  ReferenceCountedBuffer& operator=(const ReferenceCountedBuffer&) = delete;

  // A block of `size` zeroed elements with the first `length` taken from `source`. A length
  // above the size (or below zero) copies no more than the block holds.
  void Allocate(int32_t size, const T* source = nullptr, int32_t length = 0) {
    size_ = std::max<int32_t>(size, 0);
    data_.reset();
    if (size_ == 0)
      return;
    data_ = std::make_unique<T[]>(size_);
    if (source)
      std::copy_n(source, std::clamp<int32_t>(length, 0, size_), data_.get());
  }

  T* GetData() const { return data_.get(); }
  int32_t GetSize() const { return size_; }

 private:
  std::unique_ptr<T[]> data_;
  int32_t size_ = 0;
};

using ByteBuffer = ReferenceCountedBuffer<unsigned char>;
using CharBuffer = ReferenceCountedBuffer<char>;

#endif  // SHARED_MEMORY_REFERENCE_COUNTED_BUFFER_H_
