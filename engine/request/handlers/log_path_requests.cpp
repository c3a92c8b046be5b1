// "GetCurrentLogPaths" and "SetCurrentLogPaths": the paths the event, debug and network logs
// write to now. Setting them leaves the log options as they are.
#include <string>

#include "engine/dispatch/request_names.h"
#include "engine/request/handlers/handler_bases.h"
#include "engine/request/parameter_info.h"
#include "shared/logs/event_log.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"
#include "shared/xml/xml_object.h"

namespace {

using namespace request_names;

// Reports and changes the paths of the event, debug and network logs through two requests. The
// reading handler works in Execute: answering with its parameter object makes Serialize take the
// paths from the log manager at that moment. The writing handler has done its work before Execute,
// since its parameter object sets the paths while Initialize reads it. Neither parameter object
// keeps a path of its own; the state they share is the logs that LogManager holds.
class GetCurrentLogPathsParameterInfo : public ParameterInfo {
 public:
  GetCurrentLogPathsParameterInfo() : ParameterInfo(0) {}

  void Serialize(XMLArchive& archive) override {
    if (archive.IsLoading())
      return;
    // With no log manager the answer carries no path elements at all, rather than empty ones.
    LogManager* logs = LogManager::GetInstance();
    if (!logs)
      return;
    archive << XMLArchive::Tag(kEventLogPath) << logs->GetEventLog().GetPath()
            << XMLArchive::Tag(kDebugLogPath) << logs->GetDebugLog().GetPath()
            << XMLArchive::Tag(kNetworkLogPath) << logs->GetNetworkLog().GetPath();
  }
};

class HandleGetCurrentLogPathsProcess : public StatusKeepingHandler {
 public:
  using StatusKeepingHandler::StatusKeepingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetCurrentLogPathsProcess(3, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    GetCurrentLogPathsParameterInfo paths;
    GetProcessPackage()->Respond(paths);
    return true;
  }
};

// Reading does the work: each log path given and not empty becomes that log's path.
class SetCurrentLogPathsParameterInfo : public ParameterInfo {
 public:
  SetCurrentLogPathsParameterInfo() : ParameterInfo(0) {}

  void Serialize(XMLArchive& archive) override {
    if (!archive.IsLoading())
      return;
    // The elements are gathered by name before any log is touched, so each path is looked up by
    // its tag and not by its place in the request.
    XMLObject paths;
    paths.Serialize(archive);
    LogManager* logs = LogManager::GetInstance();
    if (!logs)
      return;
    // These are pointers to the manager's own logs, so SetPath below acts on the live log and not
    // on a copy.
    const std::pair<const char*, Log*> targets[] = {
        {kEventLogPath, &logs->GetEventLog()},
        {kDebugLogPath, &logs->GetDebugLog()},
        {kNetworkLogPath, &logs->GetNetworkLog()},
    };
    // A request that gives just the debug path finds an empty text for the other two, and those
    // logs keep the path they have.
    for (const auto& [name, log] : targets) {
      if (const std::string& path = paths.Get(name); !path.empty())
        log->SetPath(path);
    }
  }
};

// Answered once its parameters are read, before the handler runs.
class HandleSetCurrentLogPathsProcess : public StatusKeepingHandler {
 public:
  using StatusKeepingHandler::StatusKeepingHandler;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetCurrentLogPathsProcess(3, package);
  }

  bool Initialize() override {
    SetCurrentLogPathsParameterInfo paths;
    // A failed read ends here, before the empty answer below is sent.
    if (!ReadParametersOrFail(*GetProcessPackage(), paths))
      return false;
    EmptyParameterInfo empty;
    GetProcessPackage()->Respond(empty);
    return StatusKeepingHandler::Initialize();
  }

  bool Execute() override { return RegisterableProcess::Execute(); }
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetCurrentLogPathsProcess>({kGetCurrentLogPaths}) &&
    RegisterRequestHandler<HandleSetCurrentLogPathsProcess>({kSetCurrentLogPaths});

}  // namespace
