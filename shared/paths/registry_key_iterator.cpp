#include "shared/paths/registry_key_iterator.h"

#include <memory>

#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

// More than enough doublings for any name or value the registry holds.
constexpr int kMaxGrowth = 32;

}  // namespace

RegistryKeyIteratorBase::RegistryKeyIteratorBase(const RegistryKey& key, bool values, bool at_end)
    : key_(key) {
  win::DWORD sub_keys = 0;
  win::DWORD longest_sub_key = 0;
  win::DWORD value_count = 0;
  win::DWORD longest_value_name = 0;
  win::DWORD longest_value = 0;
  win::LONG result = win::RegQueryInfoKey(OwnKey(), nullptr, nullptr, nullptr, &sub_keys,
                                          &longest_sub_key, nullptr, &value_count,
                                          &longest_value_name, &longest_value, nullptr, nullptr);
  key_.Record(result);
  if (result != win::ERROR_SUCCESS)
    return;
  win::DWORD count = values ? value_count : sub_keys;
  longest_name_ = values ? longest_value_name : longest_sub_key;
  longest_data_ = values ? longest_value : 0;
  names_.reserve(count);
  for (win::DWORD i = 0; i < count; ++i) {
    std::vector<char> buffer(longest_name_ + 1);
    for (int growth = 0; growth < kMaxGrowth; ++growth) {
      win::DWORD length = static_cast<win::DWORD>(buffer.size());
      result = values ? win::RegEnumValue(OwnKey(), i, buffer.data(), &length, nullptr, nullptr,
                                          nullptr, nullptr)
                      : win::RegEnumKeyEx(OwnKey(), i, buffer.data(), &length, nullptr, nullptr,
                                          nullptr, nullptr);
      if (result != win::ERROR_MORE_DATA)
        break;
      buffer.assign(buffer.size() * 2, '\0');
    }
    key_.Record(result);
    names_.push_back(result == win::ERROR_SUCCESS ? std::string(buffer.data()) : std::string());
  }
  if (at_end)
    index_ = static_cast<int>(names_.size());
}

std::string RegistryKeyIteratorBase::GetCurrentName() const {
  return InRange() ? names_[index_] : std::string();
}

bool RegistryKeyIteratorBase::SamePosition(const RegistryKeyIteratorBase& other) const {
  return key_ == other.key_ && (index_ == other.index_ || (AtEnd() && other.AtEnd()));
}

RegistryKey::SubKeyIterator& RegistryKey::SubKeyIterator::operator++() {
  ++index_;
  current_.reset();
  return *this;
}

RegistryKey::SubKeyIterator RegistryKey::SubKeyIterator::operator++(int) {
  SubKeyIterator before(*this);
  ++*this;
  return before;
}

RegistryKey::SubKeyIterator& RegistryKey::SubKeyIterator::operator--() {
  --index_;
  current_.reset();
  return *this;
}

RegistryKey::SubKeyIterator RegistryKey::SubKeyIterator::operator--(int) {
  SubKeyIterator before(*this);
  --*this;
  return before;
}

RegistryKey& RegistryKey::SubKeyIterator::Current() const {
  if (!current_) {
    if (InRange())
      current_.emplace(key_, names_[index_]);
    else
      current_.emplace(static_cast<win::HKEY>(nullptr));
  }
  return *current_;
}

RegistryKey::ValueIterator::ValueIterator(const RegistryKey& key, const RegistryValue& value)
    : RegistryKeyIteratorBase(key, true, false) {
  index_ = GetCount() - 1;
  current_.emplace(value);
  readable_ = true;
}

RegistryKey::ValueIterator& RegistryKey::ValueIterator::operator++() {
  ++index_;
  Drop();
  return *this;
}

RegistryKey::ValueIterator RegistryKey::ValueIterator::operator++(int) {
  ValueIterator before(*this);
  ++*this;
  return before;
}

RegistryKey::ValueIterator& RegistryKey::ValueIterator::operator--() {
  --index_;
  Drop();
  return *this;
}

RegistryKey::ValueIterator RegistryKey::ValueIterator::operator--(int) {
  ValueIterator before(*this);
  --*this;
  return before;
}

bool RegistryKey::ValueIterator::IsValid() const {
  if (!InRange())
    return false;
  Current();
  return readable_;
}

void RegistryKey::ValueIterator::Drop() {
  current_.reset();
  readable_ = false;
}

RegistryValue& RegistryKey::ValueIterator::Current() const {
  if (current_)
    return *current_;
  current_.emplace();
  if (!InRange())
    return *current_;
  const std::string& name = names_[index_];
  win::DWORD capacity = longest_data_ > 0 ? longest_data_ : 1;
  for (int growth = 0; growth < kMaxGrowth; ++growth) {
    auto buffer = std::make_unique<win::BYTE[]>(capacity);
    win::DWORD type = 0;
    win::DWORD size = capacity;
    win::LONG result =
        win::RegQueryValueEx(OwnKey(), name.c_str(), nullptr, &type, buffer.get(), &size);
    if (result == win::ERROR_MORE_DATA) {
      capacity *= 2;
      continue;
    }
    if (result == win::ERROR_SUCCESS) {
      current_.emplace(type, std::move(buffer), size, name);
      readable_ = true;
    }
    break;
  }
  return *current_;
}
