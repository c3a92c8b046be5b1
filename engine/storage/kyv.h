// One captured item (registry key or value, INI or environment value, file or folder): its name,
// flag word and the optional data location, size, times and counter that the flag word announces.
#ifndef ENGINE_STORAGE_KYV_H_
#define ENGINE_STORAGE_KYV_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Log;

namespace mfc {
class CArchive;
}

class KYV {
 public:
  // Flag word.
  static constexpr std::uint32_t kValue = 0x1;
  static constexpr std::uint32_t kSelected = 0x2;
  static constexpr std::uint32_t kApplied = 0x4;
  static constexpr std::uint32_t kDataWritten = 0x8;
  static constexpr std::uint32_t kExcluded = 0x10;
  static constexpr std::uint32_t kPresent = 0x20;
  static constexpr std::uint32_t kExpanded = 0x40;
  static constexpr std::uint32_t kDisabled = 0x80;
  static constexpr std::uint32_t kCreated = 0x200;
  static constexpr std::uint32_t kHasLocation = 0x01000000;
  static constexpr std::uint32_t kHasCounter = 0x02000000;
  static constexpr std::uint32_t kHasSize = 0x04000000;
  static constexpr std::uint32_t kHasTimes = 0x08000000;

  // Data locations: no data, and data that stays on the live machine.
  static constexpr std::uint64_t kNoData = ~std::uint64_t{0};
  static constexpr std::uint64_t kLiveData = ~std::uint64_t{1};

  explicit KYV(std::string name = {}, std::uint32_t flags = 0);
  KYV(const KYV&) = default;
  KYV& operator=(const KYV&) = default;
  virtual ~KYV() = default;

  virtual std::uint32_t GetInheritedFlagsMask() const { return 0x0F000012; }
  virtual std::uint32_t GetMergedFlagsMask() const { return 0x0F00801E; }
  virtual std::uint32_t GetCopiedFlagsMask() const { return 0x0F008016; }
  // True when storing this entry over `other` would add or change something.
  virtual bool DiffersFrom(const KYV& other) const;
  virtual void Dump(Log* log, const std::string& prefix) const;
  // Writes or reads the archived form, by the archive's direction.
  virtual void Serialize(mfc::CArchive& archive);
  // Takes a 16-bit word and a text; no effect in the record kinds here.
  virtual void ReservedOperation(std::uint16_t /*word*/, const std::string& /*text*/) {}

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::uint32_t GetFlags() const { return flags_; }
  void SetFlags(std::uint32_t flags) { flags_ = flags; }
  void SetFlags(std::uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
  bool HasFlags(std::uint32_t bits) const { return (flags_ & bits) == bits; }
  // Takes `source`'s bits under `mask` and keeps its own elsewhere.
  void TakeFlags(std::uint32_t source, std::uint32_t mask) {
    flags_ = (flags_ & ~mask) | (source & mask);
  }
  std::uint64_t GetDataLocation() const { return data_location_; }
  void SetDataLocation(std::uint64_t location) { data_location_ = location; }
  std::uint64_t GetSize() const { return size_; }
  void SetSize(std::uint64_t size) { size_ = size; }
  std::int16_t GetCounter() const { return counter_; }
  void SetCounter(std::int16_t counter) { counter_ = counter; }
  // Index 0 last-write, 1 creation, 2 last-access time; other indexes read 0 and set nothing.
  std::uint64_t GetTime(int index) const;
  void SetTime(std::uint64_t value, int index);

  bool IsApplicable(bool data_required) const;

  // Same entry: equal value bits and equal lower-cased names. Ordering: keys and folders before
  // values and files, then lower-cased names bytewise.
  bool IsSameEntry(const KYV& other) const;
  bool SortsBefore(const KYV& other) const;
  // Lower-cased names compared bytewise as unsigned characters: negative, 0 or positive.
  static int CompareNames(std::string_view first, std::string_view second);
  // The name with each byte in lower case: two names are the same for CompareNames exactly when
  // their folded forms are equal.
  static std::string FoldName(std::string_view name);

 protected:
  bool HasSizeField() const { return HasFlags(kValue | kHasSize); }
  bool HasTimesField() const { return HasFlags(kValue | kHasTimes); }

 private:
  std::array<std::uint64_t, 3> times_{};
  std::uint64_t data_location_ = kNoData;
  std::uint64_t size_ = 0;
  std::uint32_t flags_;
  std::int16_t counter_ = 0;
  std::string name_;
};

#endif  // ENGINE_STORAGE_KYV_H_
