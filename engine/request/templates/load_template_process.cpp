/*
 * Lays the objects of a template file over the live state of an executor, one kind at a time.
 * Initialize refuses a missing path; Execute reads the exclusion lists, opens the file and runs
 * the merge steps in a fixed order inside one try block. Except for the options, a step reads into
 * an object apart from the live one and merges it only when ReadObject answers true, so a refused
 * object is passed over and the later steps still run. An exception that escapes a step cancels
 * the status, but what earlier steps merged stays in place.
 */
#include "engine/request/templates/load_template_process.h"

#include <exception>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/account_profile_protocol.h"
#include "engine/accounts/client_path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/accounts/system_supports_multi_user.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/do_exclusion_list_process.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/kyv_file_properties.h"
#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/request/template_file.h"
#include "engine/request/template_objects.h"
#include "engine/request/templates/template_process_errors.h"
#include "engine/request/validate_logs_file_path_process.h"
#include "engine/settings/merging_application_paths_process.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/storage.h"
#include "platform/win/error.h"
#include "shared/files/file_helpers.h"

namespace {

constexpr win::UINT kLoadingTemplateString = 9577;

using namespace template_objects;

}  // namespace

LoadTemplateProcess::LoadTemplateProcess(ExecutorThread* executor,
                                         const std::string& path,
                                         const StatusPtr& status)
    : TemplateProcess(executor, path, status) {}

// The path tested is the full one the base constructor made. On failure the status is finished
// here, because End, which otherwise does it, is reached only through Execute.
bool LoadTemplateProcess::Initialize() {
  if (!PathExists(GetPath())) {
    Fail(win::ERROR_FILE_NOT_FOUND);
    GetStatus()->SetFinished(true);
    return false;
  }
  // Set before a merge step can run. With it a selection the template lacks is dropped: "Fonts"
  // selected now and "Desktop" in the template leaves only "Desktop" selected.
  replace_ = true;
  return WorkerProcess::Initialize();
}

bool LoadTemplateProcess::Execute() {
  Begin(kLoadingTemplateString);
  // Done before the file is opened, so that a cancelled read leaves the executor's selections
  // unmerged. Fail is not called; End answers from what the status already holds.
  if (!ReadExclusionLists())
    return End();
  TemplateFile file(GetPath(), kAllObjects);
  if (!file.OpenForReading()) {
    Fail(file.GetError());
    return End();
  }
  // The order matters. The path map is merged before the profile map is read against it and before
  // the filters collect from it. The profiles may clear the settings trees, so they precede the
  // trees, and SyncDocumentItems needs both trees and filters in their merged state.
  try {
    ReadOptions(file);
    if (GetExecutor()->GetFlag(ExecutorThread::kDestinationSide))
      MergePathMap(file);
    MergeAccountProfiles(file);
    MergeSettingsTrees(file);
    ReadApplicationOptions(file);
    MergeFileCatalog(file);
    MergeDocumentTypes(file);
    MergeFilters(file);
    ReadFileProperties(file);
    ValidateLogsFilePathProcess validate;
    if (validate.Initialize())
      validate.Execute();
    // Finish is called whether or not Initialize let the check run, and the check's outcome does
    // not fail the load.
    validate.Finish();
    SyncDocumentItems();
    file.Close();
  } catch (...) {
    // The status gets the system error of a file exception when that is positive, and
    // ERROR_READ_FAULT for everything else that was thrown.
    Fail(LogTemplateException(std::current_exception(), win::ERROR_READ_FAULT));
  }
  return End();
}

// Runs under a child status that is removed again whatever the outcome. Execute is reached only
// when Initialize succeeded, while Finish is called in both cases.
bool LoadTemplateProcess::ReadExclusionLists() {
  DoExclusionListProcess lists(*GetExecutor(), GetStatus()->CreateChildStatus(false));
  const bool read = lists.Initialize() && lists.Execute();
  lists.Finish();
  GetStatus()->RemoveChildStatus();
  return read;
}

// Loads straight into the engine's one options manager, so there is no merge afterwards and
// replace_ plays no part. The names LoadFromTemplate returns are only logged.
void LoadTemplateProcess::ReadOptions(TemplateFile& file) {
  OptionsManager* options = OptionsManager::GetInstance();
  if (!options)
    return;
  TObject object([options](mfc::CArchive& archive) {
    for (const std::string& name : options->LoadFromTemplate(archive))
      LogTemplateLine("Template option ignored: " + name, 0);
  });
  file.ReadObject(kOptions, object);
}

void LoadTemplateProcess::MergePathMap(TemplateFile& file) {
  ShareableReferenceCounterPtr<ClientPathMap> read(new ClientPathMap);
  TObject object([&read](mfc::CArchive& archive) { read->Serialize(archive); });
  if (!file.ReadObject(kPathMap, object))
    return;
  PathMapPtr current = GetExecutor()->GetPathMapManager().GetPathMap(GetStatus(), false);
  if (!current)
    return;
  // The applications' paths on this machine are detected first, once.
  if (!current->HasValidApplicationPaths()) {
    const StatusPtr status =
        IsOnMainThread() ? StatusPtr(new Status(0, 100)) : GetStatus()->CreateChildStatus(false);
    MergingApplicationPathsProcess merging(*GetExecutor(), status);
    // When the detection fails or is refused, the path map just read is dropped without calling
    // Fail, and the load goes on with the next object.
    const bool merged = merging.Initialize() && merging.Execute();
    merging.Finish();
    if (!merged)
      return;
  }
  current->MergeFrom(*read, true);
}

void LoadTemplateProcess::MergeAccountProfiles(TemplateFile& file) {
  ExecutorThread& executor = *GetExecutor();
  // HasObject is asked first, so the multi-user check is not made for a template that holds no
  // profiles.
  if (!file.HasObject(kAccountProfileTree) || !SystemSupportsMultiUser(executor, true))
    return;
  // A single-user executor with this flag is not turned into a multi-user one by a template.
  if (!executor.IsMultiUser() && executor.GetFlag(ExecutorThread::kReadableLocal))
    return;
  AccountProfileTreePtr read(new AccountProfileTree);
  TObject object([&read](mfc::CArchive& archive) { read->Serialize(archive, nullptr); });
  if (!file.ReadObject(kAccountProfileTree, object))
    return;
  AccountProfileManager& profiles = executor.GetAccountProfileManager();
  AccountProfileTreePtr current = profiles.GetAccountProfileTree(GetStatus(), true);
  // A template tree with nothing selected changes nothing: the current selection survives even
  // with replace_ set, and the executor does not become multi-user.
  if (current && read->HasSelection()) {
    if (replace_)
      current->SetAllSelected(false);
    executor.SetMultiUser(true);
    // The source of a Real-Time migration selects the template's profiles too.
    const bool connected_client =
        executor.GetFlag(ExecutorThread::kDestinationSide) && executor.IsConnected();
    if (connected_client)
      AccountProfileProtocol::SendAccountProfileChecks(read->GetRoot());
    // Other profiles change what the settings trees hold: they are detected again, and the
    // source is given the merged selection.
    if (current->Merge(*read, true, false) && !executor.GetFlag(ExecutorThread::kReadableLocal)) {
      executor.GetSettingsTreeManager().ClearTrees();
      if (connected_client)
        AccountProfileProtocol::SendAccountProfileChecks(current->GetRoot());
    }
  }
  // Stands outside the selection test, so the password settings are taken even when no profile of
  // the template is selected.
  if (executor.GetFlag(ExecutorThread::kDestinationSide))
    MergeAccountProfileMap(file);
}

// The current path map, which may be null, is handed to Serialize to read against. Only
// CopyPasswordSettings is applied to the current map; nothing else that was read reaches it.
void LoadTemplateProcess::MergeAccountProfileMap(TemplateFile& file) {
  ExecutorThread& executor = *GetExecutor();
  PathMapPtr path_map = executor.GetPathMapManager().GetPathMap(GetStatus(), false);
  AccountProfileMapPtr read(new AccountProfileMap);
  TObject object([&read, &path_map](mfc::CArchive& archive) {
    read->Serialize(archive, path_map.get(), nullptr);
  });
  if (!file.ReadObject(kAccountProfileMap, object))
    return;
  if (AccountProfileMapPtr current =
          executor.GetAccountProfileManager().GetAccountProfileMap(GetStatus(), false))
    current->CopyPasswordSettings(*read);
}

void LoadTemplateProcess::MergeSettingsTrees(TemplateFile& file) {
  SettingsTreeManager& manager = GetExecutor()->GetSettingsTreeManager();
  // The kind serves both as the manager's tree number and as the index in the template's table, so
  // the two numberings must stay equal: kSystemTree is 0, kApplicationTree is 1.
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
    SettingsTreePtr from_template = manager.GetTemplateTree(kind);
    TObject object([&from_template](mfc::CArchive& archive) { from_template->Serialize(archive); });
    if (!file.ReadObject(kind, object)) {
      // A tree cut short must not be merged later either.
      from_template->Clear();
      continue;
    }
    SettingsTreePtr current = manager.GetCurrentTree(kind);
    if (!current || !current->IsBuilt())
      continue;  // merged once the tree is built
    if (replace_)
      current->SetAllSelected(false);
    current->Merge(*from_template, true, false);
    // Emptied once merged, so that the same selections are not applied a second time. The branch
    // for an unbuilt tree leaves it filled for that later merge.
    from_template->Clear();
    manager.SendStates(current->GetRoot());
  }
}

void LoadTemplateProcess::ReadApplicationOptions(TemplateFile& file) {
  SettingsTreeManager& manager = GetExecutor()->GetSettingsTreeManager();
  // Cleared before the read, unlike the other steps: a template with no options, an empty map or
  // an unreadable one leaves the manager with a null map.
  if (replace_)
    manager.SetApplicationOptionMap(ApplicationOptionMapPtr());
  ApplicationOptionMapPtr read(new ApplicationOptionMap);
  TObject object([&read](mfc::CArchive& archive) { read->Serialize(archive); });
  if (file.ReadObject(kApplicationOptions, object) && read->GetCount() > 0)
    manager.SetApplicationOptionMap(read);
}

void LoadTemplateProcess::MergeFileCatalog(TemplateFile& file) {
  FileCatalogPtr read(new FileCatalog(nullptr, false));
  TObject object([&read](mfc::CArchive& archive) { read->Serialize(archive); });
  // The catalog read must also open before its selection can be copied. The current selection is
  // cleared only after both succeeded, so a bad catalog leaves it alone.
  if (!file.ReadObject(kFileCatalog, object) || !read->Open())
    return;
  const auto& current = GetExecutor()->GetFileCatalog();
  if (!current)
    return;
  if (replace_)
    current->SelectAll(false);
  current->CopySelectionFrom(*read);
}

// Does not consult replace_: the types read are merged into the live list without clearing it
// first.
void LoadTemplateProcess::MergeDocumentTypes(TemplateFile& file) {
  DocumentTypeListPtr read(new DocumentTypeList);
  TObject object([&read](mfc::CArchive& archive) { read->Serialize(archive); });
  if (!file.ReadObject(kDocumentTypes, object))
    return;
  GetExecutor()
      ->GetFileTreeManager()
      .GetDocumentTypeList(true, GetStatus()->CreateChildStatus(false))
      ->Merge(*read);
}

void LoadTemplateProcess::MergeFilters(TemplateFile& file) {
  FileTreeFilterList read;
  TObject object([&read](mfc::CArchive& archive) { read.Serialize(archive); });
  FileTreeFilterList& current = GetExecutor()->GetFileTreeManager().GetFilterList();
  // The current list is cleared only after a successful read: "*.old" gives way to a template's
  // "*.doc", but stays when the template's list cannot be read.
  if (file.ReadObject(kFilters, object)) {
    if (replace_)
      current.Clear();
    for (const FileTreeFilterPtr& filter : read.GetFilters())
      current.AddUnique(filter);
  }
  // Runs even when no filter list was read, since MergePathMap may have changed the map the
  // filters are collected from.
  if (GetExecutor()->GetFlag(ExecutorThread::kDestinationSide)) {
    if (PathMapPtr map = GetExecutor()->GetPathMapManager().GetPathMap(GetStatus(), false))
      current.CollectFromPathMap(*map);
  }
}

void LoadTemplateProcess::ReadFileProperties(TemplateFile& file) {
  KYVFileProperties properties;
  TObject object([&properties](mfc::CArchive& archive) { properties.Serialize(archive); });
  if (!file.ReadObject(kKYVFileProperties, object))
    return;
  Storage* storage = GetExecutor()->GetStorage();
  if (!storage)
    return;
  // Starts empty and is filled by GetParameters, so that writing it back changes the title and
  // description and keeps the storage's other parameters.
  LocalStorageParameters parameters(std::string(), 0, nullptr, 0, EncryptedString(), std::string(),
                                    std::string());
  if (!storage->GetParameters(&parameters))
    return;
  parameters.SetTitle(properties.GetFirst());
  parameters.SetDescription(properties.GetSecond());
  storage->SetParameters(&parameters);
}

// The option is asked for after ReadOptions, so a value the template brought counts. Without an
// options manager the extensions are not ignored and the sync runs.
void LoadTemplateProcess::SyncDocumentItems() {
  OptionsManager* options = OptionsManager::GetInstance();
  if (options && options->GetBoolOption(option_names::kIgnoreDocumentExtensions))
    return;
  SettingsTreeManager& manager = GetExecutor()->GetSettingsTreeManager();
  FileTreeFilterList& filters = GetExecutor()->GetFileTreeManager().GetFilterList();
  manager.SyncDocumentFilters(filters, false, false);
  manager.ReadDocumentFilters(filters);
}
