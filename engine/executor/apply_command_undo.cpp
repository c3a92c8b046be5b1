// The undo records of the registry, INI and environment apply commands: where the item lies on
// the destination, its state there before the apply, and the nested records of the values and
// subkeys the apply writes with it; and their undo.
#include <memory>
#include <string>

#include "engine/executor/apply_command.h"
#include "engine/executor/environment_storer.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/undo_record_steps.h"
#include "engine/executor/value_storer_support.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "engine/storage/value_path.h"
#include "platform/mfc/archive.h"
#include "shared/paths/environment_path.h"
#include "shared/paths/file_path.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_path.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kUndoingKeyString = 9675;
constexpr win::UINT kSavingString = 9676;
constexpr win::UINT kUndoingValueString = 9681;
constexpr win::UINT kUndoingMappedValueString = 9686;
constexpr win::UINT kUndoingSubkeysString = 9691;

int KindOf(const std::string& path) {
  return ValuePath(path).GetKind();
}

std::string Text(win::UINT id, const std::string& first, const std::string& second = "") {
  return FormatString(LoadEngineString(id).c_str(), first.c_str(), second.c_str());
}

// The key path a record stores: an INI path applied in place lies in the destination's INI file,
// the file part (the path without its section) mapped through the client path map; a value
// command first completes a bare INI file name as the INI storer does.
std::string RecordedKeyPath(ExecutorThread* executor,
                            const std::string& key,
                            const std::string& new_key,
                            bool complete_file) {
  // A redirected key is stored as it stands, because its destination travels separately in the new
  // key; a key that is not an INI path needs no mapping here either.
  if (!new_key.empty() || KindOf(key) != ValuePath::kIni)
    return key;
  const Path path(key);
  FilePath file{Path(path.GetParent())};
  if (complete_file && executor && executor->GetIniStorer())
    file = executor->GetIniStorer()->ResolveFile(file, false);
  // For `C:\a.ini\Main` the file part `C:\a.ini` is mapped and `Main` is put back unchanged, so
  // the section name never goes through the path map.
  return Path(value_storers::MapPath(file).GetString(), path.GetLastComponent()).GetString();
}

// Names of the source's values (`values`) or subkeys below a key, from the executor's storer of
// the key's kind over the source catalog.
std::vector<std::string> SourceNames(ExecutorThread* executor,
                                     const std::string& key,
                                     bool values) {
  // All callers share this one handle, also when subkey records nest. That works because the names
  // are drained into the vector before a caller starts recording, so no enumeration is still being
  // read when a nested record begins its own.
  static constexpr char kHandle[] = "ApplyUndoRecord";
  std::vector<std::string> names;
  std::string name;
  if (!executor)
    return names;
  switch (KindOf(key)) {
    case ValuePath::kRegistry: {
      RegistryStorer* storer = executor->GetRegistryStorer();
      if (storer && storer->BeginEnum(kHandle, RegistryPath(key), true)) {
        while (values ? storer->EnumValue(kHandle, name) : storer->EnumKey(kHandle, name))
          names.push_back(name);
      }
      break;
    }
    case ValuePath::kIni: {
      IniStorer* storer = executor->GetIniStorer();
      if (storer && storer->BeginEnum(kHandle, IniPath(key), true)) {
        // Value names are unescaped before they are returned, while section names are passed on as
        // the storer gives them.
        while (storer->Enum(kHandle, name, values))
          names.push_back(values ? IniPath::Unescape(name) : name);
      }
      break;
    }
    case ValuePath::kEnvironment: {
      EnvironmentStorer* storer = executor->GetEnvironmentStorer();
      // The environment branch only yields values. Asked for subkeys, it returns an empty list, so
      // a subkeys record on an environment path gets no nested records.
      if (values && storer && storer->BeginEnum(kHandle, EnvironmentPath(key, ""), true)) {
        while (storer->Enum(kHandle, name))
          names.push_back(name);
      }
      break;
    }
    default:
      break;
  }
  return names;
}

}  // namespace

void ApplyKeyCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  // Loading takes only the two paths and keeps the archive, which has to outlive this command
  // until Undo, since Undo reads the rest of the record from it. The first path is the recorded
  // one, already mapped, so Undo can use it as the destination directly.
  if (archive.IsLoading()) {
    archive >> key_path_ >> new_key_path_;
    undo_archive_ = &archive;
    return;
  }
  const std::string recorded = RecordedKeyPath(GetExecutor(), key_path_, new_key_path_, false);
  archive << recorded << new_key_path_;
  const std::string destination = new_key_path_.empty() ? recorded : new_key_path_;
  ExecutorLogs::WriteDebug(FormatString("Undo storing key %s", destination.c_str()), 1);
  // A disabled command's record ends after its two paths: no section, no nested records and no -1
  // follow.
  if (!IsEnabled())
    return;
  const int kind = KindOf(key_path_);
  undo_steps::SectionPosition section(*this);
  // The source is asked under the original `key_path_`, while the capture below works on
  // `destination`. Where the source does not hold the key, only an empty reference is written, so
  // the reference slot is filled in both cases.
  if (undo_steps::SourceHolds(*this, kind, key_path_, std::nullopt)) {
    undo_steps::CaptureKey(*this, archive, kind, destination, undo_steps::Missing::kCreated);
  } else {
    undo_steps::StorageOf(*this).WriteReference();
  }
  GetStatus()->SetStatusText(LoadEngineString(kSavingString));
  // Closed before the first value record is written, so the section covers the key's own prior
  // state and the nested records lie behind it.
  section.Close();

  const StatusPtr child = GetStatus()->CreateChildStatus(false);
  ExecutorThread* executor = GetExecutor();
  CommandCountingScope scope(child, true, executor ? executor->GetStorage() : nullptr);
  std::unique_ptr<ExecutorCommand> previous;
  if (!child->IsCancelled()) {
    for (const std::string& name : SourceNames(executor, key_path_, true)) {
      if (child->IsCancelled())
        break;
      child->SetStatusText(value_storers::ItemStatusText(key_path_, name));
      // Each value record gets the same new key as this command, so it follows a redirect, and no
      // new name, so the value keeps its own. A false result ends the loop and leaves the
      // remaining values unrecorded.
      if (!undo_steps::RecordLinked(*this, archive, previous,
                                    std::make_unique<ApplyValueCommand>(
                                        executor, key_path_, name, new_key_path_, std::nullopt)))
        break;
    }
  }
  // If the source has no values, or the status was cancelled before the first one, `previous` is
  // still null and -1 takes the place of the nested records.
  if (!previous)
    archive << static_cast<win::LONG>(-1);
}

void ApplyKeyCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  // Without a new key, the loaded `key_path_` is the destination that Serialize recorded. The kind
  // is therefore taken from this item and not from a source path.
  const std::string& item = new_key_path_.empty() ? key_path_ : new_key_path_;
  undo_steps::BeginUndo(*this, Text(kUndoingKeyString, item));
  undo_steps::UndoKeyRecord(*this, *undo_archive_, KindOf(item), item, true, true);
}

void ApplyValueCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    // The flag is 1 when a new name follows and -1 when none does. This keeps a rename to an empty
    // name (1, then an empty string) distinct from no rename (-1 alone). The reset below drops a
    // name the object may hold from before.
    win::LONG has_new_name = -1;
    archive >> key_path_ >> value_name_ >> new_key_path_ >> has_new_name;
    new_value_name_.reset();
    if (has_new_name == 1) {
      std::string name;
      archive >> name;
      new_value_name_ = name;
    }
    undo_archive_ = &archive;
    return;
  }
  // Here the INI file name is completed before it is mapped, which the key command does not ask
  // for.
  const std::string recorded = RecordedKeyPath(GetExecutor(), key_path_, new_key_path_, true);
  archive << recorded << value_name_ << new_key_path_
          << static_cast<win::LONG>(new_value_name_ ? 1 : -1);
  if (new_value_name_)
    archive << *new_value_name_;
  const std::string destination = new_key_path_.empty() ? recorded : new_key_path_;
  const std::string name = new_value_name_.value_or(value_name_);
  ExecutorLogs::WriteDebug(
      FormatString("Undo storing value %s, %s", destination.c_str(), name.c_str()), 1);
  if (!IsEnabled())
    return;
  const int kind = KindOf(key_path_);
  undo_steps::SectionPosition section(*this);
  // If this kind and name take no reference, the section is opened and closed with nothing in it.
  if (undo_steps::HasValueReference(kind, name)) {
    // Two names are in play: with value `A` applied as `B`, the source is asked for `A`, but the
    // state captured on the destination is that of `B`.
    if (undo_steps::SourceHolds(*this, kind, key_path_, value_name_)) {
      undo_steps::CaptureValue(*this, archive, kind, destination, name,
                               undo_steps::Missing::kCreated);
    } else {
      undo_steps::StorageOf(*this).WriteReference();
    }
  }
  section.Close();
}

void ApplyValueCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  const std::string& key = new_key_path_.empty() ? key_path_ : new_key_path_;
  const std::string name = new_value_name_.value_or(value_name_);
  undo_steps::BeginUndo(*this,
                        Text(mapped_ ? kUndoingMappedValueString : kUndoingValueString, key, name));
  undo_steps::UndoValueRecord(*this, *undo_archive_, KindOf(key), key, name, true,
                              undo_steps::CreatedSection::kDeleteWhenEmpty);
}

void ApplySubkeysCommand::Serialize(mfc::CArchive& archive) {
  ExecutorCommand::Serialize(archive);
  if (archive.IsLoading()) {
    archive >> key_path_ >> new_key_path_;
    undo_archive_ = &archive;
    return;
  }
  // The path goes in unmapped, unlike in the other two commands. Undo uses it only for the status
  // text, and the key record written at the end works out its own recorded path.
  archive << key_path_ << new_key_path_;
  if (!IsEnabled())
    return;
  // This section stays open until the nested subkeys and the key itself are written, so its
  // position marks the end of the whole record. Undo relies on that to jump past everything.
  undo_steps::SectionPosition section(*this);
  ExecutorThread* executor = GetExecutor();
  {
    const StatusPtr child = GetStatus()->CreateChildStatus(false);
    CommandCountingScope scope(child, true, executor ? executor->GetStorage() : nullptr);
    std::unique_ptr<ExecutorCommand> previous;
    if (!child->IsCancelled()) {
      for (const std::string& name : SourceNames(executor, key_path_, false)) {
        if (child->IsCancelled())
          break;
        // An empty new key stays empty for the subkeys, so each one is applied in place. Otherwise
        // both sides grow together: `K\A` applied to `K\B` with subkey `X` gives `K\A\X` applied
        // to `K\B\X`.
        const std::string new_key =
            new_key_path_.empty() ? std::string() : new_key_path_ + "\\" + name;
        // Each nested command is again a subkeys command, so the tree is recorded by recursion,
        // with every level writing its deeper subkeys before its own key.
        if (!undo_steps::RecordLinked(
                *this, archive, previous,
                std::make_unique<ApplySubkeysCommand>(executor, key_path_ + "\\" + name, new_key)))
          break;
      }
    }
    if (!previous)
      archive << static_cast<win::LONG>(-1);
    // The key itself, after its subkeys: undone last, when they are gone.
    ApplyKeyCommand key(executor, key_path_, new_key_path_);
    // Recorded on its own, outside the linked list, and also after a cancelled loop, because Undo
    // reads exactly one more record once the list is done.
    undo_steps::RecorderOf(*this).RecordCommand(key);
  }
  section.Close();
}

void ApplySubkeysCommand::Undo() {
  if (!undo_steps::IsUndoable(*this, undo_archive_))
    return;
  const std::string& item = new_key_path_.empty() ? key_path_ : new_key_path_;
  undo_steps::BeginUndo(*this, Text(kUndoingSubkeysString, item));
  UndoStorage& storage = undo_steps::StorageOf(*this);
  // Read first, since the position stands ahead of the nested records in the storage and is needed
  // only after them.
  const std::int64_t end = storage.ReadSectionPosition();
  undo_steps::UndoNestedRecords(*this, *undo_archive_);
  undo_steps::UndoNextRecord(*this, *undo_archive_);
  // Moves to the recorded end however far the nested undo has read, so that whatever follows this
  // record starts at the right place.
  storage.SeekToSection(end);
  undo_archive_->Flush();
}
