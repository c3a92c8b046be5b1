#include "engine/storage/kyv_find.h"

KYVFind::KYVFind(std::uint32_t mask, std::uint32_t value, std::string pattern)
    : pattern_(std::move(pattern)), mask_(mask), value_(value) {}

bool KYVFind::Matches(const KYV& entry) const {
  if (!(entry.GetFlags() & KYV::kPresent))
    return false;
  if (mask_ != 0 && (entry.GetFlags() & mask_) != value_)
    return false;
  return pattern_.GetPattern().empty() || pattern_.Matches(entry.GetName(), false);
}

KYVFindPtr KYVFind::Clone() const {
  return KYVFindPtr(new KYVFind(*this));
}

bool KYVFind::IsContainersOnly() const {
  return (mask_ & KYV::kValue) && !(value_ & KYV::kValue);
}

void KYVFind::SetContainersOnly(bool on) {
  mask_ = on ? mask_ | KYV::kValue : mask_ & ~KYV::kValue;
  value_ &= ~KYV::kValue;
}

bool KYVFind::IsSelectedOnly() const {
  return (mask_ & KYV::kSelected) && (value_ & KYV::kSelected);
}

void KYVFind::SetSelectedOnly(bool on) {
  if (on) {
    mask_ |= KYV::kSelected;
    value_ |= KYV::kSelected;
  } else {
    mask_ &= ~KYV::kSelected;
    value_ &= ~KYV::kSelected;
  }
}
