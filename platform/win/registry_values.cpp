#include "platform/win/registry_values.h"

#include <cstring>

#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace win {
namespace {

class OpenKey {
 public:
  OpenKey(HKEY root, const char* key) {
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~OpenKey() {
    if (key_)
      RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::optional<RegistryData> ReadRegistryValue(HKEY root, const char* key, const char* name) {
  OpenKey open(root, key);
  if (!open.get())
    return std::nullopt;
  RegistryData data;
  DWORD size = 0;
  if (RegQueryValueEx(open.get(), name, nullptr, &data.type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.bytes.resize(size);
  if (RegQueryValueEx(open.get(), name, nullptr, &data.type, data.bytes.data(), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  data.bytes.resize(size);
  return data;
}

std::optional<std::string> ReadRegistryString(HKEY root, const char* key, const char* name) {
  auto data = ReadRegistryValue(root, key, name);
  if (!data || (data->type != REG_SZ && data->type != REG_EXPAND_SZ))
    return std::nullopt;
  std::string text(data->bytes.begin(), data->bytes.end());
  return text.substr(0, text.find('\0'));
}

std::optional<DWORD> ReadRegistryDword(HKEY root, const char* key, const char* name) {
  auto data = ReadRegistryValue(root, key, name);
  if (!data || data->type != REG_DWORD || data->bytes.size() < 4)
    return std::nullopt;
  DWORD value;
  std::memcpy(&value, data->bytes.data(), 4);
  return value;
}

std::vector<std::pair<std::string, RegistryData>> ReadRegistryValues(HKEY root, const char* key) {
  std::vector<std::pair<std::string, RegistryData>> values;
  OpenKey open(root, key);
  if (!open.get())
    return values;
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD name_length = sizeof name;
    RegistryData data;
    DWORD size = 0;
    LONG result =
        RegEnumValue(open.get(), index, name, &name_length, nullptr, &data.type, nullptr, &size);
    if (result != ERROR_SUCCESS)
      break;
    data.bytes.resize(size);
    name_length = sizeof name;
    if (RegEnumValue(open.get(), index, name, &name_length, nullptr, &data.type, data.bytes.data(),
                     &size) != ERROR_SUCCESS)
      break;
    data.bytes.resize(size);
    values.emplace_back(std::string(name, name_length), std::move(data));
  }
  return values;
}

std::vector<std::string> ReadRegistrySubkeys(HKEY root, const char* key) {
  std::vector<std::string> names;
  OpenKey open(root, key);
  if (!open.get())
    return names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyEx(open.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(name, length);
  }
  return names;
}

}  // namespace win
