#include "engine/executor/undo_record_steps.h"

#include <memory>

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/registry_storer.h"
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
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_path.h"

namespace undo_steps {

namespace {

// The key opened for writing, else created, after the recorder's storer redirected it.
bool OpenForRestore(ExecutorCommand& command, const std::string& key, RegistryKey& opened) {
  RegistryPath path(key);
  RecorderOf(command).GetRegistryStorer()->MapCurrentUserPath(path);
  opened = RegistryKey(path.GetString());
  return opened.Open(win::KEY_WRITE) || opened.Create(0, RegistryKey::kFullAccess);
}

}  // namespace

UndoStorage& StorageOf(const ExecutorCommand& command) {
  return static_cast<UndoStorage&>(*command.GetUndoStorage());
}

UndoRecorder& RecorderOf(const ExecutorCommand& command) {
  return *StorageOf(command).GetRecorder();
}

bool StoreRegistryItem(ExecutorCommand& command,
                       const std::string& key,
                       const std::optional<std::string>& value_name) {
  return RecorderOf(command).GetRegistryStorer()->Store(command.GetStatus(), RegistryPath(key),
                                                        value_name, false, std::string(), false);
}

void RecordCreatedRegistryItem(ExecutorCommand& command,
                               mfc::CArchive& archive,
                               const std::string& key,
                               const std::optional<std::string>& value_name) {
  RegistryStorer* counter = command.GetExecutor() ? command.GetExecutor()->GetRegistryStorer()
                                                  : RecorderOf(command).GetRegistryStorer();
  const int levels = counter->CountMissingKeys(RegistryPath(key));
  const int marked = StorageOf(command).RecordCreatedItem(KYVCatalog::kValueCatalog,
                                                          RegistryPath(key), value_name, levels);
  if (marked >= 0)
    archive << static_cast<win::LONG>(marked);
}

void RecordChange(ExecutorCommand& command) {
  ExecutorThread* executor = command.GetExecutor();
  if (executor && executor->GetUndoRecorder() && !command.GetStatus()->IsCancelled())
    executor->GetUndoRecorder()->RecordCommand(command);
}

bool IsUndoable(ExecutorCommand& command, mfc::CArchive* archive) {
  if (command.IsEnabled())
    return true;
  if (archive)
    archive->Flush();
  return false;
}

void BeginUndo(ExecutorCommand& command, const std::string& text) {
  if (!ExecutorCommand::IsCounting()) {
    ExecutorLogs::WriteDebug(text, 1);
    command.GetStatus()->SetStatusText(text);
  }
  if (command.GetStatus()->IsCancelled())
    throw UndoManager::UndoCancelled();
}

void RestoreRegistryKey(ExecutorCommand& command, const std::string& key) {
  RegistryKey opened(key);
  KeyRecord* record = StorageOf(command).GetKeyRecord();
  if (OpenForRestore(command, key, opened) && record)
    record->Apply(*command.GetStatus(), opened);
}

void RestoreRegistryValue(ExecutorCommand& command,
                          const std::string& key,
                          const std::string& value_name) {
  RegistryKey opened(key);
  ValueRecord* record = StorageOf(command).GetValueRecord();
  if (OpenForRestore(command, key, opened) && record) {
    record->ApplyRegistryValue(*command.GetStatus(), opened, value_name, std::nullopt, false,
                               StorageOf(command).GetLog(), std::string());
  }
}

void DeleteCreatedRegistryItem(ExecutorCommand& command,
                               const std::string& key,
                               const std::optional<std::string>& value_name,
                               int levels) {
  RegistryStorer& storer = *RecorderOf(command).GetRegistryStorer();
  if (value_name)
    storer.DeleteValue(RegistryPath(key), *value_name);
  if (levels > 0)
    storer.DeleteKey(RegistryPath(key), true, levels);
}

void UndoValueRecord(ExecutorCommand& command,
                     mfc::CArchive& archive,
                     const std::string& key,
                     const std::string& value_name,
                     bool has_reference,
                     bool levels_recorded) {
  UndoStorage& storage = StorageOf(command);
  const std::int64_t section = storage.ReadSectionPosition();
  const bool registry = ValuePath(key).GetKind() == ValuePath::kRegistry;
  const UndoStorage::Release release =
      has_reference ? storage.ReleaseReference() : UndoStorage::kKeep;
  win::LONG levels = 0;
  if (release == UndoStorage::kRestore && registry)
    RestoreRegistryValue(command, key, value_name);
  else if (release == UndoStorage::kDelete && levels_recorded)
    archive >> levels;
  storage.SeekToSection(section);
  if (release == UndoStorage::kDelete && registry)
    DeleteCreatedRegistryItem(command, key, value_name, static_cast<int>(levels));
  archive.Flush();
}

void UndoNestedRecords(ExecutorCommand& command, mfc::CArchive& archive) {
  win::LONG marker = 0;
  archive >> marker;
  if (marker == -1)
    return;
  UndoStorage& storage = StorageOf(command);
  for (;;) {
    std::unique_ptr<mfc::CObject> read(archive.ReadObject(ExecutorCommand::ThisClass()));
    auto* nested = static_cast<ExecutorCommand*>(read.get());
    if (!nested)
      return;
    nested->SetExecutor(command.GetExecutor());
    nested->SetUndoStorage(&storage);
    nested->Undo();
    const std::int64_t next = nested->GetFirstLinkPosition();
    if (next == ExecutorCommand::kUnsetPosition)
      return;
    // A chain only ever leads forward: anything else is a damaged file.
    if (next <= nested->GetStartPosition())
      throw mfc::CArchiveException(mfc::CArchiveException::badIndex);
    storage.SeekToSection(next);
  }
}

}  // namespace undo_steps
