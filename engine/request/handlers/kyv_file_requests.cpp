// "CreateKYVFile", "LoadKYVFile" and "CheckStorageSecurity": the source executor over a new KYV
// file, the destination executor over a loaded one, and whether a file opens with a password.
#include <memory>
#include <string>

#include "engine/accounts/path_map_manager.h"
#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/update_executor_thread_process.h"
#include "engine/kyvfile/load_kyv_process.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/request/handlers/event_log.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/kyv_file_parameter_infos.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "shared/files/default_file_names.h"
#include "shared/process/auto_run_process.h"

namespace {

using namespace request_names;

// The executor kind and media index of each media type.
struct MediaChoice {
  int executor_kind;
  std::int32_t media_index;
};

// A request uses only one of the two values: the executor kind when a new executor is created, the
// media index when the existing one is updated. Any type other than spanned and flat gets the
// segmented file.
MediaChoice ChoiceOf(std::int32_t media_type) {
  switch (media_type) {
    case CreateKYVFileParameterInfo::kSpanned:
      return {CreateExecutorThreadProcess::kCreateSpannedFile,
              LocalStorageParameters::kSegmentedAndSpanned};
    case CreateKYVFileParameterInfo::kFlatFile:
      return {CreateExecutorThreadProcess::kCreatePlainFile, LocalStorageParameters::kPlain};
    default:
      return {CreateExecutorThreadProcess::kCreateKYVFile, LocalStorageParameters::kSegmented};
  }
}

// Reads the handler's parameters in Initialize; unreadable or invalid ones fail with 87.
template <class Parameters, class ResetPolicy, class FinishPolicy>
class KYVFileRequestHandler
    : public ExecutorStateProcess<NoMigratingPolicy, ResetPolicy, FinishPolicy> {
 public:
  using Base = ExecutorStateProcess<NoMigratingPolicy, ResetPolicy, FinishPolicy>;
  using Base::Base;

  // StartsRun is virtual, so a request that only checks a file opens the log without moving the
  // mark where the run's events begin.
  bool Initialize() override {
    OpenEventLog(StartsRun());
    ProcessPackage& package = *this->GetProcessPackage();
    parameters_ = std::make_unique<Parameters>();
    // IsValid is asked only of parameters that could be read. Either failure drops them again, so
    // parameters_ is set only after a good read.
    if (!package.ReadParameters(*parameters_) || !parameters_->IsValid()) {
      parameters_.reset();
      package.Fail(win::ERROR_INVALID_PARAMETER);
      return false;
    }
    // The base class initializes last, so a rejected request never gets that far.
    return Base::Initialize();
  }

  // Drops the request's values, the password among them, as soon as the request is over. Clearing
  // initialized_ after the base class has finished leaves the process marked as not initialized,
  // to match the missing parameters.
  void Finish() override {
    parameters_.reset();
    Base::Finish();
    this->initialized_ = false;
  }

 protected:
  // Whether the request sets up a new migration, whose events begin here.
  virtual bool StartsRun() const { return true; }

  // Answers with the empty response; whether it was sent.
  bool Reply() {
    EmptyParameterInfo empty;
    return this->GetProcessPackage()->Respond(empty);
  }

  // Set by a successful Initialize and held until Finish. The Execute methods dereference it
  // unchecked, so they may run only between the two.
  std::unique_ptr<Parameters> parameters_;
};

// Updates the current executor in place or replaces it with a new one, then stores the request's
// options and file properties. A failure is answered with the empty response too; the error and
// the cancelled flag in the status tell it apart.
class HandleCreateKYVFileProcess : public KYVFileRequestHandler<CreateKYVFileParameterInfo,
                                                                ResetStatusPolicy,
                                                                SettingFinishedPolicy> {
 public:
  using KYVFileRequestHandler::KYVFileRequestHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleCreateKYVFileProcess(3, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const StatusPtr status = package.GetStatus();
    const CreateKYVFileParameterInfo& request = *parameters_;
    const MediaChoice media = ChoiceOf(request.GetMediaType());
    status->SetRange(0, 1);
    status->SetStatusLabelText(request.GetPath());
    ExecutorThread* executor = package.GetExecutor();
    std::unique_ptr<ExecStatusProcess> process;
    // Updating in place needs all of these: Modify in the request, an executor, and that executor
    // being on the source side with local storage. A Modify request that meets a destination
    // executor therefore creates a new one.
    if (request.GetModify() && executor && executor->GetFlag(ExecutorThread::kSourceSide) &&
        executor->GetFlag(ExecutorThread::kLocalStorage)) {
      process = std::make_unique<UpdateExecutorThreadProcess>(*executor, request.GetPath(),
                                                              media.media_index);
    } else {
      // The old executor goes before the new one is made, and the package lets go of it so that it
      // holds no deleted executor while the creation runs.
      ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor);
      package.SetExecutor(nullptr);
      // The new executor comes back through the address of the local pointer. The password is left
      // empty here; Prepare puts the request's password into the storage's parameters afterwards.
      process = std::make_unique<CreateExecutorThreadProcess>(status->CreateChildStatus(true),
                                                              &executor, media.executor_kind,
                                                              request.GetPath(), EncryptedString());
    }
    if (!RunProcessToEnd(*process)) {
      // A failed update ends here as well as a failed creation, so the executor that was to be
      // changed is not kept either.
      ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor);
      // The creation's error goes back as a fault rather than an empty success.
      if (!status->HasError())
        status->SetErrorCode(win::ERROR_CANCELLED);
      status->SetCancelled(true);
    } else {
      // Reached only after success, since Prepare works on the executor and its storage.
      Prepare(*executor, request);
    }
    package.SetExecutor(executor);
    // The result says whether the answer was sent, not whether the file was created: a failed
    // creation that is answered still returns true. The status is finished only after the answer.
    succeeded_ = Reply();
    status->SetFinished(true);
    return succeeded_;
  }

 private:
  // Completes what creating or updating the executor leaves open: the storage's status and path
  // map, the spanning and verify options, and the file's password, title and description.
  void Prepare(ExecutorThread& executor, const CreateKYVFileParameterInfo& request) {
    const StatusPtr status = GetProcessPackage()->GetStatus();
    Storage& storage = *executor.GetStorage();
    storage.SetStatus(status);
    storage.SetPathMap(executor.GetPathMapManager().GetPathMap(StatusPtr(), false));
    OptionsManager& options = *OptionsManager::GetInstance();
    // Spanned media store 1 together with the segment size from the request; a flat file stores 2
    // and no size.
    if (request.GetMediaType() == CreateKYVFileParameterInfo::kSpanned) {
      options.SetIntOption(option_names::kSpanningOption, 1, false);
      options.SetIntOption(option_names::kSpanningSizeKb, request.GetSpanningSize(), false);
    } else if (request.GetMediaType() == CreateKYVFileParameterInfo::kFlatFile) {
      options.SetIntOption(option_names::kSpanningOption, 2, false);
    }
    options.SetBoolOption(option_names::kVerifyKYVFiles, request.GetVerify(), false);
    // These values only fill the object until GetParameters overwrites them with the storage's
    // own. Changing three fields and writing the whole back keeps the other settings; if
    // GetParameters returns false, nothing is written.
    LocalStorageParameters parameters(std::string(), 0, nullptr, LocalStorageParameters::kSegmented,
                                      EncryptedString(), std::string(), std::string());
    if (storage.GetParameters(&parameters)) {
      parameters.SetPassword(request.GetPassword());
      parameters.SetTitle(request.GetTitle());
      parameters.SetDescription(request.GetDescription());
      storage.SetParameters(&parameters);
    }
  }
};

// Replaces the current executor in every case, in two steps: create one that reads the file, then
// load the file into it. The package receives the new executor only when both succeed; otherwise
// it is left with none.
class HandleLoadKYVFileProcess : public KYVFileRequestHandler<LoadKYVFileParameterInfo,
                                                              ResetStatusPolicy,
                                                              SettingFinishedPolicy> {
 public:
  using KYVFileRequestHandler::KYVFileRequestHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleLoadKYVFileProcess(3, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const StatusPtr status = package.GetStatus();
    const LoadKYVFileParameterInfo& request = *parameters_;
    ExecutorThread* current = package.GetExecutor();
    ExecutorThreadManager::GetInstance().DeleteExecutorThread(current);
    package.SetExecutor(nullptr);
    // Clears what the status holds from before, so that the outcome below comes from this load
    // alone.
    status->Reset();
    // Set before the file is opened, so that the option is already in place during both steps.
    OptionsManager::GetInstance()->SetBoolOption(option_names::kVerifyKYVFiles, request.GetVerify(),
                                                 false);
    ExecutorThread* executor = nullptr;
    CreateExecutorThreadProcess create(status->CreateChildStatus(true), &executor,
                                       CreateExecutorThreadProcess::kReadKYVFile, request.GetPath(),
                                       request.GetPassword());
    // A creation that reports success must also have delivered an executor, because the load works
    // on it.
    bool loaded = RunProcessToEnd(create) && executor;
    if (loaded) {
      status->SetRange(0, 1);
      status->SetStatusLabelText(request.GetPath());
      LoadKYVProcess load(status->CreateChildStatus(true), executor, request.GetPassword());
      loaded = RunProcessToEnd(load);
    }
    if (loaded) {
      package.SetExecutor(executor);
    } else {
      // Also covers an executor that was created but whose file then failed to load.
      ExecutorThreadManager::GetInstance().DeleteExecutorThread(executor);
      status->SetCancelled(true);
    }
    // Reply stands first so that the answer goes out even after a failed load. Unlike the creation
    // request, this one then returns false, because the failure above has set the cancelled flag.
    succeeded_ = Reply() && !status->IsCancelled();
    status->SetFinished(true);
    return succeeded_;
  }
};

class CheckStorageSecurityParameterInfo : public ParameterInfo {
 public:
  CheckStorageSecurityParameterInfo() : ParameterInfo(0) {}

  // "Path" when it comes (always written), then the password.
  void Serialize(XMLArchive& archive) override {
    SerializeOptional(archive, kPath, path_);
    password_.Serialize(archive);
  }
  // A request without a path leaves it empty and is turned down in Initialize. The password is not
  // looked at here, so a file without one can be checked too.
  bool IsValid() const { return !path_.empty(); }

  const std::string& GetPath() const { return path_; }
  const EncryptedString& GetPassword() const { return password_.GetPassword(); }

 private:
  std::string path_;
  PasswordParameterInfo password_;
};

// Works on the file alone and leaves the package's executor as it is. Its policies neither reset
// nor finish the status, so Execute does both itself.
class HandleCheckStorageSecurityProcess
    : public KYVFileRequestHandler<CheckStorageSecurityParameterInfo,
                                   NoResetStatusPolicy,
                                   DoNothingSettingFinishedPolicy> {
 public:
  using KYVFileRequestHandler::KYVFileRequestHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleCheckStorageSecurityProcess(3, package);
  }
  // The check comes before the file is loaded; the migration begins with the load.
  bool StartsRun() const override { return false; }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    const StatusPtr status = package.GetStatus();
    status->Reset();
    const std::string path =
        DefaultFileNames::GetInstance().MakeKYVFilePath(parameters_->GetPath(), true, false);
    LocalStorageParameters parameters(path, LocalStorageParameters::kReadMode,
                                      ExecutorLogs::GetLog(ExecutorLogs::kDebugLog),
                                      LocalStorageParameters::kSegmented,
                                      parameters_->GetPassword(), std::string(), std::string());
    // The check reports into the package's own status. A refused password is no fault of the
    // request: the empty response is sent either way, and the caller reads the outcome from the
    // cancelled flag.
    if (!QuorFileStorage::CheckSecurity(parameters, *status))
      status->SetCancelled(true);
    // True when the answer was sent, whatever the check found.
    succeeded_ = Reply();
    status->SetFinished(true);
    return succeeded_;
  }
};

// Registers the three handlers in this order and stops at the first that is not accepted.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleCreateKYVFileProcess>({kCreateKYVFile}) &&
    RegisterRequestHandler<HandleLoadKYVFileProcess>({kLoadKYVFile}) &&
    RegisterRequestHandler<HandleCheckStorageSecurityProcess>({kCheckStorageSecurity});

}  // namespace
