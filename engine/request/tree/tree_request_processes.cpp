/*
 * Answers the requests that get or set a settings tree. Initialize reads the request into
 * parameters over a private tree; Execute then works with the executor's tree of the given kind. A
 * Get swaps that tree into the parameters and writes it, while a Set merges the private tree into
 * it and sends an empty answer. Kinds with document items also exchange their state with the
 * executor's file filters.
 */
#include "engine/request/tree/tree_request_processes.h"

#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/request/tree/settings_tree_parameter_info.h"
#include "engine/settings/settings_tree_manager.h"

namespace {

// The icons of the Application and guided-migration items; the System tree has none.
constexpr std::int32_t kApplicationIcons = 2;
constexpr std::int32_t kFavrikIcons = 3;

// The kind given here is kSystem whichever tree was asked for, as this tree just holds what the
// request reads.
std::unique_ptr<SettingsTreeParameterInfo> MakeParameters() {
  return std::make_unique<SettingsTreeParameterInfo>(
      SettingsTreePtr(new SettingsTree(std::string(), SettingsTreeManager::kSystem)));
}

bool HasDocumentItems(std::int32_t kind) {
  return kind != SettingsTreeManager::kSystem;
}

}  // namespace

// Does nothing when the request wants no icons; otherwise the parameters point at the executor's
// own image list, which they share with other requests.
void UseFileIcons(ExecutorThread& executor,
                  IconFormatParameterInfo& icons,
                  std::int32_t icon_kind) {
  if (icons.GetFormat() == IconFormatParameterInfo::kNone)
    return;
  KYVImageList& images = executor.GetFileImageList();
  icons.SetImageList(&images);
  icons.SetIconKind(icon_kind);
  images.ResetSentIcons();
}

HandleGetSettingsTreeProcess::HandleGetSettingsTreeProcess() = default;

HandleGetSettingsTreeProcess::HandleGetSettingsTreeProcess(const ProcessPackagePtr& package,
                                                           std::int32_t kind)
    : HandleGetTreeProcess(kTreeRequestMode, package), kind_(kind) {}

HandleGetSettingsTreeProcess::~HandleGetSettingsTreeProcess() = default;

bool HandleGetSettingsTreeProcess::Initialize() {
  parameters_ = MakeParameters();
  // A failed reading stops here, and the base class is not initialized.
  return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
         HandleGetTreeProcess::Initialize();
}

bool HandleGetSettingsTreeProcess::Execute() {
  RegisterableProcess::Execute();
  ProcessPackage& package = *GetProcessPackage();
  ExecutorThread& executor = *package.GetExecutor();
  SettingsTreeManager& manager = executor.GetSettingsTreeManager();
  // Stays null for the System tree, which leaves its items without icons.
  KYVImageList* images = nullptr;
  if (HasDocumentItems(kind_)) {
    images = &executor.GetFileImageList();
    parameters_->SetIconKind(kind_ == SettingsTreeManager::kApplication ? kApplicationIcons
                                                                        : kFavrikIcons);
  }
  // Replaces the private tree but keeps the path and flags that were read, so a node made while
  // reading a missing parent path does not reach the engine's tree.
  parameters_->SetTree(manager.GetTree(kind_, GetPackageStatus()->CreateChildStatus(true)));
  parameters_->SetImageList(images);
  if (images)
    images->ResetSentIcons();
  // Done before the answer is written, so that the answer reflects the filters as they are now.
  if (HasDocumentItems(kind_))
    manager.ReadDocumentFilters(executor.GetFileTreeManager().GetFilterList());
  return package.Respond(*parameters_);
}

HandleSetSettingsTreeProcess::HandleSetSettingsTreeProcess() = default;

HandleSetSettingsTreeProcess::HandleSetSettingsTreeProcess(const ProcessPackagePtr& package,
                                                           std::int32_t kind)
    : HandleSetTreeProcess(kTreeRequestMode, package), kind_(kind) {}

HandleSetSettingsTreeProcess::~HandleSetSettingsTreeProcess() = default;

bool HandleSetSettingsTreeProcess::Initialize() {
  parameters_ = MakeParameters();
  return ReadParametersOrFail(*GetProcessPackage(), *parameters_) &&
         HandleSetTreeProcess::Initialize();
}

bool HandleSetSettingsTreeProcess::Execute() {
  RegisterableProcess::Execute();
  ProcessPackage& package = *GetProcessPackage();
  ExecutorThread& executor = *package.GetExecutor();
  SettingsTreeManager& manager = executor.GetSettingsTreeManager();
  SettingsTreePtr tree = manager.GetTree(kind_, GetPackageStatus());
  FileTreeFilterList& filters = executor.GetFileTreeManager().GetFilterList();
  // The filters are synchronized twice, with the first flag true before the tree changes and false
  // afterwards; the clearing and the merge must stay between the two calls.
  if (HasDocumentItems(kind_))
    manager.SyncDocumentFilters(filters, true, false);
  // Starts from an empty selection, so an item that the request leaves out ends up unselected
  // instead of keeping its earlier choice.
  tree->SetAllSelected(false);
  tree->Merge(*parameters_->GetTree(), true, false);
  if (HasDocumentItems(kind_))
    manager.SyncDocumentFilters(filters, false, false);
  EmptyParameterInfo empty;
  return package.Respond(empty);
}
