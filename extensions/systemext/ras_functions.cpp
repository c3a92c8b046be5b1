// Dial-up phonebook entries saved on the source as binary values of the migrating user's result
// key, and recreated from them on the destination.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "platform/win/error.h"
#include "platform/win/ras.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

// The largest record restored.
constexpr win::DWORD kRestoredRecordSize = 1928;

// "RASEntries" below the migrating user's root, so that the entries of different users stay
// apart; empty when no root is set.
std::string EntriesKey() {
  const std::string& root = extension::CurrentUserRoot();
  return root.empty() ? std::string() : root + "\\" + extension::ResultKey("RASEntries");
}

}  // namespace

KYV_SCRIPT_EXPORT int GetRASEntry(const char* entry) {
  const char* name = entry ? entry : "";
  win::DWORD size = 0;
  win::DWORD result = win::RasGetEntryProperties(nullptr, name, nullptr, &size, nullptr, nullptr);
  if (result != win::ERROR_BUFFER_TOO_SMALL)
    return static_cast<int>(result);
  std::vector<win::BYTE> record(std::max<win::DWORD>(size, sizeof(win::DWORD)), 0);
  std::memcpy(record.data(), &size, sizeof size);
  result = win::RasGetEntryProperties(
      nullptr, name, reinterpret_cast<win::RASENTRY*>(record.data()), &size, nullptr, nullptr);
  if (result != win::ERROR_SUCCESS)
    return static_cast<int>(result);
  const std::string key_path = EntriesKey();
  RegistryKey key(key_path);
  if (!key_path.empty() && key.Create(0, win::KEY_SET_VALUE))
    key.SetValue(RegistryValue(win::REG_BINARY, record.data(),
                               static_cast<win::DWORD>(record.size()), name));
  return 0;
}

KYV_SCRIPT_EXPORT int AddRASEntry(const char*) {
  const std::string key_path = EntriesKey();
  RegistryKey key(key_path);
  if (key_path.empty() || !key.Open(win::KEY_QUERY_VALUE))
    return 0;
  for (auto value = key.BeginValues(); value.IsValid(); ++value) {
    if (!value->HasData())
      continue;
    win::RASENTRY record{};
    const win::DWORD copied = std::min<win::DWORD>(value->GetSize(), kRestoredRecordSize);
    std::memcpy(&record, value->GetData(), copied);
    record.dwSize = copied;
    win::RasSetEntryProperties(nullptr, value.GetCurrentName().c_str(), &record, copied, nullptr,
                               0);
  }
  return 0;
}
