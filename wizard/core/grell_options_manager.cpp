/*
 * Gives out the process-wide options accessor and keeps the licence agreement in the registry. The
 * two licence methods are static, do not touch the accessor and open the settings key anew on each
 * call. A reference from GetInstance is valid only until ReleaseInstance.
 */
#include "wizard/core/grell_options_manager.h"

#include <cstring>

#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/registry_value.h"

namespace {

constexpr char kProductKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvora Systems\\Varnell Tan Pro";
constexpr char kEulaValue[] = "Eula";
// Query, set, create subkey, enumerate, notify and delete.
constexpr win::REGSAM kSettingsAccess = 0x1001F;

GrellOptionsManager* instance = nullptr;

RegistryKey SettingsKey() {
  RegistryPath path(kProductKey);
  path.Append("4.0");
  path.Append("Settings");
  return RegistryKey(path.GetString());
}

}  // namespace

bool GrellOptionsManager::IsEulaAccepted() {
  RegistryKey settings = SettingsKey();
  if (!settings.Open(win::KEY_READ))
    return false;
  auto found = settings.FindValue(kEulaValue);
  // Type and size are checked before the copy, so that exactly four bytes of a number are read. A
  // text value "1", for example, counts as not accepted.
  if (!found.IsValid() || found->GetType() != win::REG_DWORD ||
      found->GetSize() < sizeof(win::DWORD))
    return false;
  win::DWORD value = 0;
  std::memcpy(&value, found->GetData(), sizeof value);
  return value != 0;
}

void GrellOptionsManager::SetEulaAccepted(bool accepted) {
  RegistryKey settings = SettingsKey();
  // Create is tried only when the key cannot be opened, as on a first write.
  if (!settings.Open(kSettingsAccess) && !settings.Create(0, kSettingsAccess))
    return;
  settings.SetValue(RegistryValue(static_cast<win::DWORD>(accepted ? 1 : 0), kEulaValue));
}

GrellOptionsManager& GrellOptionsManager::GetInstance() {
  if (!instance)
    instance = new GrellOptionsManager;
  return *instance;
}

void GrellOptionsManager::ReleaseInstance() {
  delete instance;
  instance = nullptr;
}
