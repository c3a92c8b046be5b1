// "GetFileTree" and "GetFolderTree" list the executor's file catalog, reading folders from the
// storage as they are listed; "SetFileTree" sends the wizard's selection back, also under the
// name of the Get's response, whose body has the same form.
#include <cstdint>
#include <memory>

#include "engine/dispatch/request_names.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/request/tree/file_tree_parameter_info.h"
#include "engine/request/tree/machine_drives_find.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv_find.h"
#include "engine/storage/local_file_list.h"
#include "platform/win/error.h"

namespace {

using namespace request_names;

// The icon kinds of the two trees: a control keeps one image list for each.
constexpr std::int32_t kFileTreeIcons = 4;
constexpr std::int32_t kFolderTreeIcons = 5;

// The listing shared by both trees; the folder tree accepts folders only.
template <bool kFoldersOnly>
class HandleGetFileTreeProcessOf : public HandleGetTreeProcess {
 public:
  HandleGetFileTreeProcessOf() = default;
  explicit HandleGetFileTreeProcessOf(const ProcessPackagePtr& package)
      : HandleGetTreeProcess(kTreeRequestMode, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleGetFileTreeProcessOf(package);
  }

  bool Initialize() override {
    parameters_ = std::make_unique<GetFileTreeParameterInfo>();
    return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
           HandleGetTreeProcess::Initialize();
  }

  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    ExecutorThread& executor = *package.GetExecutor();
    if (!executor.GetFileCatalog()) {
      package.Fail(win::ERROR_INVALID_STATE);
      return false;
    }
    const FileCatalogPtr& catalog = executor.GetFileCatalog();
    parameters_->SetCatalog(catalog);
    UseFileIcons(executor, *parameters_, kFoldersOnly ? kFolderTreeIcons : kFileTreeIcons);
    KYVFindPtr find = executor.GetFileTreeManager().MakeFind();
    if (kFoldersOnly)
      static_cast<FileKYVFind&>(*find).SetFoldersOnly(true);
    find->SetSelectedOnly(parameters_->IsSelectedOnly());
    // A tree of this machine lists only its own drives, and nothing on another.
    if (dynamic_cast<const LocalFileList*>(catalog->GetSourceList())) {
      auto* machine_drives = new MachineDrivesFind(find);
      find = KYVFindPtr(machine_drives);
      if (!machine_drives->IsOnMachineDrive(parameters_->GetParentPath())) {
        package.Fail(win::ERROR_PATH_NOT_FOUND);
        return false;
      }
    }
    parameters_->SetFind(find);
    // A long listing stops once the request's status is cancelled, and is answered as cancelled.
    parameters_->SetCancellation(package.GetStatus());
    return package.Respond(*parameters_);
  }

 private:
  std::unique_ptr<GetFileTreeParameterInfo> parameters_;
};

using HandleGetFileTreeProcess = HandleGetFileTreeProcessOf<false>;
using HandleGetFolderTreeProcess = HandleGetFileTreeProcessOf<true>;

class HandleSetFileTreeProcess : public HandleSetTreeProcess {
 public:
  HandleSetFileTreeProcess() = default;
  explicit HandleSetFileTreeProcess(const ProcessPackagePtr& package)
      : HandleSetTreeProcess(kTreeRequestMode, package) {}

  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    return new HandleSetFileTreeProcess(package);
  }

  // The request is read into a private catalog first, so that a request that cannot be read
  // changes nothing; then ParentPath's subtree and its ancestors lose their selection and the
  // request's selected entries select their subtrees.
  bool Execute() override {
    RegisterableProcess::Execute();
    ProcessPackage& package = *GetProcessPackage();
    SetFileTreeParameterInfo parameters(FileCatalogPtr(new FileCatalog(nullptr, true)));
    if (!ReadParametersOrFail(package, parameters))
      return false;
    const FileCatalogPtr& catalog = package.GetExecutor()->GetFileCatalog();
    if (!catalog) {
      package.Fail(win::ERROR_INVALID_STATE);
      return false;
    }
    FileTreeParameterInfo target;
    target.SetParentPath(parameters.GetParentPath());
    target.SetCatalog(catalog);
    KYVConstIteratorPtr node = target.FindNode(true);
    if (!node->IsValid()) {
      package.Fail(win::ERROR_INVALID_PARAMETER);
      return false;
    }
    node->GetChangeIterator()->SetSelectedOfTree(false, KYVFindPtr());
    for (KYVConstIteratorPtr above = node->GetParent(); above->IsValid();
         above = above->GetParent())
      above->GetChangeIterator()->Get().SetFlags(KYV::kSelected, false);
    catalog->CopySelectionFrom(*parameters.GetCatalog());
    EmptyParameterInfo empty;
    return package.Respond(empty);
  }
};

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetFileTreeProcess>({kGetFileTree}) &&
    RegisterRequestHandler<HandleGetFolderTreeProcess>({kGetFolderTree}) &&
    RegisterRequestHandler<HandleSetFileTreeProcess>({kSetFileTree, kGetFileTreeResponse});

}  // namespace
