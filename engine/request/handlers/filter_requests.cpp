// "GetFilters" lists the executor's file filters; "SetFilters" replaces them, also under the name
// of the Get's response, whose body has the same form. "StartFilterSearch" answers at once and
// then searches the file catalog with the selected filters on the process runner; the wizard
// polls "GetFilterResults" for what the search found until it answers "Finished".
//
// The results list follows a status of the search's own, not the engine's one status: a request
// that resets and finishes the engine's status while the search runs (a "GetFilters", for one)
// must not make the polls answer "Finished" early. "Cancel" still stops the search, whose status
// is a child of the engine's.
#include <memory>

#include "engine/accounts/path_map_manager.h"
#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_filter_search.h"
#include "engine/files/file_tree_manager.h"
#include "engine/files/filter_results_list.h"
#include "engine/network/network_command.h"
#include "engine/request/tree/filter_parameter_infos.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_catalog.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/process/status_signal.h"

namespace {

using namespace request_names;

// The filter requests run on the thread that called the engine.
constexpr int kAtOnceMode = 3;
// The icons of the filters in the file image list.
constexpr std::int32_t kFilterIcons = 11;

using HandleFilterListProcess = HandleGetTreeProcess;

class HandleGetFiltersProcess : public HandleFilterListProcess {
 public:
  using HandleFilterListProcess::HandleFilterListProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetFiltersProcess(kAtOnceMode, package);
  }

  bool Initialize() override {
    parameters_ = std::make_unique<GetFilterListParameterInfo>();
    return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
           HandleFilterListProcess::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    ExecutorThread& executor = *package.GetExecutor();
    parameters_->SetFilterList(&executor.GetFileTreeManager().GetFilterList());
    UseFileIcons(executor, *parameters_, kFilterIcons);
    return package.Respond(*parameters_);
  }

 private:
  std::unique_ptr<GetFilterListParameterInfo> parameters_;
};

class HandleSetFiltersProcess : public HandleFilterListProcess {
 public:
  using HandleFilterListProcess::HandleFilterListProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetFiltersProcess(kAtOnceMode, package);
  }

  // The filters are read into a list of their own first, so that a request that cannot be read
  // leaves the executor's filters as they were.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    FileTreeFilterList filters;
    SetFilterListParameterInfo parameters(filters);
    if (!ReadParametersOrFail(package, parameters))
      return false;
    package.GetExecutor()->GetFileTreeManager().SetFilterList(filters);
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }
};

class HandleStartFilterSearchProcess : public HandleFilterListProcess {
 public:
  using HandleFilterListProcess::HandleFilterListProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleStartFilterSearchProcess(kAtOnceMode, package);
  }

  // From here on the results list follows this search: earlier results are dropped, and polls
  // answer without "Finished" until the search has ended, also before the runner takes it up.
  bool Initialize() override {
    if (!HandleFilterListProcess::Initialize())
      return false;
    search_status_ = StatusPtr(new Status(0, 100));
    GetProcessPackage()->GetExecutor()->GetFilterResultsList().BeginSearch(
        StatusSignal(search_status_, true));
    return true;
  }

  bool RunOn(TalvoraProcessRunner& runner) override {
    const StatusPtr search_status = search_status_;
    if (RespondAndEnqueue(runner))
      return true;
    search_status->SetFinished(true);
    return false;
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ExecutorThread& executor = *GetProcessPackage()->GetExecutor();
    const StatusPtr status = GetPackageStatus();
    const FileTreeFilterList filters = executor.GetFileTreeManager().GetFilterList();
    if (!filters.IsEmpty() && executor.GetFileCatalog())
      Search(executor, filters, status);
    search_status_->SetFinished(true);
    status->SetFinished(true);
    return true;
  }

 private:
  static void Search(ExecutorThread& executor,
                     const FileTreeFilterList& filters,
                     const StatusPtr& status) {
    FileTreeManager& files = executor.GetFileTreeManager();
    const DocumentTypeListPtr document_types =
        files.GetDocumentTypeList(true, status->CreateChildStatus(true));
    const SettingsTreePtr applications = executor.GetSettingsTreeManager().GetTree(
        SettingsTreeManager::kApplication, status->CreateChildStatus(true));
    const PathMapPtr path_map =
        executor.GetPathMapManager().GetPathMap(status->CreateChildStatus(true), true);
    FileTreeFilterSearch search(document_types, applications, path_map,
                                ExecutorLogs::GetLog(ExecutorLogs::kDebugLog));
    status->SetStatusText(LoadEngineString(kProcessingFiltersString));
    const StatusPtr search_status = status->CreateChildStatus(true);
    win::HANDLE done = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    // A search whose worker cannot start has finished its status with the error already:
    // nothing is waited for.
    if (search.Start(executor.GetFileCatalog(), filters, &executor.GetFilterResultsList(),
                     search_status, NetworkCommand(done), false))
      win::WaitForSingleObject(done, win::INFINITE);
    else
      status->SetErrorCode(search_status->GetErrorCode());
    win::CloseHandle(done);
  }

  StatusPtr search_status_;
};

class HandleGetFilterResultsProcess : public ExecutorStateProcess<MigratableNotServerPolicy,
                                                                  NoResetStatusPolicy,
                                                                  DoNothingSettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetFilterResultsProcess(kAtOnceMode, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    FilterResultsListParameterInfo results(package.GetExecutor()->GetFilterResultsList());
    return package.Respond(results);
  }
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetFiltersProcess>({kGetFilters}) &&
    RegisterRequestHandler<HandleSetFiltersProcess>({kSetFilters, kGetFiltersResponse}) &&
    RegisterRequestHandler<HandleStartFilterSearchProcess>({kStartFilterSearch}) &&
    RegisterRequestHandler<HandleGetFilterResultsProcess>({kGetFilterResults});

}  // namespace
