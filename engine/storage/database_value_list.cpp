/*
 * Fills a value list with names from the live machine, by way of the database-access server. Load
 * empties the list, then sends registry paths to LoadKey and INI paths to LoadIni. Both store bare
 * entries marked as live data, so no value is read here. The ListStatus they share carries
 * progress and error codes and lets the user cancel between names.
 */
#include "engine/storage/database_value_list.h"

#include <string>
#include <vector>

#include "engine/storage/database_access_client.h"
#include "engine/storage/database_list_errors.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_path.h"

namespace {

constexpr win::DWORD kIniBufferSize = 2048;
constexpr std::uint32_t kContainerFlags = KYV::kPresent | KYV::kDataWritten;
constexpr std::uint32_t kValueFlags = KYV::kValue | KYV::kPresent | KYV::kDataWritten;

ValueKYV LiveEntry(std::string name, std::uint32_t flags) {
  ValueKYV entry(std::move(name), flags);
  // Marks the data as still being on the machine; the entry itself holds just a name and flags.
  entry.SetDataLocation(KYV::kLiveData);
  return entry;
}

}  // namespace

// The clone shares the client, the storage and the exclusions but gets no entries or path, so it
// needs its own Load.
bool DataBaseValueList::Clone(std::unique_ptr<ValueList>& list) const {
  auto clone = std::make_unique<DataBaseValueList>(client_, storage_);
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool DataBaseValueList::Load(ListStatus& status, const ValuePath& path) {
  // Emptied before anything can fail, so a failed load never shows the names of the previous path.
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  if (!client_)
    return false;
  switch (path.GetKind()) {
    case ValuePath::kRegistry:
      return LoadKey(status, path);
    case ValuePath::kIni:
      return LoadIni(status, path);
    case ValuePath::kEnvironment:
      return false;
    default:
      status.SetErrorCode(win::ERROR_INVALID_PARAMETER);
      return false;
  }
}

bool DataBaseValueList::LoadKey(ListStatus& status, const ValuePath& path) {
  RegistryPath registry_path(path);
  win::HKEY key = nullptr;
  // Once this succeeds, each way out below has to close the key.
  if (!client_->RegOpenKey(registry_path.GetRootKey(), registry_path.GetRemainder(), 0,
                           win::KEY_READ, &key)) {
    ReportListingError(status, storage_, client_->GetLastError().GetError());
    return false;
  }
  win::DWORD sub_keys = 0, longest_sub_key = 0, values = 0, longest_value = 0;
  if (!client_->RegQueryInfoKey(key, &sub_keys, &longest_sub_key, &values, &longest_value)) {
    // The error is fetched before the key is closed, because the close is itself a call on the
    // same client.
    ReportListingError(status, storage_, client_->GetLastError().GetError());
    client_->RegCloseKey(key);
    return false;
  }
  // One step per name: 3 subkeys and 5 values give a range of 0 to 8, which the two LoadNames
  // calls share.
  status.GetStatus()->SetRange(0, static_cast<std::int32_t>(sub_keys + values));
  LoadNames(status, key, false, sub_keys, longest_sub_key);
  LoadNames(status, key, true, values, longest_value);
  client_->RegCloseKey(key);
  return !status.IsCancelled();
}

void DataBaseValueList::LoadNames(ListStatus& status,
                                  win::HKEY key,
                                  bool values,
                                  win::DWORD count,
                                  win::DWORD longest) {
  // One character more than the longest name, for the terminating zero.
  std::vector<char> name(longest + 1);
  for (win::DWORD index = 0; index < count && !status.IsCancelled();) {
    // Reset on each pass, since the call overwrites it with the length of the name it read.
    win::DWORD length = static_cast<win::DWORD>(name.size());
    bool read = values ? client_->RegEnumValue(key, index, name.data(), &length)
                       : client_->RegEnumKey(key, index, name.data(), &length);
    if (read) {
      GetEntries().push_back(
          LiveEntry(std::string(name.data(), length), values ? kValueFlags : kContainerFlags));
      status.GetStatus()->IncrementStatus();
      ++index;
      continue;
    }
    win::DWORD error = client_->GetLastError().GetError();
    // The key can gain a longer name after it was queried. The buffer then grows and the same
    // index is read again: with 11 characters and a reported length of 15 it becomes 16. Requiring
    // a length that no longer fits means each retry enlarges the buffer, so the loop cannot spin.
    if (error == win::ERROR_MORE_DATA && length >= name.size()) {
      name.resize(length + 1);
      continue;
    }
    if (error == kFatalListingError)
      ReportListingError(status, storage_, error);
    // Any other error ends this enumeration, for instance when names were deleted meanwhile; the
    // entries already read stay in the list.
    return;
  }
}

bool DataBaseValueList::LoadIni(ListStatus& status, const ValuePath& path) {
  std::string file, section, key;
  IniPath(path).Split(&file, &section, &key, true);
  if (!key.empty()) {
    status.SetErrorCode(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  // The names come zero-separated, ending in an empty one; a full buffer may have cut them.
  std::vector<char> names(kIniBufferSize);
  win::DWORD count = 0;
  while (true) {
    count = client_->GetProfileString(section, "", "", names.data(),
                                      static_cast<win::DWORD>(names.size()), file);
    if (count == 0)
      return false;
    // A result of size minus 2 is how a cut list of names shows itself. With 2048 characters, up
    // to 2045 is accepted, while 2046 doubles the buffer to 4096 and asks again.
    if (count < names.size() - 2)
      break;
    names.resize(names.size() * 2);
  }
  status.GetStatus()->SetRange(0, static_cast<std::int32_t>(count));
  // Without a section the names are sections, which are containers; with one they are its keys,
  // which are values.
  const std::uint32_t flags = section.empty() ? kContainerFlags : kValueFlags;
  for (win::DWORD offset = 0; offset < count && names[offset] && !status.IsCancelled();) {
    std::string name(names.data() + offset);
    status.GetStatus()->SetPosition(static_cast<std::int32_t>(offset));
    GetEntries().push_back(LiveEntry(name, flags));
    // Steps over the name and its zero: "ab" at offset 0 puts the next name at 3. Progress
    // therefore counts characters, as the range above does, not names.
    offset += static_cast<win::DWORD>(name.size()) + 1;
  }
  return !status.IsCancelled();
}
