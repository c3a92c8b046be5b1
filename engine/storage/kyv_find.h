// The search predicate of catalog iterators: a wild-card name pattern and a flag test. Entries
// that are not present never match.
#ifndef ENGINE_STORAGE_KYV_FIND_H_
#define ENGINE_STORAGE_KYV_FIND_H_

#include <cstdint>
#include <string>

#include "engine/storage/kyv.h"
#include "shared/memory/find.h"
#include "shared/paths/wild_card_string.h"

class KYVFind;
using KYVFindPtr = ShareableReferenceCounterPtr<KYVFind>;

class KYVFind : public TFind<KYV> {
 public:
  explicit KYVFind(std::uint32_t mask = 0, std::uint32_t value = 0, std::string pattern = {});
  KYVFind(const KYVFind& other) = default;

  bool Matches(const KYV& entry) const override;
  virtual KYVFindPtr Clone() const;
  // Mask bit 0x1 set and value bit 0x1 clear: keys and folders only.
  virtual bool IsContainersOnly() const;
  virtual void SetContainersOnly(bool on);
  // Mask and value bit 0x2 both set: selected entries only.
  virtual bool IsSelectedOnly() const;
  virtual void SetSelectedOnly(bool on);

  std::uint32_t GetMask() const { return mask_; }
  std::uint32_t GetValue() const { return value_; }
  const WildCardString& GetPattern() const { return pattern_; }

 private:
  WildCardString pattern_;
  std::uint32_t mask_;
  std::uint32_t value_;
};

#endif  // ENGINE_STORAGE_KYV_FIND_H_
