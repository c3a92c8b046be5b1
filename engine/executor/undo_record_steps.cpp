/*
 * Saves what a change is about to replace into an undo storage, and later reads those records back
 * to restore or delete each item. When recording, a capture either stores the item's state, writes
 * a bare reference, or registers the item as created together with its missing levels. When
 * undoing, the same fields are read in the order they were written: section position, reference,
 * then levels. Nested commands form a chain of records linked by stream position, which is walked
 * forward. The storage and the archive take turns on a record, so reordering calls on either side
 * breaks the match between writing and reading.
 */
#include "engine/executor/undo_record_steps.h"

#include <optional>

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/files/file_storer.h"
#include "engine/storage/key_record.h"
#include "engine/storage/kyv_catalog.h"
#include "engine/storage/undo_manager.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "engine/storage/value_path.h"
#include "engine/storage/value_record.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/registry.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/environment_value.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/ini_value.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_path.h"

namespace undo_steps {

namespace {

// Maps a path kind to the catalog its items are tracked in. Registry has no case of its own: it
// falls to the value catalog through the default.
int CatalogKind(int kind) {
  switch (kind) {
    case ValuePath::kIni:
      return UndoStorage::kIniCatalog;
    case ValuePath::kEnvironment:
      return UndoStorage::kEnvironmentCatalog;
    default:
      return KYVCatalog::kValueCatalog;
  }
}

// The path the undo storage's catalogs know the item's key by.
Path ItemPath(int kind, const std::string& key) {
  // Only a registry key needs its own path type here; INI and environment keys go in as value
  // paths. Recording and lookup both build the path here, so they agree on the form.
  if (kind == ValuePath::kRegistry)
    return RegistryPath(key);
  return ValuePath(key);
}

// The INI file of an INI path, a bare name completed as the INI storer does.
FilePath IniFileOf(const ExecutorCommand& command, const std::string& key) {
  return RecorderOf(command).GetIniStorer()->ResolveFile(IniPath(key).GetFile(), false);
}

// The key opened for writing, else created, after the recorder's storer redirected it.
bool OpenForRestore(ExecutorCommand& command, const std::string& key, RegistryKey& opened) {
  // The path is redirected before the key object is built, so `opened` is replaced by one on the
  // mapped path and whatever the caller constructed it with is dropped. Opening comes first so
  // that an existing key is reused; creating is the fallback for a key that is gone.
  RegistryPath path(key);
  RecorderOf(command).GetRegistryStorer()->MapCurrentUserPath(path);
  opened = RegistryKey(path.GetString());
  return opened.Open(win::KEY_WRITE) || opened.Create(0, RegistryKey::kFullAccess);
}

// Whether the recorder's storer finds the item on the machine.
bool IsOnMachine(ExecutorCommand& command,
                 int kind,
                 const std::string& key,
                 const std::string& name) {
  // Any kind but the environment is asked of the INI storer, so a registry kind must not be passed
  // in; both captures test for it first. An empty name asks about the section or root itself.
  UndoRecorder& recorder = RecorderOf(command);
  if (kind == ValuePath::kEnvironment)
    return recorder.GetEnvironmentStorer()->Exists(false, EnvironmentPath(key, ""), name);
  return recorder.GetIniStorer()->Exists(false, IniPath(key), name);
}

// Captures the item through the recorder's storer of its kind; false when it is not stored.
bool Store(ExecutorCommand& command,
           int kind,
           const std::string& key,
           const std::optional<std::string>& name) {
  // For the registry a missing name means the key itself, while an empty name is still a value, so
  // the optional is passed on as it is. The other kinds have no such difference and receive an
  // empty string.
  UndoRecorder& recorder = RecorderOf(command);
  const StatusPtr status = command.GetStatus();
  switch (kind) {
    case ValuePath::kRegistry:
      return recorder.GetRegistryStorer()->Store(status, RegistryPath(key), name, false,
                                                 std::string(), false);
    case ValuePath::kIni:
      return recorder.GetIniStorer()->Store(status, IniPath(key), name.value_or(std::string()),
                                            false, std::string());
    default:
      return recorder.GetEnvironmentStorer()->Store(
          status, EnvironmentPath(key, ""), name.value_or(std::string()), false, std::string());
  }
}

// The levels of the item's path the change creates: the missing registry keys, the INI file and
// its missing folders; none for the environment.
int MissingLevels(ExecutorCommand& command, int kind, const std::string& key) {
  // The count describes the machine as it is now, so it has to be taken before the change creates
  // anything. The executor's own storer is preferred; the recorder's is used when there is no
  // executor or it has no storer of that kind.
  ExecutorThread* executor = command.GetExecutor();
  if (kind == ValuePath::kRegistry) {
    RegistryStorer* counter = executor && executor->GetRegistryStorer()
                                  ? executor->GetRegistryStorer()
                                  : RecorderOf(command).GetRegistryStorer();
    return counter->CountMissingKeys(RegistryPath(key));
  }
  if (kind == ValuePath::kIni) {
    FileStorer* counter = executor && executor->GetFileStorer()
                              ? executor->GetFileStorer()
                              : RecorderOf(command).GetFileStorer();
    return counter->CountMissingLevels(IniFileOf(command, key).GetString());
  }
  return 0;
}

// An item with nothing to restore, or one the change creates: the created levels follow as int32
// on the item's first touch.
void RecordMissing(ExecutorCommand& command,
                   mfc::CArchive& archive,
                   int kind,
                   const std::string& key,
                   const std::optional<std::string>& name,
                   Missing missing) {
  // A bare reference carries no levels, so the delete commands stop here and the created-item
  // catalog is left alone.
  UndoStorage& storage = StorageOf(command);
  if (missing == Missing::kNothingToRestore) {
    storage.WriteReference();
    return;
  }
  // The missing levels are counted before the call, even when the item turns out to be registered
  // already. They are what undo later uses to decide how far up it may delete.
  const int marked = storage.RecordCreatedItem(CatalogKind(kind), ItemPath(kind, key), name,
                                               MissingLevels(command, kind, key));
  // A negative result writes nothing, whereas 0 is written like any other count. On undo the
  // number is read only when the released reference says to delete.
  if (marked >= 0)
    archive << static_cast<win::LONG>(marked);
}

// The lookup uses the same catalog and path form that RecordMissing registers created items with.
bool IsUnderCreatedTree(ExecutorCommand& command, int kind, const std::string& key) {
  return StorageOf(command).IsUnderCreatedTree(CatalogKind(kind), ItemPath(kind, key));
}

// The key is opened or created before the record is looked at, so a deleted key comes back even
// when there is no key record to apply to it.
void RestoreRegistryKey(ExecutorCommand& command, const std::string& key) {
  RegistryKey opened(key);
  KeyRecord* record = StorageOf(command).GetKeyRecord();
  if (OpenForRestore(command, key, opened) && record)
    record->Apply(*command.GetStatus(), opened);
}

// Puts the saved value back (the file is at its saved state).
void RestoreValue(ExecutorCommand& command,
                  int kind,
                  const std::string& key,
                  const std::string& name) {
  // The value record is the one belonging to the reference just released, so this has to run
  // before the stream is moved on. Without a record the item is left as it is.
  UndoStorage& storage = StorageOf(command);
  ValueRecord* record = storage.GetValueRecord();
  if (!record)
    return;
  Status& status = *command.GetStatus();
  if (kind == ValuePath::kRegistry) {
    // As with a key, a value whose registry key has disappeared gets that key created first; if
    // neither opening nor creating works, nothing is applied.
    RegistryKey opened(key);
    if (OpenForRestore(command, key, opened)) {
      record->ApplyRegistryValue(status, opened, name, std::nullopt, false, storage.GetLog(),
                                 std::string());
    }
  } else if (kind == ValuePath::kIni) {
    IniValue value(IniFileOf(command, key), IniPath(key).GetSection(), name);
    record->ApplyIniValue(status, value, false, storage.GetLog(), std::string());
  } else {
    // Only the root of the recorded key is kept and joined with the variable's name. The user
    // environment key is taken from the recorder's storer before the value is applied, so both
    // work on the same user's environment.
    EnvironmentValue value(EnvironmentPath(EnvironmentPath(key).GetRoot(), name));
    value.SetUserEnvironmentKey(
        RecorderOf(command).GetEnvironmentStorer()->GetUserEnvironmentKey());
    record->ApplyEnvironmentValue(status, value, false, storage.GetLog(), std::string());
  }
}

// A created INI section goes when it is empty; the INI file then goes with `levels` (the file and
// up to levels - 1 folders above it, each while empty) when no section is left.
void DeleteCreatedIniSection(ExecutorCommand& command,
                             const std::string& key,
                             int levels,
                             bool delete_section) {
  // The section goes first because the file test after it asks whether any section is left; in the
  // other order the section just emptied would keep the file.
  UndoRecorder& recorder = RecorderOf(command);
  IniStorer& storer = *recorder.GetIniStorer();
  if (delete_section && !storer.Exists(false, IniPath(key), std::string()))
    storer.Delete(IniPath(key), std::string());
  // With levels 0 the file existed before the change and stays. With levels 3, once no section is
  // left, the file may go and then up to two folders above it.
  const FilePath file = IniFileOf(command, key);
  if (levels != 0 && !storer.Exists(false, IniPath(file.GetString()), std::string()))
    recorder.GetFileStorer()->Delete(file.GetString(), FileStorer::kEitherKind, true, levels);
}

// An environment root is never deleted here. A registry key that still has subkeys is kept, which
// is why its nested records must be undone before this is called.
void DeleteCreatedKey(ExecutorCommand& command, int kind, const std::string& key, int levels) {
  if (kind == ValuePath::kRegistry) {
    RegistryKey opened(key);
    // Levels 0 names no key the change created: an existing key is never deleted.
    if (levels > 0 && opened.Open(RegistryKey::kFullAccess) && opened.GetSubKeyCount() == 0)
      RecorderOf(command).GetRegistryStorer()->DeleteKey(RegistryPath(key), true, levels);
  } else if (kind == ValuePath::kIni) {
    DeleteCreatedIniSection(command, key, levels, true);
  }
}

void DeleteCreatedValue(ExecutorCommand& command,
                        int kind,
                        const std::string& key,
                        const std::string& name,
                        int levels,
                        CreatedSection section) {
  // The item itself is deleted first, and only then the containers the change created around it,
  // since those go only when empty.
  UndoRecorder& recorder = RecorderOf(command);
  if (kind == ValuePath::kRegistry) {
    RegistryStorer& storer = *recorder.GetRegistryStorer();
    storer.DeleteValue(RegistryPath(key), name);
    // Levels 0 means the key was there before the change, so only the value is removed. `section`
    // plays no part for the registry.
    if (levels > 0)
      storer.DeleteKey(RegistryPath(key), true, levels);
  } else if (kind == ValuePath::kEnvironment) {
    recorder.GetEnvironmentStorer()->Delete(EnvironmentPath(key, ""), name);
  } else if (kind == ValuePath::kIni) {
    recorder.GetIniStorer()->Delete(IniPath(key), name);
    if (section != CreatedSection::kKeep) {
      // With kDeleteWithLevels and levels 0 neither the section nor the file is touched. With
      // kDeleteWhenEmpty and levels 0 an empty section goes but the file stays. With levels 2 both
      // settings allow the section, the file and one folder to go.
      const bool delete_section = section == CreatedSection::kDeleteWhenEmpty || levels != 0;
      DeleteCreatedIniSection(command, key, levels, delete_section);
    }
  }
}

}  // namespace

// The cast is unchecked: the command must already have an undo storage set, and it must be an
// UndoStorage. Nested commands get theirs in UndoNextRecord before their undo runs.
UndoStorage& StorageOf(const ExecutorCommand& command) {
  return static_cast<UndoStorage&>(*command.GetUndoStorage());
}

// The recorder is dereferenced without a test, so the storage must have one, during undo as well
// as while recording.
UndoRecorder& RecorderOf(const ExecutorCommand& command) {
  return *StorageOf(command).GetRecorder();
}

// Call this before touching the machine; afterwards the captures would save the new state instead
// of the old one.
void RecordChange(ExecutorCommand& command) {
  ExecutorThread* executor = command.GetExecutor();
  UndoRecorder* recorder = executor ? executor->GetUndoRecorder() : nullptr;
  if (recorder && !command.GetStatus()->IsCancelled()) {
    recorder->RecordCommand(command);
    // What the change replaces must survive a crash that its result survives.
    recorder->MakeSavedStateDurable();
  }
}

bool IsUndoable(ExecutorCommand& command, mfc::CArchive* archive) {
  if (command.IsEnabled())
    return true;
  // The archive may be null, in which case there is nothing to flush.
  if (archive)
    archive->Flush();
  return false;
}

void CaptureKey(ExecutorCommand& command,
                mfc::CArchive& archive,
                int kind,
                const std::string& key,
                Missing missing) {
  // Whatever lies under a created tree came with the migration, so its present state is not saved
  // as something to restore. For the registry this also skips the Store call.
  const bool created_tree = IsUnderCreatedTree(command, kind, key);
  if (kind == ValuePath::kRegistry) {
    if (created_tree || !Store(command, kind, key, std::nullopt))
      RecordMissing(command, archive, kind, key, std::nullopt, missing);
    return;
  }
  // A deleted section or root comes back through the nested records of its values.
  if (missing == Missing::kNothingToRestore ||
      (!created_tree && IsOnMachine(command, kind, key, std::string()))) {
    StorageOf(command).WriteReference();
    return;
  }
  // Only kCreated gets this far, so the item is registered as created along with its levels.
  RecordMissing(command, archive, kind, key, std::nullopt, missing);
}

bool SourceHolds(ExecutorCommand& command,
                 int kind,
                 const std::string& key,
                 const std::optional<std::string>& name) {
  // Without an executor, or without its storer for the kind, the source counts as not holding the
  // item.
  ExecutorThread* executor = command.GetExecutor();
  if (!executor)
    return false;
  switch (kind) {
    case ValuePath::kRegistry: {
      RegistryStorer* storer = executor->GetRegistryStorer();
      // The optional decides the question: no name asks for the key, while an empty name asks for
      // the value with the empty name. For INI and environment items both cases become the empty
      // string.
      return storer && (name ? storer->ValueExists(RegistryPath(key), *name, true)
                             : storer->KeyExists(RegistryPath(key), true));
    }
    case ValuePath::kIni: {
      IniStorer* storer = executor->GetIniStorer();
      return storer && storer->Exists(true, IniPath(key), name.value_or(std::string()));
    }
    case ValuePath::kEnvironment: {
      EnvironmentStorer* storer = executor->GetEnvironmentStorer();
      return storer && storer->Exists(true, EnvironmentPath(key, ""), name.value_or(std::string()));
    }
    default:
      return false;
  }
}

// A registry key can hold a value with an empty name, so registry values have a reference whatever
// the name. Capture and undo must both use this test, or undo would read a reference that was
// never written.
bool HasValueReference(int kind, const std::string& name) {
  return kind == ValuePath::kRegistry || !name.empty();
}

void CaptureValue(ExecutorCommand& command,
                  mfc::CArchive& archive,
                  int kind,
                  const std::string& key,
                  const std::string& name,
                  Missing missing) {
  if (!HasValueReference(kind, name))
    return;
  // A missing registry value is not looked for here; it shows as a failed Store below.
  if (IsUnderCreatedTree(command, kind, key) ||
      (kind != ValuePath::kRegistry && !IsOnMachine(command, kind, key, name))) {
    RecordMissing(command, archive, kind, key, name, missing);
    return;
  }
  if (Store(command, kind, key, name))
    return;
  // An INI key that is there but cannot be captured has nothing to restore.
  if (kind == ValuePath::kIni)
    StorageOf(command).WriteReference();
  else
    RecordMissing(command, archive, kind, key, name, missing);
}

// `storage_` is declared before `at_` and so is initialised first, which the write of the position
// relies on.
SectionPosition::SectionPosition(ExecutorCommand& command)
    : storage_(StorageOf(command)), at_(storage_.WriteSectionPosition()) {}

// Call this once everything the position should skip has been written, and before the nested
// records begin.
void SectionPosition::Close() {
  storage_.PatchSectionPosition(at_);
}

void BeginUndo(ExecutorCommand& command, const std::string& text) {
  // A counting pass stays silent, but the cancel test below applies to it too.
  if (!ExecutorCommand::IsCounting()) {
    ExecutorLogs::WriteDebug(text, 1);
    command.GetStatus()->SetStatusText(text);
  }
  if (command.GetStatus()->IsCancelled())
    throw UndoManager::UndoCancelled();
}

void UndoKeyRecord(ExecutorCommand& command,
                   mfc::CArchive& archive,
                   int kind,
                   const std::string& key,
                   bool levels_recorded,
                   bool nested) {
  UndoStorage& storage = StorageOf(command);
  // The section position comes before the reference, so it is kept until the reference and any
  // levels have been dealt with.
  const std::int64_t section = storage.ReadSectionPosition();
  const UndoStorage::Release release = storage.ReleaseReference();
  win::LONG levels = 0;
  // A restored registry key has to exist before the nested records put its values and subkeys
  // back. INI sections and environment roots have nothing to restore themselves.
  if (release == UndoStorage::kRestore && kind == ValuePath::kRegistry)
    RestoreRegistryKey(command, key);
  else if (release == UndoStorage::kDelete && levels_recorded)
    archive >> levels;
  // Jumping to the saved position passes over anything the chosen release left unread, so the
  // nested records start at the right place in each case.
  storage.SeekToSection(section);
  if (nested)
    UndoNestedRecords(command, archive);
  // Deletion waits until the nested records are undone, because a created key goes only when its
  // own contents have gone.
  if (release == UndoStorage::kDelete)
    DeleteCreatedKey(command, kind, key, static_cast<int>(levels));
  archive.Flush();
}

void UndoValueRecord(ExecutorCommand& command,
                     mfc::CArchive& archive,
                     int kind,
                     const std::string& key,
                     const std::string& name,
                     bool levels_recorded,
                     CreatedSection section) {
  UndoStorage& storage = StorageOf(command);
  const std::int64_t end = storage.ReadSectionPosition();
  // A value without a reference is treated as kept, so nothing is read for it and neither
  // restoring nor deleting follows.
  const UndoStorage::Release release =
      HasValueReference(kind, name) ? storage.ReleaseReference() : UndoStorage::kKeep;
  win::LONG levels = 0;
  if (release == UndoStorage::kRestore)
    RestoreValue(command, kind, key, name);
  else if (release == UndoStorage::kDelete && levels_recorded)
    archive >> levels;
  // The stream is moved to the record's end whether or not saved data or levels were read, leaving
  // it ready for the next record.
  storage.SeekToSection(end);
  if (release == UndoStorage::kDelete)
    DeleteCreatedValue(command, kind, key, name, static_cast<int>(levels), section);
  archive.Flush();
}

std::unique_ptr<ExecutorCommand> UndoNextRecord(ExecutorCommand& command, mfc::CArchive& archive) {
  // The archive checks the stored object against the command class and hands back null for a null
  // object.
  std::unique_ptr<ExecutorCommand> nested(
      static_cast<ExecutorCommand*>(archive.ReadObject(ExecutorCommand::ThisClass())));
  if (nested) {
    // The executor and storage must be set before Undo runs, since the undo steps reach the
    // storage and recorder through the command.
    nested->SetExecutor(command.GetExecutor());
    nested->SetUndoStorage(&StorageOf(command));
    nested->Undo();
  }
  return nested;
}

void UndoNestedRecords(ExecutorCommand& command, mfc::CArchive& archive) {
  win::LONG marker = 0;
  // The marker -1 means there are no nested records; any other value starts the chain, and
  // RecordLinked writes 1.
  archive >> marker;
  if (marker == -1)
    return;
  UndoStorage& storage = StorageOf(command);
  for (;;) {
    const std::unique_ptr<ExecutorCommand> nested = UndoNextRecord(command, archive);
    if (!nested)
      return;
    // The finished record is kept alive to learn where the next one starts. For a record starting
    // at 400, a link to 520 continues the chain, while 400 or 120 throws, which also rules out an
    // endless loop.
    const std::int64_t next = nested->GetFirstLinkPosition();
    if (next == ExecutorCommand::kUnsetPosition)
      return;
    // A chain only ever leads forward: anything else is a damaged file.
    if (next <= nested->GetStartPosition())
      throw mfc::CArchiveException(mfc::CArchiveException::badIndex);
    storage.SeekToSection(next);
  }
}

bool RecordLinked(ExecutorCommand& command,
                  mfc::CArchive& archive,
                  std::unique_ptr<ExecutorCommand>& previous,
                  std::unique_ptr<ExecutorCommand> nested) {
  // A cancelled recording writes nothing, not even the marker of a first record.
  if (ExecutorCommand::GetDefaultStatus()->IsCancelled())
    return false;
  if (!previous)
    archive << static_cast<win::LONG>(1);
  // The link is written only after the new record succeeded, so the previous record never points
  // at one that was not recorded.
  if (!RecorderOf(command).RecordCommand(*nested))
    return false;
  if (previous)
    previous->LinkUndoRecord(archive, nested.get(), false);
  // Ownership passes to `previous`, because the next call still has to write the link into this
  // record. For records A, B and C, the second call links A to B and the third links B to C.
  previous = std::move(nested);
  return true;
}

}  // namespace undo_steps
