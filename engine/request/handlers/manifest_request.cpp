// "GetManifest": the summary of a KYV file (its header values), or of the file being prepared
// when no path is given.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/create_executor_thread_process.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/parameter_info.h"
#include "engine/storage/storage.h"

namespace {

using namespace request_names;

// Answers with the title, origin and counts of a KYV file, or of the storage the engine's executor
// holds now. One parameter object serves both ways: Initialize reads the path into it, Execute
// fills its summary, and Respond writes that summary out. For a file, a temporary executor is
// created to read it, its storage is opened and the summary copied, and then the engine's executor
// is put back as the current one before the temporary one is deleted. The package's status carries
// an error from opening the storage into the answer.
class GetManifestParameterInfo : public ParameterInfo {
 public:
  GetManifestParameterInfo() : ParameterInfo(0) {}

  void Serialize(XMLArchive& archive) override {
    if (archive.IsLoading()) {
      // With no path the text stays empty, and Execute takes that as a request for the current
      // storage.
      archive >> XMLArchive::Tag(kKYVFilePath) >> path_;
      return;
    }
    archive << XMLArchive::Tag(kKYVFileTitle) << summary_.title << XMLArchive::Tag(kKYVFileDesc)
            << summary_.description << XMLArchive::Tag(kKYVFileCompName) << summary_.computer_name
            << XMLArchive::Tag(kKYVFileDomain) << summary_.domain
            << XMLArchive::Tag(kKYVFileUsername) << summary_.user_name
            << XMLArchive::Tag(kKYVFileCreationTime) << summary_.creation_time;
    // Each count passes through Decimal, so 12 folders go out as 12, while 4294967295 would go out
    // as -1 with a 32-bit int.
    archive << XMLArchive::Tag(kKYVFileNumDirectories) << Decimal(summary_.folders)
            << XMLArchive::Tag(kKYVFileNumFiles) << Decimal(summary_.files)
            << XMLArchive::Tag(kKYVFileNumRegVal) << Decimal(summary_.registry_values);
  }

  const std::string& GetPath() const { return path_; }
  StorageSummary& GetSummary() { return summary_; }

 private:
  // The counts travel as signed decimals.
  static int Decimal(std::uint32_t count) { return static_cast<int>(count); }

  std::string path_;
  StorageSummary summary_;
};

using ManifestHandler =
    ExecutorStateProcess<NoMigratingPolicy, NoResetStatusPolicy, DoNothingSettingFinishedPolicy>;

class HandleGetManifestProcess : public ManifestHandler {
 public:
  using ManifestHandler::ManifestHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetManifestProcess(3, package);
  }

  bool Initialize() override {
    return ReadParametersOrFail(*GetProcessPackage(), parameters_) && ManifestHandler::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    // Just the file branch resets and finishes the status; summarizing the current storage leaves
    // it as it was.
    if (parameters_.GetPath().empty())
      SummarizeCurrent();
    else
      SummarizeFile();
    // A status left cancelled with an error makes the answer that error's fault.
    GetProcessPackage()->Respond(parameters_);
    return true;
  }

 private:
  void SummarizeFile() {
    const StatusPtr status = GetPackageStatus();
    status->Reset();
    // Filled in by the process below through the address it is given; it stays null when no
    // executor gets made.
    ExecutorThread* temporary = nullptr;
    {
      CreateExecutorThreadProcess create(status->CreateChildStatus(true), &temporary,
                                         CreateExecutorThreadProcess::kReadKYVFile,
                                         parameters_.GetPath(), EncryptedString());
      if (create.Initialize()) {
        const bool made = create.Execute();
        create.Finish();
        // The summary is assigned into parameters_ while the temporary executor still exists,
        // because the answer is written after that executor is gone.
        if (made && temporary && temporary->GetStorage())
          ReadSummary(*temporary->GetStorage(), *status);
      }
    }
    // The inner block has ended by now, so the process that was given the child status is
    // destroyed before the child is removed.
    status->RemoveChildStatus();
    // Takes ownership on every path, a failed creation included. The deletion comes at the end of
    // this method, after the current executor has been switched back below.
    std::unique_ptr<ExecutorThread> owned(temporary);
    // The temporary executor was made current; the engine's own is current again.
    ExecutorThreadManager::GetInstance().SetExecutorThread(GetProcessPackage()->GetExecutor());
    status->SetFinished(true);
  }

  void ReadSummary(Storage& storage, Status& status) {
    if (!storage.Open()) {
      // The storage reports to a status of its own, so its code has to be carried over to the
      // package's status, which the answer goes by.
      status.SetErrorCode(storage.GetStatus()->GetErrorCode());
      status.SetCancelled(true);
    }
    parameters_.GetSummary() = storage.GetSummary();
  }

  void SummarizeCurrent() {
    ExecutorThread* executor = GetProcessPackage()->GetExecutor();
    // Without an executor or a storage the summary stays as it was constructed, and the answer is
    // still sent.
    if (executor && executor->GetStorage())
      parameters_.GetSummary() = executor->GetStorage()->GetSummary();
  }

  GetManifestParameterInfo parameters_;
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetManifestProcess>({kGetManifest});

}  // namespace
