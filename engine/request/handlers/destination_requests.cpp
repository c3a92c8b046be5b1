// The destination side's choice of where things land, all kept in the destination's path map:
// "GetApplicationDestinations" and "SetApplicationDestinations" for the applications' folders,
// "GetDriveDestinationChoices", "GetDriveDestinations" and "SetDriveDestinations" for the
// source's drives, "GetFileDestinations" and "SetFileDestinations" for the selected folders and
// the file filters. Each runs on the engine's process runner; a reply that cannot be written (no
// drive offered, a ParentPath naming no folder) is answered with fault 87 by the transaction.
#include <memory>

#include "engine/accounts/path_map_manager.h"
#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/request_names.h"
#include "engine/dispatch/status_policies.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_manager.h"
#include "engine/request/tree/application_destinations_parameter_infos.h"
#include "engine/request/tree/drive_destinations_parameter_infos.h"
#include "engine/request/tree/file_destinations_parameter_infos.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/shortcut_map.h"
#include "engine/storage/file_catalog.h"
#include "platform/win/error.h"

namespace {

using namespace request_names;

// The icons of the destination lists in the file image list.
constexpr std::int32_t kApplicationDestinationIcons = 8;
constexpr std::int32_t kDriveIcons = 7;
constexpr std::int32_t kFileDestinationIcons = 9;

// Common base of the destination handlers. It gives them the executor, the path map and the
// applications tree, with the package's status as the parent of the progress of each load. Derived
// classes differ in what they hand to their parameters object before it is read or written.
class HandleDestinationProcess : public ExecutorStateProcess<MigratableClientPolicy,
                                                             ResetStatusPolicy,
                                                             SettingFinishedPolicy> {
 public:
  using ExecutorStateProcess::ExecutorStateProcess;

 protected:
  // Valid only once Initialize has succeeded, since the executor pointer is used here without a
  // test of its own.
  ExecutorThread& Executor() const { return *GetProcessPackage()->GetExecutor(); }
  PathMapPtr GetPathMap() const {
    return Executor().GetPathMapManager().GetPathMap(GetPackageStatus()->CreateChildStatus(true),
                                                     true);
  }
  // Loading reports through a fresh child status, as in GetPathMap, so a handler that needs both
  // the tree and the path map creates one child for each.
  SettingsTreePtr GetApplications() const {
    return Executor().GetSettingsTreeManager().GetTree(SettingsTreeManager::kApplication,
                                                       GetPackageStatus()->CreateChildStatus(true));
  }
  // Reads a Set's request; an empty reply when it could be read and applied, else fault 87.
  bool ReadAndAnswer(ParameterInfo& parameters) {
    // The parameters object must already hold its path map, and its tree if it takes one, because
    // reading the request is also what applies it. On failure the fault has been given, so the
    // caller just returns false and sends no reply.
    ProcessPackage& package = *GetProcessPackage();
    if (!ReadParametersOrFail(package, parameters))
      return false;
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }
};

// A Get that reads its parameters before the executor is checked.
template <class Parameters>
class HandleGetDestinationProcess : public HandleDestinationProcess {
 public:
  using HandleDestinationProcess::HandleDestinationProcess;

  // Unreadable parameters end the request here, and the base Initialize with its policies is not
  // reached. After success parameters_ is set, which lets each Execute use it without a test. The
  // same object carries the request in and the reply out.
  bool Initialize() override {
    parameters_ = std::make_unique<Parameters>();
    return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
           HandleDestinationProcess::Initialize();
  }

 protected:
  std::unique_ptr<Parameters> parameters_;
};

// Answers with the applications tree and the path map together. The order in Execute matters: the
// shortcut map is brought up to date, the application paths are merged, and only then is the path
// map fetched for the reply.
class HandleGetApplicationDestinationsProcess
    : public HandleGetDestinationProcess<GetApplicationDestinationsParameterInfo> {
 public:
  using HandleGetDestinationProcess::HandleGetDestinationProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetApplicationDestinationsProcess(kTreeRequestMode, package);
  }

  // The applications' paths on this machine are detected again before they are shown.
  bool Execute() override {
    RegisterableProcess::Execute();
    ExecutorThread& executor = Executor();
    const StatusPtr status = GetPackageStatus();
    parameters_->SetTree(GetApplications());
    // The returned map is dropped; the call is made for its effect on the script state, which the
    // merge on the next line works with.
    executor.GetScriptState().GetShortcutMap(status->CreateChildStatus(false), true);
    executor.GetScriptState().MergeApplicationPaths(status->CreateChildStatus(false));
    parameters_->SetPathMap(GetPathMap());
    UseFileIcons(executor, *parameters_, kApplicationDestinationIcons);
    return GetProcessPackage()->Respond(*parameters_);
  }
};

// Applies the chosen application folders. The tree and the path map are both obtained before the
// request is read, since the parameters object takes them in its constructor and needs them while
// reading.
class HandleSetApplicationDestinationsProcess : public HandleDestinationProcess {
 public:
  using HandleDestinationProcess::HandleDestinationProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetApplicationDestinationsProcess(kTreeRequestMode, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    const SettingsTreePtr applications = GetApplications();
    SetApplicationDestinationsParameterInfo parameters(applications, GetPathMap());
    return ReadAndAnswer(parameters);
  }
};

// A Get answered from the destination's path map alone.
template <class Parameters, std::int32_t kIconKind>
class HandleGetPathMapListProcess : public HandleGetDestinationProcess<Parameters> {
 public:
  using HandleGetDestinationProcess<Parameters>::HandleGetDestinationProcess;
  // Each instantiation creates handlers of its own type, so the drive choices and the drive
  // destinations share this code and differ only in their Parameters; both use icon kind 7.
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetPathMapListProcess(kTreeRequestMode, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    // The base class depends on the template parameter, so its members are found only through
    // this->; a bare parameters_ would not compile.
    Parameters& parameters = *this->parameters_;
    parameters.SetPathMap(this->GetPathMap());
    UseFileIcons(this->Executor(), parameters, kIconKind);
    return this->GetProcessPackage()->Respond(parameters);
  }
};

using HandleGetDriveDestinationChoicesProcess =
    HandleGetPathMapListProcess<DriveDestinationChoiceParameterInfo, kDriveIcons>;
using HandleGetDriveDestinationsProcess =
    HandleGetPathMapListProcess<GetDriveDestinationsParameterInfo, kDriveIcons>;

// A Set applied to the destination's path map alone.
template <class Parameters>
class HandleSetPathMapProcess : public HandleDestinationProcess {
 public:
  using HandleDestinationProcess::HandleDestinationProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetPathMapProcess(kTreeRequestMode, package);
  }

  // Parameters is built around the path map, then read from the request, so the values land in the
  // map during the read. A new Set that needs nothing but the path map can be added as another
  // alias of this template.
  bool Execute() override {
    RegisterableProcess::Execute();
    Parameters parameters(GetPathMap());
    return ReadAndAnswer(parameters);
  }
};

using HandleSetDriveDestinationsProcess =
    HandleSetPathMapProcess<SetDriveDestinationsParameterInfo>;
using HandleSetFileDestinationsProcess = HandleSetPathMapProcess<SetFileDestinationsParameterInfo>;

// Answers with the selected folders and the file filters. Besides the path map it needs the file
// catalog and the file tree manager, so it has an Execute of its own instead of using the path map
// template.
class HandleGetFileDestinationsProcess
    : public HandleGetDestinationProcess<GetFileDestinationsParameterInfo> {
 public:
  using HandleGetDestinationProcess::HandleGetDestinationProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetFileDestinationsProcess(kTreeRequestMode, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ExecutorThread& executor = Executor();
    // Without a catalog there are no files to list, so the request fails before the path map is
    // loaded or a find is made.
    if (!executor.GetFileCatalog()) {
      GetProcessPackage()->Fail(win::ERROR_INVALID_STATE);
      return false;
    }
    parameters_->SetPathMap(GetPathMap());
    FileTreeManager& files = executor.GetFileTreeManager();
    parameters_->SetCatalog(executor.GetFileCatalog());
    // Passed as a pointer into the executor's file tree manager, not as a list of the handler's
    // own, so that manager has to outlive the writing of the reply.
    parameters_->SetFilterList(&files.GetFilterList());
    KYVFindPtr find = files.MakeFind();
    // Narrows the find to selected entries before it is handed over; the reply then walks the
    // selection rather than the whole catalog.
    find->SetSelectedOnly(true);
    parameters_->SetFind(find);
    UseFileIcons(executor, *parameters_, kFileDestinationIcons);
    return GetProcessPackage()->Respond(*parameters_);
  }
};

// Registration happens while static variables are initialized, and the variable exists only to
// trigger it. The calls are chained with &&, so they run in the order written, and one that
// returns false keeps those after it from being registered. A new handler has to be added to this
// chain to receive its request.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetApplicationDestinationsProcess>(
        {kGetApplicationDestinations}) &&
    RegisterRequestHandler<HandleSetApplicationDestinationsProcess>(
        {kSetApplicationDestinations}) &&
    RegisterRequestHandler<HandleGetDriveDestinationChoicesProcess>(
        {kGetDriveDestinationChoices}) &&
    RegisterRequestHandler<HandleGetDriveDestinationsProcess>({kGetDriveDestinations}) &&
    RegisterRequestHandler<HandleSetDriveDestinationsProcess>({kSetDriveDestinations}) &&
    RegisterRequestHandler<HandleGetFileDestinationsProcess>({kGetFileDestinations}) &&
    RegisterRequestHandler<HandleSetFileDestinationsProcess>({kSetFileDestinations});

}  // namespace
