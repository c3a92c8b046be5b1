// "GetEvents" and "Undo": the entries of the engine's event log as a list, and the undoing of all
// or some of what an apply recorded in an undo file. Neither runs beside a migration.
#include <memory>
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_thread.h"
#include "engine/kyvfile/log_image_list.h"
#include "engine/request/handlers/event_log.h"
#include "engine/request/validation/events_parameter_info.h"
#include "engine/request/validation/undo_parameter_info.h"
#include "engine/storage/undo_processes.h"
#include "platform/win/error.h"
#include "shared/logs/log_manager.h"
#include "shared/process/auto_run_process.h"

namespace {

using namespace request_names;

constexpr char kGetEvents[] = "GetEvents";
// "GetEvents" runs at once on the requesting thread; "Undo" on the runner, which the request
// waits for.
constexpr int kAtOnceMode = 3;
constexpr int kQueuedMode = 4;

class HandleGetEventsProcess
    : public ExecutorStateProcess<NoMigratingPolicy, NoResetStatusPolicy, SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetEventsProcess(kAtOnceMode, package);
  }

  // The event log is closed, its footer written, so that the whole file can be read; the next
  // event opens it again. The list is the current migration's events: those written to the
  // file since the migration was set up, not the earlier runs' before them.
  bool Initialize() override {
    std::string path;
    if (LogManager* logs = LogManager::GetInstance()) {
      logs->GetEventLog().Close();
      path = logs->GetEventLog().GetPath();
    }
    const EventLogRunStart start = GetEventLogRunStart();
    parameters_ =
        std::make_unique<EventsParameterInfo>(path, start.path == path ? start.offset : 0);
    return ReadParametersAndInitialize(*parameters_);
  }

  // Every icon asked for goes out again with each answer.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    if (parameters_->GetFormat() != IconFormatParameterInfo::kNone) {
      LogImageList* images = nullptr;
      if (ExecutorThread* executor = package.GetExecutor()) {
        images = &executor->GetLogImageList();
      } else {
        own_images_ = std::make_unique<LogImageList>(false);
        own_images_->Create();
        images = own_images_.get();
      }
      parameters_->SetImageList(images);
      parameters_->SetIconKind(EventsParameterInfo::kIconKind);
      images->ResetSentIcons();
    }
    return package.Respond(*parameters_);
  }

 private:
  std::unique_ptr<EventsParameterInfo> parameters_;
  // The icons when there is no executor to hold them.
  std::unique_ptr<LogImageList> own_images_;
};

class HandleUndoProcess
    : public ExecutorStateProcess<NoMigratingPolicy, ResetStatusPolicy, SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleUndoProcess(kQueuedMode, package);
  }

  // Reading the parameters opens the undo file and takes the selection sent back.
  bool Initialize() override {
    parameters_ = std::make_unique<UndoParameterInfo>();
    return ReadParametersAndInitialize(*parameters_);
  }

  // A failed undo shows in the status and the succeeded flag; the answer is the empty one.
  bool Execute() override {
    RegisterableProcess::Execute();
    const StatusPtr status = GetPackageStatus();
    const StatusPtr child = status->CreateChildStatus(true);
    if (UndoRecorder* recorder = parameters_->GetRecorder()) {
      UndoSelectedProcess undo(child, recorder, parameters_->IsUndoAll());
      succeeded_ = RunProcessToEnd(undo);
    } else {
      // No file was named and none was written before.
      child->SetErrorCode(win::ERROR_FILE_NOT_FOUND);
      succeeded_ = false;
    }
    status->RemoveChildStatus();
    EmptyParameterInfo response;
    GetProcessPackage()->Respond(response);
    return succeeded_;
  }

 private:
  std::unique_ptr<UndoParameterInfo> parameters_;
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetEventsProcess>({kGetEvents}) &&
    RegisterRequestHandler<HandleUndoProcess>({kUndo});

}  // namespace
