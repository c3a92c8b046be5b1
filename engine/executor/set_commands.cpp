#include "engine/executor/set_commands.h"

#include "engine/executor/executor_thread.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/undo_record_steps.h"
#include "engine/storage/kyv_catalog.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "engine/storage/value_path.h"
#include "platform/mfc/archive.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kCreatedKeyString = 9560;
constexpr win::UINT kKeyNotCreatedString = 9561;
constexpr win::UINT kUndoingSetKeyString = 9562;
constexpr win::UINT kCreatedValueString = 9563;
constexpr win::UINT kValueNotCreatedString = 9564;
constexpr win::UINT kUndoingSetValueString = 9565;

int KindOf(const std::string& path) {
  return ValuePath(path).GetKind();
}

bool HasRegistryRoot(const std::string& path) {
  return RegistryPath(path).GetRootKey() != nullptr;
}

// The created levels behind a reference that undo is to delete.
int ReadLevels(mfc::CArchive& archive) {
  win::LONG levels = 0;
  archive >> levels;
  return static_cast<int>(levels);
}

}  // namespace

IMPLEMENT_SERIAL(SetCommand, ExecutorCommand, 3)
IMPLEMENT_SERIAL(SetKeyCommand, SetCommand, 3)
IMPLEMENT_SERIAL(SetValueCommand, SetCommand, 3)

SetKeyCommand::SetKeyCommand(ExecutorThread* executor, std::string key_path)
    : SetCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)) {}

bool SetKeyCommand::Execute() {
  bool outcome = false;
  if (IsEnabled() && GetExecutor()) {
    undo_steps::RecordChange(*this);
    if (HasRegistryRoot(key_path_))
      outcome = GetExecutor()->GetRegistryStorer()->CreateKey(RegistryPath(key_path_));
  }
  SetMessage(FormatString(outcome ? kCreatedKeyString : kKeyNotCreatedString, key_path_.c_str()));
  ReportResult(outcome);
  return outcome;
}

void SetKeyCommand::Serialize(mfc::CArchive& archive) {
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
  if (HasRegistryRoot(key_path_)) {
    if (storage.IsUnderCreatedTree(KYVCatalog::kValueCatalog, RegistryPath(key_path_)) ||
        !undo_steps::StoreRegistryItem(*this, key_path_, std::nullopt)) {
      undo_steps::RecordCreatedRegistryItem(*this, archive, key_path_, std::nullopt);
    }
  } else {
    storage.WriteReference();
  }
  storage.PatchSectionPosition(section);
}

void SetKeyCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(*this, FormatString(kUndoingSetKeyString, key_path_.c_str()));
  UndoStorage& storage = undo_steps::StorageOf(*this);
  const std::int64_t section = storage.ReadSectionPosition();
  const UndoStorage::Release release = storage.ReleaseReference();
  const bool registry = HasRegistryRoot(key_path_);
  int levels = 0;
  if (release == UndoStorage::kRestore && registry)
    undo_steps::RestoreRegistryKey(*this, key_path_);
  else if (release == UndoStorage::kDelete)
    levels = ReadLevels(*undo_archive_);
  storage.SeekToSection(section);
  if (release == UndoStorage::kDelete && registry)
    undo_steps::DeleteCreatedRegistryItem(*this, key_path_, std::nullopt, levels);
  undo_archive_->Flush();
}

SetValueCommand::SetValueCommand(ExecutorThread* executor,
                                 std::string key_path,
                                 std::string value_name,
                                 std::string value,
                                 win::DWORD type)
    : SetCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)),
      value_name_(std::move(value_name)),
      value_(std::move(value)),
      type_(type) {}

bool SetValueCommand::HasReference() const {
  return KindOf(key_path_) == ValuePath::kRegistry || !value_name_.empty();
}

bool SetValueCommand::Execute() {
  bool outcome = false;
  if (IsEnabled() && GetExecutor()) {
    undo_steps::RecordChange(*this);
    if (KindOf(key_path_) == ValuePath::kRegistry) {
      outcome = GetExecutor()->GetRegistryStorer()->SetValue(RegistryPath(key_path_), value_name_,
                                                             value_, type_);
    }
  }
  SetMessage(FormatString(outcome ? kCreatedValueString : kValueNotCreatedString, key_path_.c_str(),
                          value_name_.c_str()));
  ReportResult(outcome);
  return outcome;
}

void SetValueCommand::Serialize(mfc::CArchive& archive) {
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
  if (KindOf(key_path_) == ValuePath::kRegistry) {
    if (storage.IsUnderCreatedTree(KYVCatalog::kValueCatalog, RegistryPath(key_path_)) ||
        !undo_steps::StoreRegistryItem(*this, key_path_, value_name_)) {
      undo_steps::RecordCreatedRegistryItem(*this, archive, key_path_, value_name_);
    }
  } else if (HasReference()) {
    storage.WriteReference();
  }
  storage.PatchSectionPosition(section);
}

void SetValueCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(
      *this, FormatString(kUndoingSetValueString, key_path_.c_str(), value_name_.c_str()));
  undo_steps::UndoValueRecord(*this, *undo_archive_, key_path_, value_name_, HasReference(), true);
}
