#include "shared/crypto/check_sum.h"

namespace {

std::uint32_t Fold(std::uint32_t sum, std::uint32_t word) {
  sum += word;
  return (sum << 1) | (sum >> 31);
}

std::uint32_t LittleEndianWord(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t BigEndianTail(const unsigned char* bytes, std::size_t count) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < count; ++i)
    word = (word << 8) | bytes[i];
  return word;
}

}  // namespace

std::uint32_t CheckSum::Compute(const void* data, std::size_t length, std::uint32_t seed) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t sum = seed;
  std::size_t offset = 0;
  for (; length - offset >= 4; offset += 4)
    sum = Fold(sum, LittleEndianWord(bytes + offset));
  if (offset < length)
    sum = Fold(sum, BigEndianTail(bytes + offset, length - offset));
  return sum;
}

void CheckSum::Add(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t offset = 0;
  while (pending_count_ > 0 && offset < length) {
    pending_[pending_count_++ & 3] = bytes[offset++];
    if (pending_count_ == 4) {
      sum_ = Fold(sum_, LittleEndianWord(pending_));
      pending_count_ = 0;
    }
  }
  for (; length - offset >= 4; offset += 4)
    sum_ = Fold(sum_, LittleEndianWord(bytes + offset));
  // Fewer than 4 bytes are left, and none were waiting if any are left.
  for (std::size_t i = 0; offset + i < length; ++i)
    pending_[i & 3] = bytes[offset + i];
  if (offset < length)
    pending_count_ = static_cast<int>(length - offset);
}

std::uint32_t CheckSum::Get() {
  if (pending_count_ > 0) {
    sum_ = Fold(sum_, BigEndianTail(pending_, pending_count_));
    pending_count_ = 0;
  }
  return sum_;
}
