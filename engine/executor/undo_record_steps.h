// The steps the changing commands share in their undo records: capturing an item's state before
// the change into the recorder's undo storage, recording what the migration creates, and, when
// undoing, restoring saved states, deleting created items and undoing chains of nested records.
// Items are registry keys and values, INI sections and keys, and environment roots and variables,
// told apart by the kind of their path (ValuePath::GetKind).
#ifndef ENGINE_EXECUTOR_UNDO_RECORD_STEPS_H_
#define ENGINE_EXECUTOR_UNDO_RECORD_STEPS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ExecutorCommand;
class UndoRecorder;
class UndoStorage;

namespace mfc {
class CArchive;
}

namespace undo_steps {

// What a capture records for an item that is not on the machine, or lies below a tree the
// migration created: nothing to restore (the delete commands), or an item the change creates,
// with the levels undo deletes (the apply and set commands).
enum class Missing { kNothingToRestore, kCreated };

// How undo treats the INI section of a created INI key it deletes.
enum class CreatedSection {
  kKeep,              // the section stays
  kDeleteWhenEmpty,   // it goes when no key is left
  kDeleteWithLevels,  // it goes when no key is left and the change created levels of the file
};

// The undo storage a command is recorded into or undone from, and its recorder.
UndoStorage& StorageOf(const ExecutorCommand& command);
UndoRecorder& RecorderOf(const ExecutorCommand& command);

// Before a change: the executor's recorder writes the command's record, unless there is none or
// the step status is cancelled; one that saved the state of an item is made durable first.
void RecordChange(ExecutorCommand& command);
// A disabled command's record ends after its own fields: its undo only flushes the archive. True
// when the command is enabled and its undo goes on.
bool IsUndoable(ExecutorCommand& command, mfc::CArchive* archive);

// The reference section of a key of path kind `kind`: a registry key without its values; an INI
// section or environment root carries nothing itself and gets a reference when it is there.
void CaptureKey(ExecutorCommand& command,
                mfc::CArchive& archive,
                int kind,
                const std::string& key,
                Missing missing);
// The reference section of one value. INI keys and environment variables without a name have
// none (see HasValueReference).
void CaptureValue(ExecutorCommand& command,
                  mfc::CArchive& archive,
                  int kind,
                  const std::string& key,
                  const std::string& name,
                  Missing missing);
bool HasValueReference(int kind, const std::string& name);
// The apply commands' source test: whether the executor's storer of the kind finds the key (no
// `name`) or the value in the source storage. An item the source does not hold is not applied.
bool SourceHolds(ExecutorCommand& command,
                 int kind,
                 const std::string& key,
                 const std::optional<std::string>& name);

// The int64 section position of a record, written now and patched by Close with the position the
// record's stream has reached then: the record's end, or where its nested records begin.
class SectionPosition {
 public:
  explicit SectionPosition(ExecutorCommand& command);
  void Close();

 private:
  UndoStorage& storage_;
  std::int64_t at_;
};

// Undo: the text to the debug log and the step status outside a counting pass; then throws
// UndoManager::UndoCancelled when the step status is cancelled.
void BeginUndo(ExecutorCommand& command, const std::string& text);

// The rest of a key command's record: the section position and the key's reference, the saved
// registry key restored, the nested records (when `nested`) undone in recording order, then a
// created key deleted while empty, with the levels the record holds when `levels_recorded`.
void UndoKeyRecord(ExecutorCommand& command,
                   mfc::CArchive& archive,
                   int kind,
                   const std::string& key,
                   bool levels_recorded,
                   bool nested);
// The rest of a value command's record: the section position, the reference (when it has one),
// then the saved value restored or the created value deleted, with the levels the record holds
// when `levels_recorded`.
void UndoValueRecord(ExecutorCommand& command,
                     mfc::CArchive& archive,
                     int kind,
                     const std::string& key,
                     const std::string& name,
                     bool levels_recorded,
                     CreatedSection section);
// Reads the int32 marker and, when there are nested records, undoes them in recording order.
void UndoNestedRecords(ExecutorCommand& command, mfc::CArchive& archive);
// Reads the record at the archive's position and undoes it with the command's executor and undo
// storage; null when no command is there.
std::unique_ptr<ExecutorCommand> UndoNextRecord(ExecutorCommand& command, mfc::CArchive& archive);

// Records `nested` as the next record of a chain and links the previous one to it; writes the
// int32 1 before the first. False when it was not recorded (the chain ends).
bool RecordLinked(ExecutorCommand& command,
                  mfc::CArchive& archive,
                  std::unique_ptr<ExecutorCommand>& previous,
                  std::unique_ptr<ExecutorCommand> nested);

}  // namespace undo_steps

#endif  // ENGINE_EXECUTOR_UNDO_RECORD_STEPS_H_
