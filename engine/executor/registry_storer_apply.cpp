// The apply side of the registry storer: catalog entries written back into the registry.
#include <optional>

#include "engine/executor/executor_logs.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/value_storer_support.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/key_record.h"
#include "engine/storage/storage.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/storage/value_record.h"
#include "platform/win/registry.h"
#include "shared/logs/auto_log_context.h"
#include "shared/paths/registry_key.h"
#include "shared/ui/resource_helpers.h"

// What one apply call writes where; the paths grow and shrink by a component per key level of a
// subtree.
struct RegistryApplyContext {
  // A new value name or a destination makes the apply a move. A move neither obeys nor sets the
  // applied flags, so the same entry can be moved several times and still be applied in place.
  bool IsMoving() const { return new_value_name.has_value() || !destination_path.IsEmpty(); }

  // The key opened for writing, with any redirection already done; a value is written into this
  // key, so its name is not appended.
  RegistryPath target_path;
  std::string delimiters;
  bool mapped = false;
  bool short_path = false;
  bool subkeys = false;
  // Empty for an apply in place. It must stay empty through a whole subtree, since IsMoving
  // decides by it.
  RegistryPath destination_path;
  std::optional<std::string> new_value_name;
};

using value_storers::OrNewStatus;

namespace {

// Where an apply of source_path writes, with HKEY_CURRENT_USER redirected while a profile is
// entered, and how mapped values are written.
RegistryApplyContext MakeApplyContext(const RegistryStorer& storer,
                                      const RegistryPath& source_path,
                                      const RegistryPath& destination_path,
                                      bool mapped,
                                      bool short_path,
                                      const std::optional<std::string>& delimiters) {
  RegistryApplyContext context;
  context.destination_path = destination_path;
  context.target_path = destination_path.IsEmpty() ? source_path : destination_path;
  // The target is mapped in either case. The destination follows only when one was given, as an
  // empty one has to remain empty.
  if (storer.MapCurrentUserPath(context.target_path) && !destination_path.IsEmpty())
    storer.MapCurrentUserPath(context.destination_path);
  context.delimiters = delimiters.value_or(std::string());
  context.mapped = mapped;
  context.short_path = short_path;
  return context;
}

// Marks an entry applied in place; one applied with a subtree also as such.
void MarkAppliedInPlace(const KYVConstIteratorPtr& entry, const RegistryApplyContext& context) {
  // Only a write in place, in the same mode as the entry's mapped flag, counts as applied. A write
  // in the other mode leaves the flags as they are, so a later apply can still write the entry.
  if (context.IsMoving() || entry->Get().HasFlags(ValueKYV::kMapped) != context.mapped) {
    return;
  }
  {
    // The change iterator has a block of its own so that it is gone before the entry is unloaded.
    KYVChangeIteratorPtr change = entry->GetChangeIterator();
    change->Get().SetFlags(KYV::kApplied, true);
    // kApplied alone still lets a later subtree apply pass through a key to its children; this
    // flag makes IsEntryApplicable turn the key away, and its children with it.
    if (context.subkeys)
      change->Get().SetFlags(ValueKYV::kAppliedInSubtree, true);
  }
  entry->Unload();
}

bool OpenForWriting(RegistryKey& key) {
  // A missing target key is created, even when only a single value is being applied.
  return key.Open(win::KEY_WRITE) || key.Create(0, RegistryKey::kFullAccess);
}

}  // namespace

bool RegistryStorer::Apply(const StatusPtr& given,
                           const RegistryPath& source_path,
                           const std::optional<std::string>& value_name,
                           const RegistryPath& destination_path,
                           const std::optional<std::string>& new_value_name,
                           bool mapped,
                           const std::optional<std::string>& delimiters,
                           bool short_path) {
  StatusPtr status = OrNewStatus(given);
  if (status->IsCancelled())
    return false;
  RegistryApplyContext context =
      MakeApplyContext(*this, source_path, destination_path, mapped, short_path, delimiters);
  // Set only here, so a subtree apply cannot rename values and is a move only through its
  // destination.
  context.new_value_name = new_value_name;
  ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog();
  if (!catalog)
    return false;
  KYVConstIteratorPtr entry =
      value_name ? catalog->FindValue(ValuePath(source_path), *value_name, true, true)
                 : catalog->Find(ValuePath(source_path), 0, true, true);
  // An entry that the catalog lacks is a failure, whereas one that IsEntryApplicable rejects
  // counts as success.
  if (!entry || !entry->IsValid())
    return false;
  return ApplyEntry(status, entry, context);
}

bool RegistryStorer::ApplySubkeys(const StatusPtr& given,
                                  const RegistryPath& source_path,
                                  const RegistryPath& destination_path,
                                  bool mapped,
                                  bool short_path,
                                  const std::optional<std::string>& delimiters) {
  StatusPtr status = OrNewStatus(given);
  if (status->IsCancelled())
    return false;
  RegistryApplyContext context =
      MakeApplyContext(*this, source_path, destination_path, mapped, short_path, delimiters);
  // Makes ApplyEntry descend into subkeys and makes MarkAppliedInPlace set the subtree flag.
  context.subkeys = true;
  ShareableReferenceCounterPtr<ValueCatalog> catalog = GetValueCatalog();
  if (!catalog)
    return false;
  KYVConstIteratorPtr entry = catalog->Find(ValuePath(source_path), 0, true, true);
  if (!entry || !entry->IsValid())
    return false;
  return ApplyEntry(status, entry, context);
}

bool RegistryStorer::IsEntryApplicable(const KYV& entry,
                                       const RegistryApplyContext& context) const {
  if (!entry.IsApplicable(true))
    return false;
  // A move, or a mapped apply of an entry stored unmapped, goes ahead even after an earlier
  // subtree apply.
  if (context.IsMoving() || (context.mapped && !entry.HasFlags(ValueKYV::kMapped)))
    return true;
  // kApplied is deliberately not tested here, because a key applied on its own must still be
  // entered for its children; ApplyEntry tests it before writing.
  return !entry.HasFlags(ValueKYV::kAppliedInSubtree);
}

bool RegistryStorer::ApplyEntry(const StatusPtr& status,
                                const KYVConstIteratorPtr& entry,
                                RegistryApplyContext& context) {
  if (status->IsCancelled())
    return false;
  // Skipping answers true, so the parent's loop carries on with the next child.
  if (!IsEntryApplicable(entry->Get(), context))
    return !status->IsCancelled();
  // Optional because there may be no event log; once made, the context lasts until this call
  // returns and so spans the children's calls too.
  std::optional<AutoLogContext> log_context;
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    log_context.emplace(*log, context.target_path.GetString(), true);
  status->SetStatusText(FormatString("%s \"%s\"", context.target_path.GetString().c_str(),
                                     entry->Get().GetName().c_str()));
  RegistryKey key(context.target_path.GetString());
  if (!OpenForWriting(key))
    return false;
  // Done before the flags are read and the record is sought, so the steps below work on the
  // updated entry.
  value_storers::UpdateMappedEntry(entry, context.mapped, context.delimiters, context.short_path);
  const bool in_place = !context.IsMoving();
  if (entry->Get().HasFlags(KYV::kValue)) {
    // A value already applied in place is left as it is and is not counted again.
    if (in_place && entry->Get().HasFlags(KYV::kApplied))
      return !status->IsCancelled();
    if (!ApplyValueEntry(status, entry, context, key))
      return false;
    MarkAppliedInPlace(entry, context);
    return !status->IsCancelled();
  }
  // A key already applied keeps its record unwritten, but the loop below still visits its
  // children, which carry flags of their own.
  if (!(in_place && entry->Get().HasFlags(KYV::kApplied))) {
    if (!ApplyKeyEntry(status, entry, key))
      return false;
    MarkAppliedInPlace(entry, context);
  }
  // Without subkeys the search yields value entries alone, so the recursion stops one level down.
  KYVConstIteratorPtr child =
      context.subkeys ? entry->GetChildren()
                      : entry->GetChildren(KYVFindPtr(new KYVFind(KYV::kValue, KYV::kValue, "*")));
  for (; child && child->IsValid() && !status->IsCancelled(); child->Next()) {
    if (child->Get().HasFlags(KYV::kValue)) {
      if (!ApplyEntry(status, child, context))
        return false;
      continue;
    }
    const std::string name = child->Get().GetName();
    // The copies bring the shared context back after each subkey. For HKCU\A with subkeys B and C,
    // the target goes to HKCU\A\B, back to HKCU\A, then to HKCU\A\C.
    const RegistryPath target = context.target_path;
    const RegistryPath destination = context.destination_path;
    context.target_path.Append(name);
    if (!context.destination_path.IsEmpty())
      context.destination_path.Append(name);
    const bool applied = ApplyEntry(status, child, context);
    // Restored before the result is looked at, so the context is whole on the failure path too.
    context.target_path = target;
    context.destination_path = destination;
    if (!applied)
      return false;
  }
  return !status->IsCancelled();
}

bool RegistryStorer::ApplyValueEntry(const StatusPtr& status,
                                     const KYVConstIteratorPtr& entry,
                                     const RegistryApplyContext& context,
                                     RegistryKey& key) {
  // The record is not told which entry it serves, so the storage has to be placed at the entry's
  // data before the record is used.
  if (!GetStorage().SeekRecord(entry))
    return false;
  ValueRecord* record = GetValueRecord();
  if (!record || !record->ApplyRegistryValue(
                     *status, key, entry->Get().GetName(), context.new_value_name, context.mapped,
                     ExecutorLogs::GetLog(ExecutorLogs::kEventLog), context.delimiters)) {
    return false;
  }
  // Reached only after a successful write, so failed values stay out of the summary.
  CountRegistryValue();
  return !status->IsCancelled();
}

bool RegistryStorer::ApplyKeyEntry(const StatusPtr& status,
                                   const KYVConstIteratorPtr& entry,
                                   RegistryKey& key) {
  if (!GetStorage().SeekRecord(entry))
    return false;
  // Writes the key's own record only; its values and subkeys follow from the loop in ApplyEntry,
  // and keys are not added to the value count.
  KeyRecord* record = GetKeyRecord();
  if (!record || !record->Apply(*status, key))
    return false;
  return !status->IsCancelled();
}
