/*
 * Deletes keys and values in the registry, INI files and the environment, and makes the deletions
 * reversible. Execute has the change recorded first and then passes the path to the storer that
 * fits its kind. Serialize has two roles: when storing, it writes the paths and the state found on
 * the machine; when loading, it reads the paths back and keeps the archive, from which Undo later
 * restores that state. A key's record is followed by nested records for its values and subkeys,
 * made from the same two command classes.
 */
#include "engine/executor/delete_commands.h"

#include <memory>
#include <vector>

#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/undo_record_steps.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/value_path.h"
#include "platform/mfc/archive.h"
#include "platform/win/registry.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

// The texts about values are filled with the key path and the value name, those about keys with
// the key path alone.
constexpr win::UINT kDeletedValueString = 9600;
constexpr win::UINT kValueNotDeletedString = 9601;
constexpr win::UINT kUndoingDeleteValueString = 9602;
constexpr win::UINT kDeletedKeyString = 9784;
constexpr win::UINT kKeyNotDeletedString = 9785;
constexpr win::UINT kUndoingDeleteKeyString = 9786;

int KindOf(const std::string& path) {
  return ValuePath(path).GetKind();
}

// The names of the values of an INI section or environment root on the machine.
std::vector<std::string> LiveValueNames(UndoRecorder& recorder, int kind, const std::string& key) {
  static constexpr char kHandle[] = "DeleteKeyValues";
  std::vector<std::string> names;
  std::string name;
  if (kind == ValuePath::kIni) {
    IniStorer& storer = *recorder.GetIniStorer();
    if (storer.BeginEnum(kHandle, IniPath(key), false)) {
      while (storer.Enum(kHandle, name, true))
        names.push_back(IniPath::Unescape(name));
    }
  } else if (kind == ValuePath::kEnvironment) {
    EnvironmentStorer& storer = *recorder.GetEnvironmentStorer();
    if (storer.BeginEnum(kHandle, EnvironmentPath(key, ""), false)) {
      while (storer.Enum(kHandle, name))
        names.push_back(name);
    }
  }
  return names;
}

}  // namespace

IMPLEMENT_SERIAL(DeleteKeyCommand, ExecutorCommand, 1)
IMPLEMENT_SERIAL(DeleteValueCommand, ExecutorCommand, 1)

DeleteKeyCommand::DeleteKeyCommand(ExecutorThread* executor, std::string key_path)
    : ExecutorCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)) {}

// A disabled command, an executor without a storage and a path of unknown kind all leave the
// outcome false. The message and the result are still reported, so the failure shows up.
bool DeleteKeyCommand::Execute() {
  bool outcome = false;
  ExecutorThread* executor = GetExecutor();
  // The storers come with the executor's storage.
  if (IsEnabled() && executor && executor->GetStorage()) {
    // Has to come before the deletion, because the record describes the state that the deletion
    // destroys.
    undo_steps::RecordChange(*this);
    switch (KindOf(key_path_)) {
      case ValuePath::kRegistry:
        outcome = executor->GetRegistryStorer()->DeleteKey(RegistryPath(key_path_), false, 0);
        break;
      case ValuePath::kIni:
        // An empty name stands for the whole section here, and for the whole environment root
        // below. DeleteValueCommand refuses empty names for these two kinds, so that it cannot
        // remove everything.
        outcome = executor->GetIniStorer()->Delete(IniPath(key_path_), std::string());
        break;
      case ValuePath::kEnvironment:
        outcome =
            executor->GetEnvironmentStorer()->Delete(EnvironmentPath(key_path_, ""), std::string());
        break;
      default:
        break;
    }
  }
  SetMessage(FormatString(outcome ? kDeletedKeyString : kKeyNotDeletedString, key_path_.c_str()));
  ReportResult(outcome);
  return outcome;
}

void DeleteKeyCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    archive >> key_path_;
    // Only the path is read at this point. The archive is kept by pointer for Undo, so it must
    // outlive this command's use of it.
    undo_archive_ = &archive;
    return;
  }
  archive << key_path_;
  if (!IsEnabled())
    return;
  // The section holds only the key's own state. It is closed before RecordNested runs, so the
  // nested records come after it and not within it.
  undo_steps::SectionPosition section(*this);
  undo_steps::CaptureKey(*this, archive, KindOf(key_path_), key_path_,
                         undo_steps::Missing::kNothingToRestore);
  section.Close();
  RecordNested(archive);
}

// Collects all names before it writes the first record. Values come before subkeys: a key with
// values A and B and subkey S gives the chain A, B, S. S is a DeleteKeyCommand, whose Serialize
// calls this method again for its own contents, and so the whole subtree is covered.
void DeleteKeyCommand::RecordNested(mfc::CArchive& archive) {
  ExecutorThread* executor = GetExecutor();
  Storage* storage = executor ? executor->GetStorage() : nullptr;
  CommandCountingScope scope(StatusPtr(), true, storage);
  const int kind = KindOf(key_path_);
  std::vector<std::string> values;
  std::vector<std::string> subkeys;
  if (kind == ValuePath::kRegistry) {
    RegistryKey key(key_path_);
    // A key that cannot be opened gives two empty lists, and the record then ends with -1.
    if (key.Open(win::KEY_READ)) {
      for (RegistryKey::ValueIterator value = key.BeginValues(); value.IsValid(); ++value)
        values.push_back(value.GetCurrentName());
      for (RegistryKey::SubKeyIterator subkey = key.BeginSubKeys(); subkey.IsValid(); ++subkey)
        subkeys.push_back(subkey.GetCurrentName());
    }
  } else {
    values = LiveValueNames(undo_steps::RecorderOf(*this), kind, key_path_);
  }
  std::unique_ptr<ExecutorCommand> previous;
  bool recording = true;
  for (const std::string& value : values) {
    // The first record that fails ends the chain, and the subkeys are then left out as well.
    recording = undo_steps::RecordLinked(
        *this, archive, previous, std::make_unique<DeleteValueCommand>(executor, key_path_, value));
    if (!recording)
      break;
  }
  if (recording && !subkeys.empty()) {
    // The subkeys are counted under a child status of their own, which is created only if there
    // are some to record.
    const StatusPtr child = GetStatus()->CreateChildStatus(true);
    CommandCountingScope subkey_scope(child, true, storage);
    for (const std::string& subkey : subkeys) {
      if (!undo_steps::RecordLinked(
              *this, archive, previous,
              std::make_unique<DeleteKeyCommand>(executor, key_path_ + "\\" + subkey)))
        break;
    }
  }
  if (!previous)
    archive << static_cast<win::LONG>(-1);
}

// The archive pointer is set only by loading, so a command built by a script has none. It is
// dereferenced only after IsUndoable has accepted it.
void DeleteKeyCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(*this, FormatString(kUndoingDeleteKeyString, key_path_.c_str()));
  undo_steps::UndoKeyRecord(*this, *undo_archive_, KindOf(key_path_), key_path_, false, true);
}

DeleteValueCommand::DeleteValueCommand(ExecutorThread* executor,
                                       std::string key_path,
                                       std::string value_name)
    : ExecutorCommand(executor, ValuePath::IsValuePath(ValuePath(key_path))),
      key_path_(std::move(key_path)),
      value_name_(std::move(value_name)) {}

bool DeleteValueCommand::Execute() {
  bool outcome = false;
  ExecutorThread* executor = GetExecutor();
  // The storers come with the executor's storage.
  if (IsEnabled() && executor && executor->GetStorage()) {
    undo_steps::RecordChange(*this);
    const int kind = KindOf(key_path_);
    if (kind == ValuePath::kRegistry) {
      // An empty name is allowed for the registry, where it means the key's default value. The
      // other two kinds need a name, and without one the outcome stays false.
      outcome = executor->GetRegistryStorer()->DeleteValue(RegistryPath(key_path_), value_name_);
    } else if (kind == ValuePath::kIni && !value_name_.empty()) {
      outcome = executor->GetIniStorer()->Delete(IniPath(key_path_), value_name_);
    } else if (kind == ValuePath::kEnvironment && !value_name_.empty()) {
      outcome =
          executor->GetEnvironmentStorer()->Delete(EnvironmentPath(key_path_, ""), value_name_);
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
  // The order of the two strings must match the reading above. A disabled command writes just
  // these and no captured state.
  archive << key_path_ << value_name_;
  if (!IsEnabled())
    return;
  undo_steps::SectionPosition section(*this);
  undo_steps::CaptureValue(*this, archive, KindOf(key_path_), key_path_, value_name_,
                           undo_steps::Missing::kNothingToRestore);
  section.Close();
}

void DeleteValueCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  undo_steps::BeginUndo(
      *this, FormatString(kUndoingDeleteValueString, key_path_.c_str(), value_name_.c_str()));
  undo_steps::UndoValueRecord(*this, *undo_archive_, KindOf(key_path_), key_path_, value_name_,
                              false, undo_steps::CreatedSection::kKeep);
}
