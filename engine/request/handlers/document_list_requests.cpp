// "GetApplicationDocuments" and "GetDocumentTypes": the applications of the Application settings
// tree with their document wildcards, and the machine's document types. Neither reads a
// parameter.
#include "engine/dispatch/request_names.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_manager.h"
#include "engine/request/tree/document_list_parameter_infos.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/settings/settings_tree_manager.h"

namespace {

using namespace request_names;

// Keeps nothing between requests: the tree is fetched anew in Execute, wrapped in the response
// object and sent, so the class needs no Initialize of its own.
class HandleGetApplicationDocumentsProcess : public HandleGetTreeProcess {
 public:
  using HandleGetTreeProcess::HandleGetTreeProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetApplicationDocumentsProcess(kTreeRequestMode, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    // The tree is fetched under a child of the package's status, which gives that step a place of
    // its own below the request's. The executor is used without a check, so it must exist before
    // Execute runs.
    ApplicationDocumentsParameterInfo documents(
        package.GetExecutor()->GetSettingsTreeManager().GetTree(
            SettingsTreeManager::kApplication, GetPackageStatus()->CreateChildStatus(true)));
    return package.Respond(documents);
  }
};

class HandleGetDocumentTypesProcess : public HandleGetTreeProcess {
 public:
  using HandleGetTreeProcess::HandleGetTreeProcess;
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetDocumentTypesProcess(kTreeRequestMode, package);
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    // The list comes from the file tree manager, asked with the same arguments as in the filter
    // search.
    DocumentTypeListParameterInfo types(
        package.GetExecutor()->GetFileTreeManager().GetDocumentTypeList(
            true, GetPackageStatus()->CreateChildStatus(true)));
    return package.Respond(types);
  }
};

// Initializing this constant registers both handlers during static initialization. The && stops at
// the first registration that returns false, so the second handler then stays unregistered.
[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetApplicationDocumentsProcess>({kGetApplicationDocuments}) &&
    RegisterRequestHandler<HandleGetDocumentTypesProcess>({kGetDocumentTypes});

}  // namespace
