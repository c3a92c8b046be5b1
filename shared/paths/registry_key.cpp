#include "shared/paths/registry_key.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/registry_value.h"
#include "shared/time/system_information.h"

namespace {

constexpr int kMaxGrowth = 32;
// Windows keeps registry trees no deeper than this.
constexpr int kMaxDepth = 512;

bool IsPredefined(win::HKEY key) {
  auto value = reinterpret_cast<win::ULONG_PTR>(key);
  return value >= 0x80000000u && value <= 0x80000006u;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// True when the key at `inner` is the key at `outer` or lies below it; false when either path is
// not known.
bool IsWithin(const std::string& inner, const std::string& outer) {
  auto outer_parts = Components(outer);
  auto inner_parts = Components(inner);
  if (outer_parts.empty() || inner_parts.size() < outer_parts.size())
    return false;
  for (std::size_t i = 0; i < outer_parts.size(); ++i) {
    if (StringUtility::CompareNoCase(outer_parts[i], inner_parts[i]) != 0)
      return false;
  }
  return true;
}

}  // namespace

RegistryKey::KeyHandle::~KeyHandle() {
  if (open && key)
    win::RegCloseKey(key);
}

RegistryKey::RegistryKey(win::HKEY key, win::REGSAM access)
    : parent_(new KeyHandle), own_(new KeyHandle) {
  if (!key || IsPredefined(key)) {
    own_->key = key;
    own_->path = RegistryPath::LongRootName(key);
    return;
  }
  win::HKEY reopened = nullptr;
  if (Record(win::RegOpenKeyEx(key, "", 0, access, &reopened))) {
    own_->key = reopened;
    own_->open = true;
  }
}

RegistryKey::RegistryKey(const RegistryKey& parent, const std::string& name)
    : parent_(parent.own_), own_(new KeyHandle), name_(name) {}

RegistryKey::RegistryKey(const std::string& path) : own_(new KeyHandle) {
  RegistryPath registry_path(path);
  parent_ = new KeyHandle(registry_path.GetRootKey());
  parent_->path = RegistryPath::LongRootName(parent_->key);
  name_ = registry_path.GetRemainder();
}

RegistryKey::RegistryKey(const RegistryKey& other) {
  Assign(other);
}

RegistryKey& RegistryKey::operator=(const RegistryKey& other) {
  if (this != &other)
    Assign(other);
  return *this;
}

void RegistryKey::Assign(const RegistryKey& other) {
  parent_ = other.parent_->key ? other.parent_ : ReferenceCounterPtr<KeyHandle>(new KeyHandle);
  own_ = other.own_->key ? other.own_ : ReferenceCounterPtr<KeyHandle>(new KeyHandle);
  name_ = other.name_;
  last_error_ = other.last_error_;
}

win::HKEY RegistryKey::BaseKey() const {
  return parent_->key ? parent_->key : own_->key;
}

void RegistryKey::Hold(win::HKEY opened) {
  const std::string& base = parent_->key ? parent_->path : own_->path;
  own_->path = base.empty() || name_.empty() ? base : base + "\\" + name_;
  own_->key = opened;
  own_->open = true;
}

bool RegistryKey::Record(win::LONG result) {
  last_error_ = result;
  return result == win::ERROR_SUCCESS;
}

bool RegistryKey::Exists() {
  if (IsOpen())
    return true;
  if (!Open(win::KEY_ENUMERATE_SUB_KEYS))
    return false;
  Close();
  return true;
}

bool RegistryKey::Open(win::REGSAM access) {
  if (IsOpen())
    return true;
  win::HKEY opened = nullptr;
  if (!Record(win::RegOpenKeyEx(BaseKey(), name_.c_str(), 0, access, &opened)))
    return false;
  Hold(opened);
  return true;
}

void RegistryKey::Close() {
  if (own_->open && own_->key)
    Record(win::RegCloseKey(own_->key));
  own_->key = nullptr;
  own_->open = false;
  own_->path.clear();
}

bool RegistryKey::Create(win::DWORD options, win::REGSAM access) {
  if (IsOpen())
    Close();
  win::HKEY created = nullptr;
  win::DWORD disposition = 0;
  if (!Record(win::RegCreateKeyEx(BaseKey(), name_.c_str(), 0, "key", options, access, nullptr,
                                  &created, &disposition)))
    return false;
  Hold(created);
  return true;
}

bool RegistryKey::CopyInto(RegistryKey& target, int depth) {
  if (depth > kMaxDepth) {
    last_error_ = static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  bool whole = true;
  for (auto value = BeginValues(); !value.AtEnd(); ++value) {
    // A value that cannot be read or written leaves the copy incomplete.
    if (!value.IsValid() || !target.SetValue(*value)) {
      whole = false;
      last_error_ =
          target.last_error_ ? target.last_error_ : static_cast<win::LONG>(win::ERROR_PARTIAL_COPY);
    }
  }
  for (auto sub_key = BeginSubKeys(); !sub_key.AtEnd(); ++sub_key) {
    std::string name = sub_key.GetCurrentName();
    RegistryKey source(*this, name);
    RegistryKey copy(target, name);
    if (name.empty() || !source.Open(kFullAccess)) {
      last_error_ = name.empty() ? last_error_ : source.last_error_;
      return false;
    }
    if (!copy.Create(0, kFullAccess)) {
      last_error_ = copy.last_error_;
      return false;
    }
    if (!source.CopyInto(copy, depth + 1)) {
      last_error_ = source.last_error_;
      return false;
    }
  }
  return whole;
}

bool RegistryKey::MoveTo(RegistryKey& new_parent) {
  if (*this == new_parent || !IsOpen() || !new_parent.IsOpen())
    return false;
  // A copy inside the source would be copied again and again until the registry's depth ends it.
  if (IsWithin(new_parent.own_->path, own_->path)) {
    last_error_ = static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  Path name(name_);
  std::string leaf = name.HasRemainder() ? name.GetLastComponent() : name.GetRoot();
  if (leaf.empty()) {
    last_error_ = static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  RegistryKey target(new_parent, leaf);
  if (!target.Create(0, kFullAccess)) {
    last_error_ = target.last_error_;
    return false;
  }
  // Nothing is deleted unless every value and subkey arrived.
  if (!CopyInto(target, 0))
    return false;
  RegistryKey parent(*this);
  parent.own_ = new KeyHandle;
  parent.name_ = name.HasRemainder() ? name.GetParent().GetString() : std::string();
  if (!parent.Open(kFullAccess)) {
    last_error_ = parent.last_error_;
    return false;
  }
  Close();
  bool deleted = parent.DeleteSubKey(leaf);
  last_error_ = parent.last_error_;
  return deleted;
}

bool RegistryKey::DeleteSubKey(const std::string& name) {
  if (!IsOpen())
    return false;
  if (SystemInformation::Instance().IsWindowsNT()) {
    RegistryKey sub_key(*this, name);
    if (!sub_key.Open(kFullAccess)) {
      last_error_ = sub_key.last_error_;
      return false;
    }
    for (auto child = sub_key.BeginSubKeys(); !child.AtEnd(); ++child) {
      if (!sub_key.DeleteSubKey(child.GetCurrentName())) {
        last_error_ = sub_key.last_error_;
        return false;
      }
    }
    sub_key.Close();
  }
  return Record(win::RegDeleteKey(own_->key, name.c_str()));
}

win::DWORD RegistryKey::GetSubKeyCount() {
  win::DWORD count = 0;
  Record(win::RegQueryInfoKey(own_->key, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr));
  return count;
}

win::DWORD RegistryKey::GetValueCount() {
  win::DWORD count = 0;
  Record(win::RegQueryInfoKey(own_->key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &count, nullptr, nullptr, nullptr, nullptr));
  return count;
}

RegistryKey::SubKeyIterator RegistryKey::BeginSubKeys() const {
  return SubKeyIterator(*this, false);
}

RegistryKey::SubKeyIterator RegistryKey::EndSubKeys() const {
  return SubKeyIterator(*this, true);
}

RegistryKey::ValueIterator RegistryKey::BeginValues() const {
  return ValueIterator(*this, false);
}

RegistryKey::ValueIterator RegistryKey::EndValues() const {
  return ValueIterator(*this, true);
}

RegistryKey::ValueIterator RegistryKey::FindValue(const std::string& name) {
  if (!IsOpen())
    return EndValues();
  win::DWORD size = 0;
  win::LONG result =
      win::RegQueryValueEx(own_->key, name.c_str(), nullptr, nullptr, nullptr, &size);
  Record(result);
  if (result != win::ERROR_SUCCESS && result != win::ERROR_MORE_DATA)
    return EndValues();
  win::DWORD capacity = size > 0 ? size : 1;
  for (int growth = 0; growth < kMaxGrowth; ++growth) {
    auto buffer = std::make_unique<win::BYTE[]>(capacity);
    win::DWORD type = 0;
    size = capacity;
    result = win::RegQueryValueEx(own_->key, name.c_str(), nullptr, &type, buffer.get(), &size);
    Record(result);
    if (result == win::ERROR_MORE_DATA) {
      capacity *= 2;
      continue;
    }
    if (result != win::ERROR_SUCCESS)
      break;
    return ValueIterator(*this, RegistryValue(type, std::move(buffer), size, name));
  }
  return EndValues();
}

bool RegistryKey::SetValue(const RegistryValue& value) {
  if (!IsOpen())
    return false;
  return Record(win::RegSetValueEx(own_->key, value.GetName().c_str(), 0, value.GetType(),
                                   value.GetData(), value.GetSize()));
}

bool RegistryKey::DeleteValue(const std::string& name) {
  if (!IsOpen())
    return false;
  return Record(win::RegDeleteValue(own_->key, name.c_str()));
}

bool RegistryKey::LoadHive(const std::string& file) {
  return Record(win::RegLoadKey(BaseKey(), name_.c_str(), file.c_str()));
}

bool RegistryKey::SaveHive(const std::string& file) {
  if (!IsOpen())
    return false;
  return Record(win::RegSaveKey(own_->key, file.c_str(), nullptr));
}

bool RegistryKey::UnloadHive() {
  if (IsOpen())
    Close();
  return Record(win::RegUnLoadKey(BaseKey(), name_.c_str()));
}

bool RegistryKey::operator==(const RegistryKey& other) const {
  return parent_->key == other.parent_->key && own_->key == other.own_->key && name_ == other.name_;
}
