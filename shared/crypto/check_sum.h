// The 32-bit add-and-rotate sum that guards stored data.
#ifndef SHARED_CRYPTO_CHECK_SUM_H_
#define SHARED_CRYPTO_CHECK_SUM_H_

#include <cstddef>
#include <cstdint>

class CheckSum {
 public:
  CheckSum() = default;
  virtual ~CheckSum() = default;

  // Each little-endian 32-bit word w of the data gives sum = rotl1(sum + w); a tail of 1 to 3
  // bytes is folded the same way as a big-endian number.
  static std::uint32_t Compute(const void* data, std::size_t length, std::uint32_t seed);

  // Folds more data in; up to 3 bytes wait for the next call, so pieces sum as the whole would.
  void Add(const void* data, std::size_t length);
  // Folds the waiting bytes and returns the sum; the sum stays for further calls.
  std::uint32_t Get();

 private:
  std::uint32_t sum_ = 0;
  int pending_count_ = 0;
  unsigned char pending_[4] = {};
};

#endif  // SHARED_CRYPTO_CHECK_SUM_H_
