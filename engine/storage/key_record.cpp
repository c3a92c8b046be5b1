#include "engine/storage/key_record.h"

#include "engine/storage/storage.h"
#include "shared/paths/registry_key.h"
#include "shared/process/status.h"

bool KeyRecord::Store(Status& status, const RegistryKey& key) {
  SetWritten(false);
  if (GetStorage().CanEnumerateRegistry())
    return !status.HasError();
  if (!WriteWord(0))
    return ApplyErrorRule(status, Side::kStore, key.GetName(), GetStorage().GetLog(), false);
  SetWritten(true);
  return !status.HasError();
}

bool KeyRecord::Apply(Status& status, const RegistryKey& key) {
  if (GetStorage().CanEnumerateRegistry())
    return !status.HasError();
  std::uint32_t word = 0;
  if (!ReadWord(word))
    return ApplyErrorRule(status, Side::kApply, key.GetName(), GetStorage().GetLog());
  return !status.HasError();
}
