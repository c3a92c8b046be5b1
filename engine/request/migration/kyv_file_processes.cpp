/*
 * Runs the creation and the application of a KYV file without a user interface. In both classes
 * Initialize makes the executor for the file, Execute uses it without a null test and so needs
 * Initialize to have succeeded, and Finish or the destructor gives it up. Creating selects
 * settings, merges them and stores; applying loads the file, optionally adds a template and a
 * validation, and applies. Each step depends on the success of the one before, and the result is
 * finally read from the shared status.
 */
#include "engine/request/migration/kyv_file_processes.h"

#include <memory>
#include <utility>

#include "engine/accounts/path_map_manager.h"
#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/validation_process.h"
#include "engine/kyvfile/load_kyv_process.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/request/migration/run_steps.h"
#include "engine/request/migration/start_migration_process.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/request/templates/load_template_process.h"
#include "engine/settings/select_all_settings_process.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/files/default_file_names.h"
#include "shared/process/auto_run_process.h"

namespace {

constexpr int kWorkerThreadMode = 2;

// An empty text gives a default EncryptedString without touching the options. For any other text
// the OptionsManager must already exist, because its cipher and key are used.
EncryptedString Encrypt(const std::string& text) {
  if (text.empty())
    return EncryptedString();
  const OptionsManager& options = *OptionsManager::GetInstance();
  return EncryptedString(text, options.GetCipher(), options.GetKey());
}

// An empty name stays empty and is not turned into a path, because the callers test the path for
// emptiness to learn whether a template was given.
std::string TemplatePath(const std::string& name) {
  return name.empty() ? std::string()
                      : DefaultFileNames::GetInstance().MakeTemplateFilePath(name, true);
}

}  // namespace

// self_extracting shapes the file path here and sets the option in Initialize and Execute, so the
// name and the kind of file come from the same value.
CreateKYVFileProcess::CreateKYVFileProcess(const StatusPtr& status,
                                           const std::string& file,
                                           const std::string& template_name,
                                           bool self_extracting,
                                           std::string password)
    : ExecStatusProcess(kWorkerThreadMode, status),
      kyv_path_(DefaultFileNames::GetInstance().MakeKYVFilePath(file, true, self_extracting)),
      template_path_(TemplatePath(template_name)),
      password_(std::move(password)),
      self_extracting_(self_extracting) {}

CreateKYVFileProcess::~CreateKYVFileProcess() {
  ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor_);
}

bool CreateKYVFileProcess::Initialize() {
  const StatusPtr status = GetStatus();
  // Having no template is valid and means that everything is selected, so only a named template
  // has to exist.
  if (!template_path_.empty() &&
      win::GetFileAttributes(template_path_.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
    return StopRun(status, win::GetLastError());
  }
  // Set before the executor is made, so that the option already holds this run's value at that
  // point.
  OptionsManager::GetInstance()->SetBoolOption(option_names::kCreateSelfExtractingKYVFile,
                                               self_extracting_, true);
  CreateExecutorThreadProcess create(status->CreateChildStatus(false), &executor_,
                                     CreateExecutorThreadProcess::kCreateKYVFile, kyv_path_,
                                     EncryptedString());
  // The pointer is tested as well as the result, because Execute dereferences it at once.
  return RunProcessToEnd(create) && executor_ && ExecStatusProcess::Initialize();
}

bool CreateKYVFileProcess::Execute() {
  ExecStatusProcess::Execute();
  const StatusPtr status = GetStatus();
  // Initialize has already used this status for making the executor, so it is reset before the
  // range and label of this phase are set.
  status->Reset();
  status->SetRange(0, 1);
  status->SetStatusLabelText(kyv_path_);
  Storage& storage = *executor_->GetStorage();
  storage.SetStatus(status);
  storage.SetPathMap(executor_->GetPathMapManager().GetPathMap(StatusPtr(), false));
  LocalStorageParameters parameters(std::string(), 0, nullptr, LocalStorageParameters::kSegmented,
                                    EncryptedString(), std::string(), std::string());
  // The current parameters are read first and only the password is replaced, so the other values
  // go back to the storage as they were read.
  if (storage.GetParameters(&parameters)) {
    parameters.SetPassword(Encrypt(password_));
    storage.SetParameters(&parameters);
  }
  bool selected = false;
  if (!template_path_.empty()) {
    LoadTemplateProcess load(executor_, template_path_, status->CreateChildStatus(false));
    selected = RunProcessToEnd(load);
  } else {
    SelectAllSettingsProcess select(executor_, status->CreateChildStatus(false));
    selected = RunProcessToEnd(select);
  }
  bool stored = false;
  if (selected) {
    // A template brings the options it was saved with; /D or /SE still decides the file's kind.
    OptionsManager::GetInstance()->SetBoolOption(option_names::kCreateSelfExtractingKYVFile,
                                                 self_extracting_, true);
    // Runs after either kind of selection. Without a template the path is empty, and that empty
    // path is recorded as the last template.
    MergeTemplate(*executor_, template_path_, status);
    StartStoringProcess store(*executor_, status);
    stored = RunProcessToEnd(store);
  }
  // Covers a failed selection as well as a failed store, since stored is still false in both
  // cases.
  if (!stored)
    StopRun(status, win::ERROR_CANCELLED);
  // A cancellation that arrives while storing makes the run fail even if the store itself reported
  // success.
  succeeded_ = !status->IsCancelled();
  status->SetFinished(true);
  return succeeded_;
}

void CreateKYVFileProcess::Finish() {
  ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor_);
  initialized_ = false;
  ExecStatusProcess::Finish();
}

ApplyKYVFileProcess::ApplyKYVFileProcess(const StatusPtr& status,
                                         const std::string& file,
                                         const std::string& template_name,
                                         const std::string& validation_log,
                                         std::string password)
    : ExecStatusProcess(kWorkerThreadMode, status),
      kyv_path_(DefaultFileNames::GetInstance().MakeKYVFilePath(file, true, false)),
      template_path_(TemplatePath(template_name)),
      validation_log_path_(
          validation_log.empty()
              ? std::string()
              : DefaultFileNames::GetInstance().MakeLogFilePath(validation_log, true)),
      password_(std::move(password)) {}

ApplyKYVFileProcess::~ApplyKYVFileProcess() {
  ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor_);
}

bool ApplyKYVFileProcess::Initialize() {
  // Stops before an executor is made, and leaves the status without an error or a cancellation.
  if (win::GetFileAttributes(kyv_path_.c_str()) == win::INVALID_FILE_ATTRIBUTES)
    return false;
  // The catalogs are read, with the password, when the storage is made.
  CreateExecutorThreadProcess create(GetStatus()->CreateChildStatus(false), &executor_,
                                     CreateExecutorThreadProcess::kReadKYVFile, kyv_path_,
                                     Encrypt(password_));
  return RunProcessToEnd(create) && executor_ && ExecStatusProcess::Initialize();
}

bool ApplyKYVFileProcess::Execute() {
  ExecStatusProcess::Execute();
  const StatusPtr status = GetStatus();
  status->Reset();
  status->SetRange(0, 1);
  status->SetStatusLabelText(kyv_path_);
  bool applied = false;
  LoadKYVProcess load(status->CreateChildStatus(false), executor_, Encrypt(password_));
  if (RunProcessToEnd(load)) {
    // An optional step that was not asked for leaves ready true. With neither a template nor a
    // validation log the run goes from loading straight to applying; with both, a failed template
    // load skips the validation and the applying.
    bool ready = true;
    if (!template_path_.empty()) {
      LoadTemplateProcess merge(executor_, template_path_, status->CreateChildStatus(false));
      ready = RunProcessToEnd(merge);
    }
    if (ready && !validation_log_path_.empty()) {
      ValidationProcess validation(*executor_, status->CreateChildStatus(false));
      ready = RunProcessToEnd(validation);
    }
    if (ready) {
      StartApplyingProcess apply(*executor_, status->CreateChildStatus(true));
      applied = RunProcessToEnd(apply);
    }
  }
  // Reached when any step failed, not only the load. The load's own text comes first, and the
  // storage is asked only if that is empty. Both are read here because Finish deletes the
  // executor.
  if (!applied) {
    failure_text_ = load.GetFailureText();
    if (failure_text_.empty())
      failure_text_ = executor_->GetStorage()->GetUnreadableFileText();
    // Error 0 cancels the run without recording a code, so an error set earlier stays and the
    // explanation is left to the failure text.
    StopRun(status, 0);
  }
  succeeded_ = !status->IsCancelled();
  status->SetFinished(true);
  return succeeded_;
}

void ApplyKYVFileProcess::Finish() {
  ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor_);
  initialized_ = false;
  ExecStatusProcess::Finish();
}
