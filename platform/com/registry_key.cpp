#include "platform/com/registry_key.h"

#include <vector>

#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace win {

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    if (key_)
      RegCloseKey(key_);
    key_ = std::exchange(other.key_, nullptr);
  }
  return *this;
}

RegistryKey::~RegistryKey() {
  if (key_)
    RegCloseKey(key_);
}

LONG RegistryKey::Open(HKEY parent, const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyEx(parent, path.c_str(), 0, access, &key);
  if (status == ERROR_SUCCESS)
    *this = RegistryKey(key);
  return status;
}

LONG RegistryKey::Create(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyEx(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS)
    *this = RegistryKey(key);
  return status;
}

std::optional<std::string> RegistryKey::ReadText(const std::string& name) const {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueEx(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  std::string text(size, '\0');
  if (RegQueryValueEx(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                      &size) != ERROR_SUCCESS)
    return std::nullopt;
  text.resize(size);
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  return text;
}

bool HasSubKeys(HKEY key) {
  DWORD sub_keys = 0;
  return RegQueryInfoKey(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         sub_keys > 0;
}

bool HasValues(HKEY key) {
  DWORD values = 0;
  return RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         values > 0;
}

LONG DeleteKeyTree(HKEY parent, const std::string& path) {
  RegistryKey key;
  if (LONG status = key.Open(parent, path, KEY_ALL_ACCESS))
    return status;
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyEx(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    children.emplace_back(name, length);
  }
  for (const std::string& child : children) {
    LONG status = DeleteKeyTree(key.Get(), child);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
      return status;
  }
  key = RegistryKey();
  return RegDeleteKey(parent, path.c_str());
}

}  // namespace win
