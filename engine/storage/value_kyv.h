// The entry of a registry key or value, INI value or environment value: a KYV with the delimiter
// characters of a mapped value.
#ifndef ENGINE_STORAGE_VALUE_KYV_H_
#define ENGINE_STORAGE_VALUE_KYV_H_

#include "engine/storage/kyv.h"

class ValueKYV : public KYV {
 public:
  static constexpr std::uint32_t kMapped = 0x10000;
  static constexpr std::uint32_t kShortPaths = 0x20000;
  static constexpr std::uint32_t kAppliedInSubtree = 0x40000;

  explicit ValueKYV(std::string name = {},
                    std::uint32_t flags = 0,
                    const std::string& delimiters = {});
  // A ValueKYV is copied whole; any other kind gives its KYV fields only.
  explicit ValueKYV(const KYV& other);
  ValueKYV(const ValueKYV&) = default;
  ValueKYV& operator=(const ValueKYV&) = default;

  bool DiffersFrom(const KYV& other) const override;
  void Dump(Log* log, const std::string& prefix) const override;
  void Serialize(mfc::CArchive& archive) override;

  // Up to four characters, zero-filled.
  std::string GetDelimiters() const;
  void SetDelimiters(const std::string& delimiters);
  std::uint32_t GetDelimiterWord() const { return delimiters_; }

 private:
  std::uint32_t delimiters_ = 0;
};

#endif  // ENGINE_STORAGE_VALUE_KYV_H_
