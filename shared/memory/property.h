// A 32-bit value with four one-byte flags; the executor gives them their meaning.
#ifndef SHARED_MEMORY_PROPERTY_H_
#define SHARED_MEMORY_PROPERTY_H_

#include <array>
#include <cstdint>

class Property {
 public:
  static constexpr int kFlagCount = 4;

  Property() = default;
  Property(const Property&) = default;
  Property& operator=(const Property&) = default;
  virtual ~Property() = default;

  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }
  // Index 0 to 3; others read as 0 and are not written.
  uint8_t GetFlag(int index) const { return index >= 0 && index < kFlagCount ? flags_[index] : 0; }
  void SetFlag(int index, uint8_t flag) {
    if (index >= 0 && index < kFlagCount)
      flags_[index] = flag;
  }
  void Reset() { *this = Property(); }

 private:
  int32_t value_ = 0;
  std::array<uint8_t, kFlagCount> flags_ = {1, 0, 0, 0};
};

#endif  // SHARED_MEMORY_PROPERTY_H_
