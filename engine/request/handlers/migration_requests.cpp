// "StartMigrating": the store into the KYV file on a source, the apply on a destination, answered
// at once or, with "Wait", when the run has ended. Also the command line's runs of a Deferred
// migration and of a Real-Time migration's destination.
#include <memory>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_thread.h"
#include "engine/request/do_command_process.h"
#include "engine/request/migration/client_connect_migrate_process.h"
#include "engine/request/migration/kyv_file_processes.h"
#include "engine/request/migration/start_migration_process.h"
#include "engine/request/parameter_info.h"
#include "engine/request/quor_command_line_info.h"
#include "platform/win/error.h"
#include "shared/process/auto_run_process.h"
#include "shared/process/process_runner.h"

namespace {

using namespace request_names;

// Starts the store or the apply that fits the executor's side and storage, and hands the command
// line its ways to run a migration from start to end. For a request, Initialize reads whether the
// caller waits, RunOn uses that to choose when the answer goes out, and Execute picks the run and
// carries it to its end on the package's status. The command-line runs do not pass through the
// handler: each maker builds a process from the status and the parsed line.
class HandleStartMigratingProcess : public ExecutorStateProcess<MigratableNotServerPolicy,
                                                                ResetStatusPolicy,
                                                                SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleStartMigratingProcess(4, package);
  }

  bool Initialize() override {
    TParameterInfo<bool> wait(kWait, false, 1);
    // The wait flag is read before the base class initializes, so unreadable parameters end the
    // request with an error before the base class has done anything.
    if (!GetProcessPackage()->ReadParameters(wait)) {
      GetProcessPackage()->Fail(win::ERROR_INVALID_PARAMETER);
      return false;
    }
    wait_ = wait.GetValue();
    initialized_ = ExecutorStateProcess::Initialize();
    return initialized_;
  }

  // With "Wait" the caller waits for the run; without, the answer comes first.
  bool RunOn(TalvoraProcessRunner& runner) override {
    if (wait_)
      return ExecutorStateProcess::RunOn(runner);
    return RespondAndEnqueue(runner);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const StatusPtr status = package.GetStatus();
    // The status is cleared and its old child removed before MakeRun hands the same status to the
    // new run.
    status->Reset();
    status->RemoveChildStatus();
    bool ran = true;
    // When MakeRun finds nothing to start, ran stays true and the request does not count as
    // failed.
    if (std::unique_ptr<StartMigrationProcess> run = MakeRun(package.GetExecutor(), status))
      ran = RunProcessToEnd(*run);
    succeeded_ = ran;
    // Only a waiting caller is still owed an answer here; the other one got it in RunOn, before
    // the run began.
    if (wait_) {
      EmptyParameterInfo empty;
      succeeded_ = package.Respond(empty);
    }
    return succeeded_;
  }

  void Finish() override {
    // Cleared before the base class finishes, so the base already sees the handler as no longer
    // initialized.
    initialized_ = false;
    ExecutorStateProcess::Finish();
  }

 private:
  static std::unique_ptr<StartMigrationProcess> MakeRun(ExecutorThread* executor,
                                                        const StatusPtr& status) {
    // Without an executor there is no side to choose, and the caller gets a null run.
    if (!executor)
      return nullptr;
    const bool destination = executor->GetFlag(ExecutorThread::kDestinationSide);
    const bool local = executor->GetFlag(ExecutorThread::kLocalStorage);
    // A destination applies when it is connected or has local storage. With neither it gets no run
    // from this test. Being tested first, the apply also wins if both side flags are set along
    // with local storage.
    if ((executor->IsConnected() && destination) || (destination && local))
      return std::make_unique<StartApplyingProcess>(*executor, status);
    // A source stores only into local storage: a connected source without the local flag falls
    // through to the null below.
    if (executor->GetFlag(ExecutorThread::kSourceSide) && local)
      return std::make_unique<StartStoringProcess>(*executor, status);
    return nullptr;
  }

  // Set by Initialize and read by both RunOn and Execute, which must agree on it, or the request
  // would be answered twice or not at all.
  bool wait_ = false;
};

// The terms are joined by &&, so each registration is made only if all before it returned true. A
// new one added at the end depends on the whole chain.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleStartMigratingProcess>({kStartMigrating}) &&
    DoCommandProcess::SetMaker(DoCommandProcess::kCreateKYVFile,
                               [](const StatusPtr& status, const QuorCommandLineInfo& line) {
                                 return std::make_unique<CreateKYVFileProcess>(
                                     status, line.GetCreateFile(), line.GetTemplate(), false,
                                     line.GetPassword());
                               }) &&
    DoCommandProcess::SetMaker(DoCommandProcess::kCreateSelfExtracting,
                               [](const StatusPtr& status, const QuorCommandLineInfo& line) {
                                 // The same process as for the plain KYV file: what differs is the
                                 // path, taken from the self-extracting option, and the flag, true
                                 // here and false above.
                                 return std::make_unique<CreateKYVFileProcess>(
                                     status, line.GetSelfExtractingFile(), line.GetTemplate(), true,
                                     line.GetPassword());
                               }) &&
    DoCommandProcess::SetMaker(DoCommandProcess::kApplyKYVFile,
                               [](const StatusPtr& status, const QuorCommandLineInfo& line) {
                                 // The validate choice is passed to the apply alone; the other
                                 // makers take no such option.
                                 return std::make_unique<ApplyKYVFileProcess>(
                                     status, line.GetApplyFile(), line.GetTemplate(),
                                     line.GetValidate(), line.GetPassword());
                               }) &&
    DoCommandProcess::SetMaker(DoCommandProcess::kClientConnectMigrate,
                               [](const StatusPtr& status, const QuorCommandLineInfo& line) {
                                 return std::make_unique<ClientConnectMigrateProcess>(
                                     status, line.GetConnect(), line.GetTemplate(),
                                     line.GetPassword());
                               });

}  // namespace
