/*
 * Strings smaller processes into one migration run that reports to this run's status or children
 * of it. Initialize has to succeed before Execute, because it fills executor_, which Execute
 * dereferences. In Execute a step starts only if the one before it succeeded. A failed step
 * cancels the status through StopRun, and the result is read back from that status. Finish and the
 * destructor both give up the executor.
 */
#include "engine/request/migration/client_connect_migrate_process.h"

#include <utility>

#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/reconcile_scripts_process.h"
#include "engine/network/client_connection_process.h"
#include "engine/network/connection.h"
#include "engine/request/migration/refused_connection_error.h"
#include "engine/request/migration/run_steps.h"
#include "engine/request/migration/start_migration_process.h"
#include "engine/request/parameter_info.h"
#include "engine/request/templates/load_template_process.h"
#include "platform/res/afx_resource.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/files/default_file_names.h"
#include "shared/process/auto_run_process.h"
#include "shared/ui/quor_message_box.h"

namespace {

constexpr int kWorkerThreadMode = 2;
// "... Would you like to exit?", asked when the two machines' scripts differ.
constexpr win::UINT kScriptsDifferString = 9811;

}  // namespace

ClientConnectMigrateProcess::ClientConnectMigrateProcess(const StatusPtr& status,
                                                         std::string address,
                                                         const std::string& template_name,
                                                         std::string password)
    : ExecStatusProcess(kWorkerThreadMode, status),
      address_(std::move(address)),
      template_path_(DefaultFileNames::GetInstance().MakeTemplateFilePath(template_name, true)),
      password_(std::move(password)) {}

ClientConnectMigrateProcess::~ClientConnectMigrateProcess() {
  ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor_);
}

bool ClientConnectMigrateProcess::Initialize() {
  const StatusPtr status = GetStatus();
  // Checked before connecting, so a wrong template name costs no connection. The error is read
  // straight after the failed call, before another call can replace it.
  if (win::GetFileAttributes(template_path_.c_str()) == win::INVALID_FILE_ATTRIBUTES)
    return StopRun(status, win::GetLastError());
  // The connect process fills this slot through a reference, so the slot must outlive it. It may
  // stay null on failure; the socket error then supplies the reason.
  MachinePtr source;
  ClientConnectionProcess connect(status->CreateChildStatus(false), source, address_, password_);
  if (!RunProcessToEnd(connect)) {
    failure_text_ = RefusedConnectionText(source.get(), connect.GetSocketError());
    return StopRun(
        status, static_cast<win::DWORD>(
                    RefusedConnectionError(source.get(), connect.GetSocketError()).GetErrorCode()));
  }
  // Cancelling the run ends the connection, and with it every wait for the source.
  if (Connection* connection = source ? source->GetConnection() : nullptr)
    connection->SetCancellation(status);
  CreateExecutorThreadProcess create(status->CreateChildStatus(false), &executor_, source,
                                     CreateExecutorThreadProcess::kClient, EncryptedString());
  // A run that ends well but leaves no executor also counts as a failure, since Execute uses the
  // pointer untested.
  if (!RunProcessToEnd(create) || !executor_)
    return StopRun(status, win::ERROR_CANCELLED);
  return ExecStatusProcess::Initialize();
}

bool ClientConnectMigrateProcess::Execute() {
  ExecStatusProcess::Execute();
  const StatusPtr status = GetStatus();
  status->SetRange(0, 1);
  bool applied = false;
  ReconcileScriptsProcess reconcile(executor_, status->CreateChildStatus(false));
  // The question appears only when the comparison succeeded and found differences. Yes means exit;
  // any other answer goes on. A failed comparison skips the rest without asking.
  if (RunProcessToEnd(reconcile) &&
      (!reconcile.HasDifferences() ||
       QuorMessageBox(kScriptsDifferString, win::MB_YESNO | win::MB_ICONINFORMATION).GetAnswer() !=
           win::IDYES)) {
    LoadTemplateProcess load(executor_, template_path_, status->CreateChildStatus(false));
    if (RunProcessToEnd(load)) {
      MergeTemplate(*executor_, template_path_, status);
      StartApplyingProcess apply(*executor_, status);
      applied = RunProcessToEnd(apply);
    }
  }
  // An error already recorded by a step stays; 1223 is set only when there is none, as after the
  // answer Yes.
  if (!applied)
    StopRun(status, win::ERROR_CANCELLED);
  // Taken from the status and not from applied, so a cancellation during the last step still makes
  // the run fail.
  succeeded_ = !status->IsCancelled();
  status->SetFinished(true);
  return succeeded_;
}

void ClientConnectMigrateProcess::Finish() {
  initialized_ = false;
  ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor_);
  ExecStatusProcess::Finish();
}
