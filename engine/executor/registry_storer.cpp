/*
 * Copies keys and values from the live registry into the storage's value catalog, as entries with
 * data records. Store and StoreSubkeys open the keys and pass them to StoreKeyEntry and
 * StoreValueEntry, which add the catalog entry first and write its data only when needed. The
 * mapping mode and delimiters travel in members that Store and StoreSubkeys set, so a direct call
 * of StoreValues or StoreValueEntry works with those last set. SetProfileContext decides where
 * HKEY_CURRENT_USER paths lead until it is called again.
 */
#include "engine/executor/registry_storer.h"

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/registry_enumeration.h"
#include "engine/executor/value_storer_support.h"
#include "engine/storage/key_record.h"
#include "engine/storage/storage.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/storage/value_record.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/logs/auto_log_context.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/ui/resource_helpers.h"

using value_storers::AddEntry;
using value_storers::EventLogContext;
using value_storers::NeedsData;
using value_storers::OrNewStatus;

namespace {

constexpr std::uint32_t kKeyEntryFlags = KYV::kPresent;

// SetProfileContext takes the bare root as the sign that no foreign profile is meant; a path below
// it, such as HKCU\Software, does not count.
bool IsBareCurrentUser(const RegistryPath& path) {
  return path.GetRootKey() == win::HKEY_CURRENT_USER && path.GetRemainder().empty();
}

}  // namespace

RegistryStorer::RegistryStorer(Storage& storage)
    : Storer(storage), redirection_root_(RegistryPath("HKCU")) {}

RegistryStorer::~RegistryStorer() {
  EndAllEnumerations();
}

ShareableReferenceCounterPtr<ValueCatalog> RegistryStorer::GetValueCatalog() const {
  return GetStorage().GetValueCatalog();
}

KeyRecord* RegistryStorer::GetKeyRecord() const {
  return GetStorage().GetKeyRecord();
}

ValueRecord* RegistryStorer::GetValueRecord() const {
  return GetStorage().GetValueRecord();
}

void RegistryStorer::CountRegistryValue() {
  ++GetStorage().GetSummary().registry_values;
}

bool RegistryStorer::MapCurrentUserPath(RegistryPath& path) const {
  // With the root HKU\Other, HKCU\Software\App becomes HKU\Other\Software\App. That result no
  // longer starts at HKEY_CURRENT_USER, so a second call leaves it alone; StoreSubkeys relies on
  // this when it hands its mapped path to Store.
  if (!redirected_ || path.GetRootKey() != win::HKEY_CURRENT_USER)
    return false;
  RegistryPath mapped = redirection_root_;
  const std::string remainder = path.GetRemainder();
  if (!remainder.empty())
    mapped.Append(remainder);
  path = mapped;
  return true;
}

void RegistryStorer::SetProfileContext(const RegistryPath& from, const RegistryPath& to) {
  if (ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog()) {
    if (IsBareCurrentUser(from)) {
      // The iterator received on entering a profile is handed back to the catalog on leaving,
      // which is why it is not overwritten while one is held.
      if (held_current_user_) {
        catalog->RestoreCurrentUser(held_current_user_);
        held_current_user_ = KYVConstIteratorPtr();
      }
    } else if (!held_current_user_) {
      held_current_user_ = catalog->RedirectCurrentUser(ValuePath(from));
    }
  }
  // The registry side is worked out afresh on each call. A valid `to` decides alone; otherwise
  // `from` becomes the root, unless it is the bare HKEY_CURRENT_USER, which leaves the redirection
  // off.
  redirected_ = false;
  if (to.IsValid()) {
    if (!IsBareCurrentUser(to)) {
      redirection_root_ = to;
      redirected_ = true;
    }
  } else if (!IsBareCurrentUser(from)) {
    redirection_root_ = from;
    redirected_ = true;
  }
}

bool RegistryStorer::Store(const StatusPtr& given,
                           const RegistryPath& key_path,
                           const std::optional<std::string>& value_name,
                           bool mapped,
                           const std::string& delimiters,
                           bool with_values) {
  StatusPtr status = OrNewStatus(given);
  mapped_ = mapped;
  delimiters_ = delimiters;
  RegistryPath path = key_path;
  // The entries are recorded under the mapped path too, not just read from it; only the status
  // text shows the path as given.
  MapCurrentUserPath(path);
  RegistryKey key(path.GetString());
  if (!key.Open(win::KEY_READ))
    return false;
  // A present but empty name asks for the unnamed value, while an absent one asks for the key.
  // Storing a single value does not write the key's own record.
  if (value_name) {
    RegistryKey::ValueIterator found = key.FindValue(*value_name);
    if (!found.IsValid() || !StoreValueEntry(status, path, *found))
      return false;
    CountRegistryValue();
    return !status->IsCancelled();
  }
  status->SetStatusText(key_path.GetString());
  if (!StoreKeyEntry(status, path, key))
    return false;
  status->SetStatusText(std::string());
  if (!with_values)
    return !status->IsCancelled();
  return StoreValues(status, path, key);
}

bool RegistryStorer::StoreValues(const StatusPtr& given,
                                 const RegistryPath& key_path,
                                 RegistryKey& key) {
  StatusPtr status = OrNewStatus(given);
  status->SetRange(0, static_cast<std::int32_t>(key.GetValueCount()));
  for (RegistryKey::ValueIterator value = key.BeginValues(); value.IsValid(); ++value) {
    if (status->IsCancelled())
      return false;
    if (!StoreValueEntry(status->GetChildStatus(), key_path, *value))
      return false;
    // Counts the value even when its entry already existed and needed no new data.
    CountRegistryValue();
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

bool RegistryStorer::StoreSubkeys(const StatusPtr& given,
                                  const RegistryPath& key_path,
                                  bool mapped,
                                  const std::string& delimiters) {
  StatusPtr status = OrNewStatus(given);
  mapped_ = mapped;
  delimiters_ = delimiters;
  RegistryPath path = key_path;
  MapCurrentUserPath(path);
  // A failure here gives up this key and its subtree, yet answers true unless the status is
  // cancelled, so the caller's loop goes on with the sibling keys.
  if (!Store(status->GetChildStatus(), path, std::nullopt, mapped, delimiters, true))
    return !status->IsCancelled();
  RegistryKey key(path.GetString());
  if (!key.Open(win::KEY_READ))
    return !status->IsCancelled();
  status->SetRange(0, static_cast<std::int32_t>(key.GetSubKeyCount()));
  for (RegistryKey::SubKeyIterator subkey = key.BeginSubKeys(); subkey.IsValid(); ++subkey) {
    if (status->IsCancelled())
      return false;
    // Each child starts from a fresh copy of the mapped parent path, so names do not pile up
    // across siblings.
    RegistryPath child = path;
    child.Append(subkey.GetCurrentName());
    // The call assigns the members to themselves, which is harmless for std::string, and so keeps
    // one mode for the whole subtree.
    if (!StoreSubkeys(status->GetChildStatus(), child, mapped_, delimiters_))
      return false;
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

bool RegistryStorer::StoreKeyEntry(const StatusPtr& given,
                                   const RegistryPath& key_path,
                                   const RegistryKey& key) {
  StatusPtr status = OrNewStatus(given);
  std::string name = key_path.GetLastComponent();
  ValuePath parent = key_path.GetParent();
  // A root alone, such as HKLM, has no last component to use as a name; it is entered under its
  // root name with an empty parent path.
  if (!key_path.HasRemainder()) {
    name = key_path.GetRoot();
    parent = ValuePath();
  }
  KYVChangeIteratorPtr entry = AddEntry(GetStorage(), parent, ValueKYV(name, kKeyEntryFlags));
  // A missing or invalid entry is reported to the status as a lack of memory.
  if (!entry || !entry->IsValid())
    return value_storers::Fail(*status, win::ERROR_NOT_ENOUGH_MEMORY);
  if (NeedsData(entry->Get())) {
    EventLogContext context(key_path.GetString());
    KeyRecord* record = GetKeyRecord();
    if (!record || !record->Store(*status, key))
      return false;
    // A write the error rule cleared leaves the entry without data.
    if (record->IsWritten())
      entry->Get().SetFlags(KYV::kDataWritten, true);
  }
  return !status->IsCancelled();
}

bool RegistryStorer::StoreValueEntry(const StatusPtr& given,
                                     const RegistryPath& key_path,
                                     const RegistryValue& value) {
  StatusPtr status = OrNewStatus(given);
  status->SetStatusText(
      FormatString("%s \"%s\"", key_path.GetString().c_str(), value.GetName().c_str()));
  std::string name = value.GetName();
  // With mapping, paths inside the value's name are mapped as well, so the entry's name can differ
  // from the registry's. Without an executor or a path map the name stays as read. The record
  // below still receives the original value.
  if (mapped_) {
    ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
    if (PathMapPtr map =
            executor ? executor->GetPathMapManager().GetPathMap(StatusPtr(), true) : PathMapPtr())
      name = map->MapPathsInText(name, delimiters_, false);
  }
  // The flag keeps the storing mode with the entry; the apply side compares it with the mode it is
  // asked for.
  const std::uint32_t flags = mapped_ ? KYV::kValue | ValueKYV::kMapped : KYV::kValue;
  KYVChangeIteratorPtr entry =
      AddEntry(GetStorage(), ValuePath(key_path), ValueKYV(name, flags, delimiters_));
  if (!entry || !entry->IsValid())
    return value_storers::Fail(*status, win::ERROR_NOT_ENOUGH_MEMORY);
  if (NeedsData(entry->Get())) {
    EventLogContext context(key_path.GetString());
    ValueRecord* record = GetValueRecord();
    if (!record || !record->StoreRegistryValue(*status, value, mapped_, delimiters_))
      return false;
    // Set only after the record was written, so an entry whose write was dropped is not taken for
    // one with data.
    if (record->IsWritten())
      entry->Get().SetFlags(KYV::kDataWritten, true);
  }
  return !status->IsCancelled();
}
