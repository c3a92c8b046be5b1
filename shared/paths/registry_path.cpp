#include "shared/paths/registry_path.h"

#include <array>

#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"

namespace {

struct RootName {
  win::HKEY key;
  const char* long_name;
  const char* short_name;
};

const std::array<RootName, 7>& RootNames() {
  static const std::array<RootName, 7> names = {{
      {win::HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
      {win::HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
      {win::HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
      {win::HKEY_USERS, "HKEY_USERS", "HKU"},
      {win::HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA", "HKPD"},
      {win::HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC"},
      {win::HKEY_DYN_DATA, "HKEY_DYN_DATA", "HKDD"},
  }};
  return names;
}

const RootName* FindRoot(win::HKEY key) {
  for (const auto& row : RootNames()) {
    if (row.key == key)
      return &row;
  }
  return nullptr;
}

}  // namespace

RegistryPath::RegistryPath(win::HKEY key, const std::string& sub_key) {
  const RootName* row = FindRoot(key);
  text_ = row ? std::string(row->long_name) + Separator() + sub_key : sub_key;
}

RegistryPath::RegistryPath(const std::string& root, const std::string& sub_key)
    : Path(root + Separator() + sub_key) {
  AbbreviateRoot();
}

RegistryPath::RegistryPath(const std::string& text) : Path(text) {
  AbbreviateRoot();
}

std::string RegistryPath::LongRootName(win::HKEY key) {
  const RootName* row = FindRoot(key);
  return row ? row->long_name : std::string();
}

std::string RegistryPath::ShortRootName(win::HKEY key) {
  const RootName* row = FindRoot(key);
  return row ? row->short_name : std::string();
}

void RegistryPath::AbbreviateRoot() {
  std::string root = GetRoot();
  if (root.size() <= 4)
    return;
  for (const auto& row : RootNames()) {
    if (root == row.long_name) {
      SetRoot(row.short_name);
      return;
    }
  }
}

win::HKEY RegistryPath::GetRootKey() const {
  std::string root = GetRoot();
  for (const auto& row : RootNames()) {
    if (root == row.long_name || root == row.short_name)
      return row.key;
  }
  return nullptr;
}

bool RegistryPath::operator==(const RegistryPath& other) const {
  return StringUtility::ToUpper(text_) == StringUtility::ToUpper(other.text_);
}
