/*
 * Carries out a load: hands the password to the storage, opens it and lets QuorBoxFile read the
 * boxes into the executor. The storage's multi-user flag and what the system allows decide whether
 * all profiles, only the user's own or nothing is applied. Storage errors are copied to the
 * process status, and a failed run ends in ReportFailure, which turns them into a text.
 */
#include "engine/kyvfile/load_kyv_process.h"

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/system_supports_multi_user.h"
#include "engine/executor/executor_thread.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_box_file.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/logs/log_manager.h"

namespace {

constexpr int kWorkerMode = 4;

}  // namespace

LoadKYVProcess::LoadKYVProcess(const StatusPtr& status,
                               ExecutorThread* executor,
                               const EncryptedString& password)
    : WorkerProcess(status, executor, kWorkerMode), password_(password) {}

bool LoadKYVProcess::Execute() {
  WorkerProcess::Execute();
  const StatusPtr status = GetStatus();
  Storage& storage = *GetExecutor()->GetStorage();
  LocalStorageParameters parameters(std::string(), LocalStorageParameters::kReadMode, nullptr,
                                    LocalStorageParameters::kSegmented, EncryptedString(),
                                    std::string(), std::string());
  const bool parameters_known = storage.GetParameters(&parameters);
  if (parameters_known) {
    // The parameters are fetched, changed and set back so that only the password differs, and this
    // has to happen before Open.
    parameters.SetPassword(password_);
    storage.SetParameters(&parameters);
  }
  result_ = false;
  if (!storage.Open()) {
    status->SetErrorCode(storage.GetStatus()->GetErrorCode());
    status->SetCancelled(true);
  } else {
    const bool multi_user = storage.GetHeaderFlag1();
    if (!multi_user || SystemSupportsMultiUser(true)) {
      result_ = ReadBoxes(multi_user);
    } else if (SystemSupportsMultiUser(false)) {
      // The user may not act for the other accounts: only the own profile is applied.
      result_ = ReadBoxes(multi_user) &&
                GetExecutor()->GetAccountProfileManager().SelectLoggedOnUserOnly();
      if (!result_)
        status->SetErrorCode(win::ERROR_PRIVILEGE_NOT_HELD);
    } else {
      status->SetErrorCode(win::ERROR_PRIVILEGE_NOT_HELD);
    }
    // Boxes that cannot be read fail the load with the storage's error, invalid data without one.
    if (!result_ && !status->HasError()) {
      const win::DWORD error = storage.GetStatus()->GetErrorCode();
      status->SetErrorCode(error ? error : win::ERROR_INVALID_DATA);
      status->SetCancelled(true);
    }
    // A cancel that arrives during reading makes even a complete read count as failed.
    result_ = result_ && !status->IsCancelled();
  }
  if (!result_)
    ReportFailure(storage, parameters_known ? parameters.GetPath() : std::string());
  succeeded_ = result_;
  return result_;
}

// A text about an unreadable file takes precedence and is kept without a log entry here. With
// neither that nor an error code, the failure text stays empty.
void LoadKYVProcess::ReportFailure(Storage& storage, const std::string& path) {
  failure_text_ = storage.GetUnreadableFileText();
  if (!failure_text_.empty())
    return;
  const win::DWORD error = GetStatus()->GetErrorCode();
  if (error == 0)
    return;
  failure_text_ = "\"" + path + "\": " + SystemError(error).Message();
  if (LogManager* logs = LogManager::GetInstance()) {
    logs->GetEventLog().Write(failure_text_, 0);
    logs->GetDebugLog().Write(failure_text_, 0);
  }
}

bool LoadKYVProcess::ReadBoxes(bool multi_user) {
  GetExecutor()->SetMultiUser(multi_user);
  // Read gets an empty status, so Execute fetches the error code from the storage's own status
  // afterwards.
  return QuorBoxFile(*GetExecutor()->GetStorage()).Read(*GetExecutor(), StatusPtr());
}
