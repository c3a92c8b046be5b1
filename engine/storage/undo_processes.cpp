/*
 * Undoes recorded options, either all of an undo file or those chosen in a recorder's tree. Both
 * processes take the machine change lock, open a shell scope and run the same undo walk twice,
 * first counting and then executing. Counting scopes switch between the passes, and the recorder
 * does the actual undoing. Failures are reported through the status, as Execute() returns true
 * either way.
 */
#include "engine/storage/undo_processes.h"

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/request/do_command_process.h"
#include "engine/request/quor_command_line_info.h"
#include "engine/settings/option_command.h"
#include "engine/storage/machine_change_lock.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "platform/win/error.h"
#include "shared/files/default_file_names.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kReadingUndoFileString = 9828;
constexpr win::UINT kUndoingString = 9829;
constexpr std::int32_t kUndoExecutorNumber = -1;

UndoShellScope::Maker& ShellMaker() {
  // A local static is built on first use, so a maker can be set during static initialization in
  // any order.
  static UndoShellScope::Maker maker;
  return maker;
}

}  // namespace

void UndoShellScope::SetMaker(Maker maker) {
  ShellMaker() = std::move(maker);
}

// What the maker returns is held as long as the scope lives; with no maker set the scope does
// nothing.
UndoShellScope::UndoShellScope(const StatusPtr& status) {
  if (ShellMaker())
    held_ = ShellMaker()(status);
}

UndoAllProcess::UndoAllProcess(const StatusPtr& status, const std::string& path)
    : ExecStatusProcess(2, status),
      path_(DefaultFileNames::GetInstance().MakeUndoFilePath(path, false, false)) {}

void UndoAllProcess::Register() {
  DoCommandProcess::SetMaker(DoCommandProcess::kUndoAll,
                             [](const StatusPtr& status, const QuorCommandLineInfo& line) {
                               return std::make_unique<UndoAllProcess>(status, line.GetUndoFile());
                             });
}

bool UndoAllProcess::Initialize() {
  return ExecTalvoraProcess::Initialize();
}

void UndoAllProcess::Finish() {
  succeeded_ = false;
  ExecTalvoraProcess::Finish();
}

bool UndoAllProcess::Execute() {
  ExecTalvoraProcess::Execute();
  const StatusPtr status = GetStatus();
  status->Reset();
  status->SetStatusLabelText(path_);
  const MachineChangeLock lock;
  // Without the lock the undo file is not even opened, and the process still ends as finished.
  if (!lock.HeldOrRefuse(*status)) {
    status->SetFinished(true);
    return true;
  }
  {
    // The recorder is declared after the executor it points to, so it is destroyed first.
    ExecutorThread executor(kUndoExecutorNumber);
    executor.SetFlag(ExecutorThread::kUndoCapture, true);
    UndoRecorder recorder(path_);
    recorder.SetExecutor(&executor);
    recorder.SetStatus(status);
    // Only a missing file sets an error here. A tree with nothing below its root ends quietly.
    if (!recorder.FileExists()) {
      status->SetErrorCode(win::ERROR_FILE_NOT_FOUND);
    } else if (recorder.LoadTree() && recorder.GetRoot() && !recorder.GetRoot()->children.empty()) {
      UndoShellScope shell(status);
      {
        // The counting scope must close before the executing one opens, since both passes call the
        // same UndoAll() and differ only in the scope and the default set with it.
        CommandCountingScope counting(status, false, recorder.GetStorage());
        ExecutorCommand::SetCountedOnlyDefault(false);
        status->SetStatusText(LoadResourceString(kReadingUndoFileString));
        recorder.UndoAll();
      }
      status->SetPosition(0);
      {
        CommandCountingScope executing(status, true, recorder.GetStorage());
        ExecutorCommand::SetCountedOnlyDefault(true);
        status->SetStatusText(std::string());
        recorder.UndoAll();
      }
      QuorCommandLineInfo::GetInstance().SetUndoDone(true);
    }
  }
  succeeded_ = true;
  status->SetFinished(true);
  return true;
}

// The recorder is kept as a plain pointer and must outlive Execute().
UndoSelectedProcess::UndoSelectedProcess(const StatusPtr& status,
                                         UndoRecorder* recorder,
                                         bool undo_all)
    : ExecStatusProcess(4, status), recorder_(recorder), undo_all_(undo_all) {}

bool UndoSelectedProcess::Initialize() {
  return ExecTalvoraProcess::Initialize();
}

void UndoSelectedProcess::Finish() {
  succeeded_ = false;
  ExecTalvoraProcess::Finish();
}

int UndoSelectedProcess::CountSelected(const UndoOptionNode& node) {
  int count = node.option && node.option->IsSelected() ? 1 : 0;
  for (const auto& child : node.children)
    count += CountSelected(*child);
  return count;
}

bool UndoSelectedProcess::Execute() {
  ExecTalvoraProcess::Execute();
  const StatusPtr status = GetStatus();
  status->SetStatusLabelText(recorder_->GetPath());
  recorder_->SetStatus(status);
  // Done before counting and walking, so both see the options below a selected one as selected
  // too.
  recorder_->PropagateSelection();
  UndoOptionNode* root = recorder_->GetRoot();
  const MachineChangeLock lock;
  // The lock is asked about last, so a user with nothing selected gets no refusal.
  if (root && (undo_all_ || CountSelected(*root) > 0) && lock.HeldOrRefuse(*status)) {
    UndoShellScope shell(status);
    std::int32_t counted = 0;
    for (const bool counting : {true, false}) {
      CurrentExecutorScope executor(recorder_->GetExecutor());
      const StatusPtr pass = status->CreateChildStatus(true);
      // The second pass takes its range from the first: if counting ended at 5, execution runs
      // from 0 to 5.
      if (!counting)
        pass->SetRange(0, counted);
      {
        CommandCountingScope scope(pass, !counting, recorder_->GetStorage());
        ExecutorCommand::SetCountedOnlyDefault(!counting);
        UndoSelectedTree(*root, counting);
      }
      // Read after the counting scope has closed and kept for the next round.
      counted = pass->GetMaxRange();
      status->SetPosition(0);
    }
    status->RemoveChildStatus();
  }
  succeeded_ = true;
  status->SetFinished(true);
  return true;
}

// Walks siblings backwards, so the one recorded last is undone first. An unselected option is only
// passed through to reach selected ones below; a selected one goes to the recorder and is not
// descended into here. With undo_all_ set, that applies to each child of the root.
void UndoSelectedProcess::UndoSelectedTree(UndoOptionNode& node, bool counting) {
  const StatusPtr status = GetStatus();
  for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
    OptionCommand& option = *(*child)->option;
    if (!undo_all_ && !option.IsSelected()) {
      UndoSelectedTree(**child, counting);
      continue;
    }
    if (counting) {
      status->SetStatusText(LoadResourceString(kReadingUndoFileString));
    } else {
      status->SetStatusLabelText(LoadResourceString(kUndoingString) + option.GetPath().GetString());
    }
    // After a cancel the walk runs on to its end but hands nothing more to the recorder.
    if (!status->IsCancelled())
      recorder_->UndoOptionAt(option);
  }
}
