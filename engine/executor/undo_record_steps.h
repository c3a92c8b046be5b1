// The steps the changing commands share in their undo records: capturing an item's state before
// the change into the recorder's undo storage, recording what the migration creates, and, when
// undoing, restoring saved states, deleting created items and undoing chains of nested records.
#ifndef ENGINE_EXECUTOR_UNDO_RECORD_STEPS_H_
#define ENGINE_EXECUTOR_UNDO_RECORD_STEPS_H_

#include <cstdint>
#include <optional>
#include <string>

class ExecutorCommand;
class UndoRecorder;
class UndoStorage;

namespace mfc {
class CArchive;
}

namespace undo_steps {

// The undo storage a command is recorded into or undone from, and its recorder.
UndoStorage& StorageOf(const ExecutorCommand& command);
UndoRecorder& RecorderOf(const ExecutorCommand& command);

// Registry capture: the key without its values, or one value, into the undo storage through the
// recorder's registry storer. False when the item is not on the machine (nothing written).
bool StoreRegistryItem(ExecutorCommand& command,
                       const std::string& key,
                       const std::optional<std::string>& value_name);
// Records a registry key or value the change creates, with the missing key levels the executor's
// registry storer counts; writes the levels (int32) that undo deletes on the first touch.
void RecordCreatedRegistryItem(ExecutorCommand& command,
                               mfc::CArchive& archive,
                               const std::string& key,
                               const std::optional<std::string>& value_name);

// Before a change: the executor's recorder writes the command's record, unless there is none or
// the step status is cancelled.
void RecordChange(ExecutorCommand& command);
// A disabled command's record ends after its own fields: its undo only flushes the archive. True
// when the command is enabled and its undo goes on.
bool IsUndoable(ExecutorCommand& command, mfc::CArchive* archive);

// Undo: the text to the debug log and the step status outside a counting pass; then throws
// UndoManager::UndoCancelled when the step status is cancelled.
void BeginUndo(ExecutorCommand& command, const std::string& text);
// Puts the saved key or value back (the file is at its saved state): the key is opened for
// writing, or created, HKEY_CURRENT_USER redirected as the recorder's storer does.
void RestoreRegistryKey(ExecutorCommand& command, const std::string& key);
void RestoreRegistryValue(ExecutorCommand& command,
                          const std::string& key,
                          const std::string& value_name);
// Deletes a created value, then its key and up to `levels` - 1 parents while they are empty
// (no key when `levels` is 0).
void DeleteCreatedRegistryItem(ExecutorCommand& command,
                               const std::string& key,
                               const std::optional<std::string>& value_name,
                               int levels);
// The rest of a value command's record: the section position, the reference (when it has one),
// then the saved value restored or the created value deleted; `levels_recorded`: a created value's
// record holds the levels to delete with it.
void UndoValueRecord(ExecutorCommand& command,
                     mfc::CArchive& archive,
                     const std::string& key,
                     const std::string& value_name,
                     bool has_reference,
                     bool levels_recorded);
// Reads the int32 marker and, when there are nested records, undoes them in recording order.
void UndoNestedRecords(ExecutorCommand& command, mfc::CArchive& archive);

}  // namespace undo_steps

#endif  // ENGINE_EXECUTOR_UNDO_RECORD_STEPS_H_
