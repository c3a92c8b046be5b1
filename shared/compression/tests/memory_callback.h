// A caller's callback over memory for the compression tests: input handed out in chunks of at
// most `chunk` bytes, output collected, and a refusal after a number of writes.
#ifndef SHARED_COMPRESSION_TESTS_MEMORY_CALLBACK_H_
#define SHARED_COMPRESSION_TESTS_MEMORY_CALLBACK_H_

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shared/compression/compression.h"

using Bytes = std::vector<std::uint8_t>;

class MemoryCallBack : public ICompression::CallBack {
 public:
  explicit MemoryCallBack(Bytes input = {}, std::size_t chunk = 1 << 20)
      : input_(std::move(input)), chunk_(chunk) {}

  unsigned int Read(void* buffer, unsigned int size) override {
    ++reads;
    const std::size_t count =
        std::min({static_cast<std::size_t>(size), chunk_, input_.size() - read_at_});
    if (count != 0) {
      std::memcpy(buffer, input_.data() + read_at_, count);
    }
    read_at_ += count;
    return static_cast<unsigned int>(count);
  }

  bool Write(const void* data, unsigned int size) override {
    ++writes;
    if (size == 0) {
      ++final_writes;
    }
    if (writes > refuse_after) {
      return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    output.insert(output.end(), bytes, bytes + size);
    return true;
  }

  std::size_t read_position() const { return read_at_; }

  std::atomic<int> reads{0};
  std::atomic<int> writes{0};
  std::atomic<int> final_writes{0};
  int refuse_after = 1 << 30;
  Bytes output;

 private:
  Bytes input_;
  std::size_t chunk_;
  std::size_t read_at_ = 0;
};

#endif  // SHARED_COMPRESSION_TESTS_MEMORY_CALLBACK_H_
