#include "engine/storage/value_path.h"

#include "shared/errors/string_utility.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/registry_path.h"

int ValuePath::GetKind() const {
  const std::string& text = GetString();
  if (text.size() < 3)
    return kNone;
  std::string upper = StringUtility::ToUpper(text);
  if (upper.starts_with("HK")) {
    if (RegistryPath(upper).IsValid())
      return kRegistry;
    if (EnvironmentPath(upper).IsValid())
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
