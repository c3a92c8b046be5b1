/*
 * Helpers for code that stores values into the catalog and applies them to a machine. Storing runs
 * name by name through StoreEach, AddEntry puts an entry into the catalog without losing data
 * stored earlier, and MarkApplied and UpdateMappedEntry write the outcome of an apply back through
 * a change iterator. The path and side queries keep no state of their own: each asks the thread
 * manager for the current executor and has a fallback when there is none.
 */
#include "engine/executor/value_storer_support.h"

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/path_mapping.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/storage.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "shared/ui/resource_helpers.h"

namespace value_storers {

namespace {

constexpr win::UINT kDelimitersDifferedText = 9614;

}  // namespace

StatusPtr OrNewStatus(const StatusPtr& status) {
  return status ? status : StatusPtr(new Status(0, 100));
}

bool NeedsData(const KYV& entry) {
  return !entry.HasFlags(KYV::kExcluded) && !entry.IsApplicable(true);
}

KYVChangeIteratorPtr AddEntry(Storage& storage, const ValuePath& container, const ValueKYV& entry) {
  // kNoData stands for "nothing to carry over"; it remains when there is no catalog, no matching
  // entry or no data held by it.
  std::uint64_t stored_location = KYV::kNoData;
  if (KYVCatalogPtr catalog = storage.GetCatalog(KYVCatalog::kValueCatalog)) {
    // Values are looked up by container and name, other entries by their full path. With an empty
    // container the name alone is the path, so nothing is joined to it.
    KYVConstIteratorPtr existing =
        entry.HasFlags(KYV::kValue)
            ? catalog->FindValue(container, entry.GetName(), false, false)
            : catalog->Find(container.IsEmpty()
                                ? ValuePath(entry.GetName())
                                : ValuePath(Path(container.GetString(), entry.GetName())),
                            0, false, false);
    // A lookup of the default value (the empty name) finds its key: only an entry of the same
    // kind holds this entry's data.
    if (existing && existing->IsValid() && existing->Get().IsApplicable(true) &&
        existing->Get().HasFlags(KYV::kValue) == entry.HasFlags(KYV::kValue))
      stored_location = existing->Get().GetDataLocation();
  }
  // The lookup has to come first, while the catalog still describes the earlier entry; the
  // remembered location is then set on the entry just added.
  KYVChangeIteratorPtr change = storage.AddIndex(KYVCatalog::kValueCatalog, container, entry);
  if (change && change->IsValid() && stored_location != KYV::kNoData)
    change->Get().SetDataLocation(stored_location);
  return change;
}

std::string ItemStatusText(const std::string& container, const std::string& name) {
  return FormatString("%s \"%s\"", container.c_str(), name.c_str());
}

bool StoreEach(const StatusPtr& status,
               const std::vector<std::string>& names,
               const std::function<std::string(const std::string&)>& text,
               const std::function<bool(const StatusPtr&)>& store) {
  // One step per name: with three names the range is 0 to 3, and a failure in the second leaves
  // the status at 1. An empty list does no work and succeeds unless the status is cancelled.
  status->SetRange(0, static_cast<std::int32_t>(names.size()));
  for (const std::string& name : names) {
    if (status->IsCancelled())
      return false;
    status->SetStatusText(text(name));
    if (!store(OrNewStatus(status->GetChildStatus())))
      return false;
    status->IncrementStatus();
  }
  // Checked once more because the last store may return true although the status was cancelled
  // while it ran.
  return !status->IsCancelled();
}

void MarkApplied(const KYVConstIteratorPtr& entry) {
  {
    // The inner block destroys the change iterator before Unload; without it the entry would be
    // unloaded while the change is still held.
    KYVChangeIteratorPtr change = entry->GetChangeIterator();
    change->Get().SetFlags(KYV::kApplied, true);
  }
  entry->Unload();
}

// The constant result lets a caller cancel, record the error and leave in one return statement.
bool Fail(Status& status, win::DWORD error) {
  status.SetCancelled(true);
  status.SetErrorCode(error);
  return false;
}

bool IsSourceSide() {
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  // No current executor counts as not being on the source side, so UsesCatalog(true) is then true.
  return executor && executor->GetFlag(ExecutorThread::kSourceSide);
}

bool UsesCatalog(bool from_catalog) {
  return from_catalog && !IsSourceSide();
}

FilePath MapPath(const FilePath& path) {
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  PathMapPtr map =
      executor ? executor->GetPathMapManager().GetPathMap(StatusPtr(), true) : PathMapPtr();
  if (!map)
    return path;
  const FilePath mapped = map->MapPath(path, false, false, true);
  // An empty result means no mapping applied, and the caller gets its own path back rather than an
  // empty one.
  return mapped.IsEmpty() ? path : mapped;
}

FilePath GetWindowsFolder(bool source_side) {
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  PathMapPtr map =
      executor ? executor->GetPathMapManager().GetPathMap(StatusPtr(), true) : PathMapPtr();
  if (map) {
    PathMap::Iterator found = map->Find(PathMapping::kWindowsFolderId);
    if (found.IsValid()) {
      PathMappingPtr mapping = found.GetMapping();
      // The executor is not null here, because a map can only have come from it. A mapping whose
      // chosen path is empty falls through to this machine's folder, like a missing mapping.
      const FilePath folder = source_side || executor->GetFlag(ExecutorThread::kSourceSide)
                                  ? mapping->GetSourcePath()
                                  : mapping->GetDestinationPath();
      if (!folder.IsEmpty())
        return folder;
    }
  }
  return FilePath::GetWindowsDirectory();
}

void UpdateMappedEntry(const KYVConstIteratorPtr& entry,
                       bool mapped,
                       const std::string& delimiters,
                       bool short_path) {
  if (!mapped || !entry->Get().HasFlags(KYV::kValue))
    return;
  // The changes are made on a copy, so that the comparison below can tell whether the stored entry
  // needs writing at all.
  ValueKYV copy(entry->Get());
  // An entry with kApplied but not kMapped loses kApplied and gains kMapped here. On a later call
  // kMapped is already set, so a kApplied set in between is kept.
  if (copy.HasFlags(KYV::kApplied) && !copy.HasFlags(ValueKYV::kMapped))
    copy.SetFlags(KYV::kApplied, false);
  copy.SetDelimiters(delimiters);
  copy.SetFlags(ValueKYV::kMapped, true);
  copy.SetFlags(ValueKYV::kShortPaths, short_path);
  // Repeating a mapped apply with the same delimiters and flags ends here, with neither a write
  // nor a warning.
  if (!copy.DiffersFrom(entry->Get()))
    return;
  // Warned whenever the stored delimiters are not these, none stored included.
  const bool delimiters_differ = ValueKYV(entry->Get()).GetDelimiters() != copy.GetDelimiters();
  {
    KYVChangeIteratorPtr change = entry->GetChangeIterator();
    // The whole entry, delimiters included, can only be assigned to a ValueKYV; for another type
    // just the flags are carried over.
    if (auto* stored = dynamic_cast<ValueKYV*>(&change->Get()))
      *stored = copy;
    else
      change->Get().SetFlags(copy.GetFlags());
  }
  // The cursor reads the entry as written back.
  entry->Unload();
  // The comparison was made before the write, since afterwards the stored delimiters would equal
  // the new ones.
  if (delimiters_differ) {
    EventLogContext context(entry->GetPath().GetString());
    ExecutorLogs::WriteEvent(
        FormatString(LoadEngineString(kDelimitersDifferedText).c_str(), copy.GetName().c_str()), 1);
  }
}

EventLogContext::EventLogContext(const std::string& component) {
  // Without an event log the optional stays empty, and the object does nothing when it goes out of
  // scope.
  if (Log* log = ExecutorLogs::GetLog(ExecutorLogs::kEventLog))
    context_.emplace(*log, component, true);
}

}  // namespace value_storers
