// Undoing from the undo file: options and the records of each option, later ones first, so that
// what the migration created is empty again when its own record comes.
#include <memory>
#include <vector>

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/settings/option_command.h"
#include "engine/storage/undo_manager.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/files/talvora_file.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kStartingOptionString = 9593;
constexpr win::UINT kEndOfFileString = 9594;
constexpr win::UINT kArchiveExceptionString = 9595;
constexpr win::UINT kFileExceptionString = 9596;
constexpr win::UINT kFinishedOptionString = 9597;

}  // namespace

bool UndoRecorder::UndoAll() {
  // Keeps the executor current for the loading of the tree as well as for the undo itself.
  CurrentExecutorScope scope(executor_);
  if (!EnsureOpen() || !root_)
    return false;
  return UndoTree(root_.get());
}

// For a node A with children B and C recorded in that order, C is undone first, then B, then the
// records of A. The result speaks for the node's own records; those of its children are not passed
// up.
bool UndoRecorder::UndoTree(UndoOptionNode* node) {
  const StatusPtr status = status_ ? status_ : ExecutorCommand::GetDefaultStatus();
  // An account's profile is entered while the options applied to it are undone, and left before
  // the account's own undo may delete it.
  node->option->Load();
  for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
    if (status->IsCancelled())
      break;
    UndoTree(child->get());
  }
  // A cancelled undo still unloads the option, to match the Load above, but leaves the node's own
  // records alone.
  if (status->IsCancelled()) {
    node->option->Unload();
    return false;
  }
  const bool undone = UndoOption(*node->option);
  node->option->Unload();
  // Asked again because the user may have cancelled while the records were undone.
  if (!status->IsCancelled())
    node->option->Undo();
  return undone;
}

// Searches the tree depth first, by identity or by path, and undoes the first match with
// everything below it. An option that is not in the tree has only its own records undone.
bool UndoRecorder::UndoOptionAt(const OptionCommand& option) {
  std::vector<UndoOptionNode*> pending;
  if (root_)
    pending.push_back(root_.get());
  while (!pending.empty()) {
    UndoOptionNode* node = pending.back();
    pending.pop_back();
    if (node->option.get() == &option || node->option->IsSamePath(option))
      return UndoTree(node);
    // Pushed in reverse, so the earliest child is popped and looked at first.
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
      pending.push_back(child->get());
  }
  return UndoOption(const_cast<OptionCommand&>(option));
}

// Works in two steps: a forward scan collects where the records start, then they are undone
// backwards. False means no open file or a cancelled undo; damage is logged, and the result is
// still true.
bool UndoRecorder::UndoOption(OptionCommand& option) {
  if (!archive_ || !file_)
    return false;
  const StatusPtr status = status_ ? status_ : ExecutorCommand::GetDefaultStatus();
  ExecutorLogs::WriteDebug(
      FormatString(kStartingOptionString, option.GetPath().GetString().c_str()), 0);
  try {
    // Records found at 500, 620 and 700 are undone as 700, 620, 500. Damage met during the scan
    // ends the option before any of them is undone.
    const std::vector<std::int64_t> records = ScanOptionRecords(option.GetStartPosition());
    for (auto record = records.rbegin(); record != records.rend(); ++record)
      UndoRecordAt(*record);
  } catch (const UndoManager::UndoCancelled&) {
    // An error already on the status is kept, as it tells more than the cancellation.
    if (!status->HasError())
      status->SetErrorCode(win::ERROR_CANCELLED);
    return false;
  } catch (const mfc::CArchiveException& e) {
    ExecutorLogs::WriteDebug(LoadResourceString(e.m_cause == mfc::CArchiveException::endOfFile
                                                    ? kEndOfFileString
                                                    : kArchiveExceptionString),
                             3);
  } catch (const mfc::CFileException&) {
    ExecutorLogs::WriteDebug(LoadResourceString(kFileExceptionString), 3);
  }
  // A damaged file may place the option where it cannot be rewritten; the others still go.
  try {
    // A counting pass changes nothing, so it must not mark the option undone before the real pass
    // has run.
    if (!ExecutorCommand::IsCounting())
      MarkUndone(option);
  } catch (const mfc::CArchiveException&) {
    ExecutorLogs::WriteDebug(LoadResourceString(kArchiveExceptionString), 3);
  } catch (const mfc::CFileException&) {
    ExecutorLogs::WriteDebug(LoadResourceString(kFileExceptionString), 3);
  }
  ExecutorLogs::WriteDebug(
      FormatString(kFinishedOptionString, option.GetPath().GetString().c_str()), 0);
  return true;
}

std::vector<std::int64_t> UndoRecorder::ScanOptionRecords(std::int64_t position) {
  std::vector<std::int64_t> records;
  // Read for where it leaves the file: the option's commands follow directly behind its own
  // record.
  const std::unique_ptr<OptionCommand> own = ReadOptionAt(position);
  const std::uint64_t length = file_->GetLength64();
  // In force for the whole loop, so the Undo calls below belong to the scan and not to the undo
  // that UndoRecordAt performs later.
  RecordScanScope scan;
  for (;;) {
    // Gives back what the archive read ahead, so that the position is the start of the next
    // record.
    archive_->Flush();
    const auto at = static_cast<std::int64_t>(file_->GetPosition());
    if (static_cast<std::uint64_t>(at) >= length)
      break;
    std::unique_ptr<mfc::CObject> read(archive_->ReadObject(ExecutorCommand::ThisClass()));
    auto* command = static_cast<ExecutorCommand*>(read.get());
    // The next option's record, or an empty object, ends the records of this one.
    if (!command || command->IsKindOf(OptionCommand::ThisClass()))
      break;
    records.push_back(at);
    command->SetExecutor(executor_);
    command->SetUndoStorage(storage_.get());
    // Moves the archive past the item data behind the command, so the next turn starts at the next
    // record.
    command->Undo();
  }
  return records;
}

void UndoRecorder::UndoRecordAt(std::int64_t position) {
  // Flushed before seeking, or the next read would take bytes buffered from the old place.
  archive_->Flush();
  file_->Seek64(position, mfc::CFile::begin);
  std::unique_ptr<mfc::CObject> read(archive_->ReadObject(ExecutorCommand::ThisClass()));
  auto* command = static_cast<ExecutorCommand*>(read.get());
  if (!command)
    return;
  command->SetExecutor(executor_);
  command->SetUndoStorage(storage_.get());
  command->Undo();
}

void UndoRecorder::MarkUndone(const OptionCommand& option) {
  // A damaged record may place the option beyond the file, which seeking there would grow.
  const std::int64_t start = option.GetStartPosition();
  if (start < 0 || static_cast<std::uint64_t>(start) >= file_->GetLength64())
    return;
  // The mark is set on a copy, which leaves the option in the tree as it is.
  std::unique_ptr<OptionCommand> marked = option.Clone();
  Adopt(*marked);
  marked->MarkUndone();
  archive_->Flush();
  const auto resume_at = static_cast<win::LONGLONG>(file_->GetPosition());
  file_->Seek64(start, mfc::CFile::begin);
  {
    // archive_ is loading here, so a second, storing archive on the same file writes over the old
    // record. Full class records match how the original was written; a longer record would run
    // into the one behind it.
    mfc::CArchive rewrite(file_.get(), mfc::CArchive::store);
    rewrite.SetFullClassRecords(true);
    rewrite.WriteObject(marked.get());
    rewrite.Close();
  }
  // Sent to disk for each option, so the mark outlasts an undo that is broken off later.
  file_->Flush();
  file_->Seek64(resume_at, mfc::CFile::begin);
}
