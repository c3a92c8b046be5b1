// Reading single values of the machine's registry, for the calls that report what Windows keeps
// there (version, names, folders, time zone, environment, shares).
#ifndef PLATFORM_WIN_REGISTRY_VALUES_H_
#define PLATFORM_WIN_REGISTRY_VALUES_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct RegistryData {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

std::optional<RegistryData> ReadRegistryValue(HKEY root, const char* key, const char* name);
// A REG_SZ or REG_EXPAND_SZ value without its terminating NUL.
std::optional<std::string> ReadRegistryString(HKEY root, const char* key, const char* name);
std::optional<DWORD> ReadRegistryDword(HKEY root, const char* key, const char* name);
// Every value of a key, in its order: name and data.
std::vector<std::pair<std::string, RegistryData>> ReadRegistryValues(HKEY root, const char* key);
// The names of the subkeys of a key.
std::vector<std::string> ReadRegistrySubkeys(HKEY root, const char* key);

}  // namespace win

#endif  // PLATFORM_WIN_REGISTRY_VALUES_H_
