#include "engine/executor/delete_commands.h"

#include <memory>
#include <vector>

#include "engine/executor/executor_thread.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/undo_record_steps.h"
#include "engine/storage/kyv_catalog.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "engine/storage/value_path.h"
#include "platform/mfc/archive.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kDeletedValueString = 9600;
constexpr win::UINT kValueNotDeletedString = 9601;
constexpr win::UINT kUndoingDeleteValueString = 9602;
constexpr win::UINT kDeletedKeyString = 9784;
constexpr win::UINT kKeyNotDeletedString = 9785;
constexpr win::UINT kUndoingDeleteKeyString = 9786;

int KindOf(const std::string& path) {
  return ValuePath(path).GetKind();
}

// Records `nested` and chains the previous nested record to it; false when it was not recorded.
bool RecordLinked(UndoRecorder& recorder,
                  mfc::CArchive& archive,
                  std::unique_ptr<ExecutorCommand>& previous,
                  std::unique_ptr<ExecutorCommand> nested) {
  // A cancelled recording writes nothing, not even the marker of a first record.
  if (ExecutorCommand::GetDefaultStatus()->IsCancelled())
    return false;
  if (!previous)
    archive << static_cast<win::LONG>(1);
  if (!recorder.RecordCommand(*nested))
    return false;
  if (previous)
    previous->LinkUndoRecord(archive, nested.get(), false);
  previous = std::move(nested);
  return true;
}

}  // namespace

IMPLEMENT_SERIAL(DeleteKeyCommand, ExecutorCommand, 1)
IMPLEMENT_SERIAL(DeleteValueCommand, ExecutorCommand, 1)

DeleteKeyCommand::DeleteKeyCommand(ExecutorThread* executor, std::string key_path)
    : ExecutorCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)) {}

bool DeleteKeyCommand::Execute() {
  bool outcome = false;
  if (IsEnabled() && GetExecutor()) {
    undo_steps::RecordChange(*this);
    if (KindOf(key_path_) == ValuePath::kRegistry)
      outcome = GetExecutor()->GetRegistryStorer()->DeleteKey(RegistryPath(key_path_), false, 0);
  }
  SetMessage(FormatString(outcome ? kDeletedKeyString : kKeyNotDeletedString, key_path_.c_str()));
  ReportResult(outcome);
  return outcome;
}

void DeleteKeyCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    archive >> key_path_;
    undo_archive_ = &archive;
    return;
  }
  archive << key_path_;
  if (!IsEnabled())
    return;
  UndoStorage& storage = undo_steps::StorageOf(*this);
  const std::int64_t section = storage.WriteSectionPosition();
  if (KindOf(key_path_) != ValuePath::kRegistry ||
      storage.IsUnderCreatedTree(KYVCatalog::kValueCatalog, RegistryPath(key_path_)) ||
      !undo_steps::StoreRegistryItem(*this, key_path_, std::nullopt)) {
    storage.WriteReference();
  }
  storage.PatchSectionPosition(section);
  RecordNested(archive);
}

void DeleteKeyCommand::RecordNested(mfc::CArchive& archive) {
  UndoRecorder& recorder = undo_steps::RecorderOf(*this);
  ExecutorThread* executor = GetExecutor();
  CommandCountingScope scope(StatusPtr(), true, executor ? executor->GetStorage() : nullptr);
  std::unique_ptr<ExecutorCommand> previous;
  if (KindOf(key_path_) == ValuePath::kRegistry) {
    RegistryKey key(key_path_);
    std::vector<std::string> values;
    std::vector<std::string> subkeys;
    if (key.Open(win::KEY_READ)) {
      for (RegistryKey::ValueIterator value = key.BeginValues(); value.IsValid(); ++value)
        values.push_back(value.GetCurrentName());
      for (RegistryKey::SubKeyIterator subkey = key.BeginSubKeys(); subkey.IsValid(); ++subkey)
        subkeys.push_back(subkey.GetCurrentName());
    }
    bool recording = true;
    for (const std::string& value : values) {
      recording = RecordLinked(recorder, archive, previous,
                               std::make_unique<DeleteValueCommand>(executor, key_path_, value));
      if (!recording)
        break;
    }
    if (recording && !subkeys.empty()) {
      const StatusPtr child = GetStatus()->CreateChildStatus(true);
      CommandCountingScope subkey_scope(child, true, executor ? executor->GetStorage() : nullptr);
      for (const std::string& subkey : subkeys) {
        if (!RecordLinked(recorder, archive, previous,
                          std::make_unique<DeleteKeyCommand>(executor, key_path_ + "\\" + subkey)))
          break;
      }
    }
  }
  if (!previous)
    archive << static_cast<win::LONG>(-1);
}

void DeleteKeyCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(*this, FormatString(kUndoingDeleteKeyString, key_path_.c_str()));
  UndoStorage& storage = undo_steps::StorageOf(*this);
  const std::int64_t section = storage.ReadSectionPosition();
  const UndoStorage::Release release = storage.ReleaseReference();
  const bool registry = KindOf(key_path_) == ValuePath::kRegistry;
  if (release == UndoStorage::kRestore && registry)
    undo_steps::RestoreRegistryKey(*this, key_path_);
  storage.SeekToSection(section);
  undo_steps::UndoNestedRecords(*this, *undo_archive_);
  if (release == UndoStorage::kDelete && registry)
    undo_steps::RecorderOf(*this).GetRegistryStorer()->DeleteKey(RegistryPath(key_path_), true, 0);
  undo_archive_->Flush();
}

DeleteValueCommand::DeleteValueCommand(ExecutorThread* executor,
                                       std::string key_path,
                                       std::string value_name)
    : ExecutorCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)),
      value_name_(std::move(value_name)) {}

bool DeleteValueCommand::HasReference() const {
  return KindOf(key_path_) == ValuePath::kRegistry || !value_name_.empty();
}

bool DeleteValueCommand::Execute() {
  bool outcome = false;
  if (IsEnabled() && GetExecutor()) {
    undo_steps::RecordChange(*this);
    if (KindOf(key_path_) == ValuePath::kRegistry) {
      outcome =
          GetExecutor()->GetRegistryStorer()->DeleteValue(RegistryPath(key_path_), value_name_);
    }
  }
  SetMessage(FormatString(outcome ? kDeletedValueString : kValueNotDeletedString, key_path_.c_str(),
                          value_name_.c_str()));
  ReportResult(outcome);
  return outcome;
}

void DeleteValueCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    archive >> key_path_ >> value_name_;
    undo_archive_ = &archive;
    return;
  }
  archive << key_path_ << value_name_;
  if (!IsEnabled())
    return;
  UndoStorage& storage = undo_steps::StorageOf(*this);
  const std::int64_t section = storage.WriteSectionPosition();
  if (HasReference()) {
    const int kind = KindOf(key_path_);
    const int catalog = kind == ValuePath::kRegistry ? KYVCatalog::kValueCatalog : kind;
    if (kind != ValuePath::kRegistry || storage.IsUnderCreatedTree(catalog, Path(key_path_)) ||
        !undo_steps::StoreRegistryItem(*this, key_path_, value_name_)) {
      storage.WriteReference();
    }
  }
  storage.PatchSectionPosition(section);
}

void DeleteValueCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(
      *this, FormatString(kUndoingDeleteValueString, key_path_.c_str(), value_name_.c_str()));
  undo_steps::UndoValueRecord(*this, *undo_archive_, key_path_, value_name_, HasReference(), false);
}
