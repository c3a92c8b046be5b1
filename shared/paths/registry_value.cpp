#include "shared/paths/registry_value.h"

#include <algorithm>
#include <cstring>

#include "platform/win/registry.h"

RegistryValue::RegistryValue(bool flag, const std::string& name) : name_(name) {
  SetBool(flag);
}

RegistryValue::RegistryValue(win::DWORD number, const std::string& name) : name_(name) {
  SetDWORD(number);
}

RegistryValue::RegistryValue(const std::string& text, const std::string& name, win::DWORD type)
    : type_(type), name_(name) {
  SetData(reinterpret_cast<const win::BYTE*>(text.c_str()),
          static_cast<win::DWORD>(text.size() + 1));
}

RegistryValue::RegistryValue(win::DWORD type,
                             const win::BYTE* data,
                             win::DWORD size,
                             const std::string& name)
    : type_(type), name_(name) {
  SetData(data, size);
}

RegistryValue::RegistryValue(win::DWORD type,
                             std::unique_ptr<win::BYTE[]> data,
                             win::DWORD size,
                             const std::string& name)
    : type_(type), name_(name) {
  if (size != 0 && data) {
    data_ = std::move(data);
    size_ = size;
  }
}

RegistryValue::RegistryValue(const RegistryValue& other) : type_(other.type_), name_(other.name_) {
  SetData(other.data_.get(), other.size_);
}

RegistryValue& RegistryValue::operator=(const RegistryValue& other) {
  if (this != &other) {
    type_ = other.type_;
    name_ = other.name_;
    SetData(other.data_.get(), other.size_);
  }
  return *this;
}

void RegistryValue::SetData(const win::BYTE* data, win::DWORD size) {
  if (size == 0 || !data) {
    data_.reset();
    size_ = 0;
    return;
  }
  auto copy = std::make_unique<win::BYTE[]>(size);
  std::memcpy(copy.get(), data, size);
  data_ = std::move(copy);
  size_ = size;
}

void RegistryValue::SetDWORD(win::DWORD number) {
  type_ = win::REG_DWORD;
  win::BYTE bytes[4] = {static_cast<win::BYTE>(number), static_cast<win::BYTE>(number >> 8),
                        static_cast<win::BYTE>(number >> 16), static_cast<win::BYTE>(number >> 24)};
  SetData(bytes, 4);
}

void RegistryValue::SetString(const std::string& text) {
  type_ = win::REG_SZ;
  SetData(reinterpret_cast<const win::BYTE*>(text.c_str()),
          static_cast<win::DWORD>(text.size() + 1));
}

void RegistryValue::SetBool(bool flag) {
  SetDWORD(flag ? 1 : 0);
}

std::string RegistryValue::GetString() const {
  if (!data_)
    return std::string();
  const char* text = reinterpret_cast<const char*>(data_.get());
  return std::string(text, strnlen(text, size_));
}

bool RegistryValue::GetBool() const {
  if (type_ == win::REG_SZ) {
    std::string text = GetString();
    return text == "true" || text == "TRUE" || text == "1";
  }
  win::DWORD word = 0;
  for (win::DWORD i = 0; i < std::min<win::DWORD>(size_, 4); ++i)
    word |= static_cast<win::DWORD>(data_[i]) << (8 * i);
  return word != 0;
}

bool RegistryValue::operator==(const RegistryValue& other) const {
  return type_ == other.type_ && name_ == other.name_ && size_ == other.size_ &&
         (size_ == 0 || std::memcmp(data_.get(), other.data_.get(), size_) == 0);
}
