#include "engine/storage/value_path.h"

#include <array>
#include <string_view>

#include "shared/errors/string_utility.h"

namespace {

constexpr std::array<std::string_view, 12> kRegistryRoots = {"HKCR",
                                                             "HKCU",
                                                             "HKLM",
                                                             "HKU",
                                                             "HKCC",
                                                             "HKDD",
                                                             "HKEY_CLASSES_ROOT",
                                                             "HKEY_CURRENT_USER",
                                                             "HKEY_LOCAL_MACHINE",
                                                             "HKEY_USERS",
                                                             "HKEY_CURRENT_CONFIG",
                                                             "HKEY_DYN_DATA"};

constexpr std::array<std::string_view, 10> kEnvironmentRoots = {"HKEA",
                                                                "HKEC",
                                                                "HKEU",
                                                                "HKEP",
                                                                "HKEK",
                                                                "HKEY_ENVIRONMENT_AUTOEXEC",
                                                                "HKEY_ENVIRONMENT_COMMON",
                                                                "HKEY_ENVIRONMENT_USER",
                                                                "HKEY_ENVIRONMENT_PROCESS",
                                                                "HKEY_ENVIRONMENT_KYV"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, const std::string& root) {
  for (std::string_view name : names) {
    if (root == name)
      return true;
  }
  return false;
}

}  // namespace

int ValuePath::GetKind() const {
  const std::string& text = GetString();
  if (text.size() < 3)
    return kNone;
  std::string upper = StringUtility::ToUpper(text);
  if (upper.starts_with("HK")) {
    std::string root = upper.substr(0, upper.find('\\'));
    if (Contains(kRegistryRoots, root))
      return kRegistry;
    if (Contains(kEnvironmentRoots, root) && upper.find_first_of("=%") == std::string::npos)
      return kEnvironment;
  }
  std::size_t ini = upper.find(".INI");
  if (ini != std::string::npos && ini > 0)
    return kIni;
  return kNone;
}

bool ValuePath::operator==(const ValuePath& other) const {
  return StringUtility::ToUpper(GetString()) == StringUtility::ToUpper(other.GetString());
}

bool ValuePath::operator<(const ValuePath& other) const {
  return StringUtility::ToUpper(GetString()) < StringUtility::ToUpper(other.GetString());
}
