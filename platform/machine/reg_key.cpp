#include "platform/machine/reg_key.h"

#include <algorithm>
#include <chrono>

namespace machine {

FileTime FileTimeNow() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
  return kUnixEpochFileTime + static_cast<FileTime>(ticks);
}

char16_t FoldChar(char16_t c) {
  if (c < 0x80)
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F))
    return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F)
    return static_cast<char16_t>(c - 0x50);
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, except 0x139-0x148 and 0x179-0x17E where
    // the pairs start on odd numbers.
    bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool lower = odd_pairs ? (c % 2 == 0) : (c % 2 == 1);
    return lower ? static_cast<char16_t>(c - 1) : c;
  }
  if (c == 0xFF)
    return 0x178;
  if (c == 0x192)
    return 0x191;
  return c;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (auto& c : folded)
    c = FoldChar(c);
  return folded;
}

RegKey::RegKey(std::u16string name, FileTime modified)
    : name_(std::move(name)),
      folded_(FoldName(name_)),
      modified_(modified),
      cursor_(values_.end()) {}

RegKey::~RegKey() {
  std::vector<std::unique_ptr<RegKey>> pending = std::move(subkeys_);
  while (!pending.empty()) {
    std::unique_ptr<RegKey> key = std::move(pending.back());
    pending.pop_back();
    for (auto& sub : key->subkeys_)
      pending.push_back(std::move(sub));
    key->subkeys_.clear();
  }
}

std::size_t RegKey::LowerBound(const std::u16string& folded) const {
  auto it = std::lower_bound(subkeys_.begin(), subkeys_.end(), folded,
                             [](const std::unique_ptr<RegKey>& key, const std::u16string& name) {
                               return key->folded_ < name;
                             });
  return static_cast<std::size_t>(it - subkeys_.begin());
}

RegKey* RegKey::FindSubkey(std::u16string_view name) {
  return const_cast<RegKey*>(static_cast<const RegKey*>(this)->FindSubkey(name));
}

const RegKey* RegKey::FindSubkey(std::u16string_view name) const {
  auto folded = FoldName(name);
  auto at = LowerBound(folded);
  if (at < subkeys_.size() && subkeys_[at]->folded_ == folded)
    return subkeys_[at].get();
  return nullptr;
}

RegKey& RegKey::AddSubkey(std::u16string_view name, FileTime modified, bool* created) {
  auto folded = FoldName(name);
  auto at = LowerBound(folded);
  if (at < subkeys_.size() && subkeys_[at]->folded_ == folded) {
    if (created)
      *created = false;
    return *subkeys_[at];
  }
  if (created)
    *created = true;
  auto key = std::make_unique<RegKey>(std::u16string(name), modified);
  return **subkeys_.insert(subkeys_.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
}

bool RegKey::RemoveSubkey(std::u16string_view name) {
  auto folded = FoldName(name);
  auto at = LowerBound(folded);
  if (at >= subkeys_.size() || subkeys_[at]->folded_ != folded)
    return false;
  subkeys_.erase(subkeys_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

RegKey* RegKey::Find(const KeyPath& path) {
  return const_cast<RegKey*>(static_cast<const RegKey*>(this)->Find(path));
}

const RegKey* RegKey::Find(const KeyPath& path) const {
  const RegKey* key = this;
  for (const auto& part : path) {
    key = key->FindSubkey(part);
    if (!key)
      return nullptr;
  }
  return key;
}

const RegValue& RegKey::value(std::size_t index) const {
  if (cursor_ == values_.end() || cursor_index_ > index) {
    cursor_ = values_.begin();
    cursor_index_ = 0;
  }
  while (cursor_index_ < index) {
    ++cursor_;
    ++cursor_index_;
  }
  return *cursor_;
}

const RegValue* RegKey::FindValue(std::u16string_view name) const {
  auto it = value_index_.find(FoldName(name));
  return it == value_index_.end() ? nullptr : &*it->second;
}

void RegKey::SetValue(RegValue value) {
  auto folded = FoldName(value.name);
  auto it = value_index_.find(folded);
  if (it != value_index_.end()) {
    it->second->type = value.type;
    it->second->data = std::move(value.data);
    return;
  }
  values_.push_back(std::move(value));
  value_index_.emplace(std::move(folded), std::prev(values_.end()));
}

bool RegKey::RemoveValue(std::u16string_view name) {
  auto it = value_index_.find(FoldName(name));
  if (it == value_index_.end())
    return false;
  cursor_ = values_.end();
  values_.erase(it->second);
  value_index_.erase(it);
  return true;
}

std::unique_ptr<RegKey> RegKey::Clone(std::u16string name) const {
  auto copy = std::make_unique<RegKey>(std::move(name), modified_);
  copy->class_name_ = class_name_;
  copy->options_ = options_;
  for (const auto& value : values_)
    copy->SetValue(value);
  copy->subkeys_.reserve(subkeys_.size());
  for (const auto& sub : subkeys_)
    copy->subkeys_.push_back(sub->Clone(sub->name_));
  return copy;
}

bool RegKey::SameContent(const RegKey& other) const {
  if (name_ != other.name_ || modified_ != other.modified_ || class_name_ != other.class_name_ ||
      options_ != other.options_ || values_ != other.values_ ||
      subkeys_.size() != other.subkeys_.size())
    return false;
  for (std::size_t i = 0; i < subkeys_.size(); ++i) {
    if (!subkeys_[i]->SameContent(*other.subkeys_[i]))
      return false;
  }
  return true;
}

}  // namespace machine
