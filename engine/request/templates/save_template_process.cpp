/*
 * Writes the state of an executor into a template file, one table entry per object. Execute makes
 * the folder, opens the file and lets WriteObjects go through the managers; each live object is
 * wrapped in a TObject that calls its own Serialize. Objects that do not exist or do not apply to
 * this side or mode are skipped, which leaves their entries empty for the loading process to pass
 * over.
 */
#include "engine/request/templates/save_template_process.h"

#include <exception>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_manager.h"
#include "engine/request/options_manager.h"
#include "engine/request/template_file.h"
#include "engine/request/template_objects.h"
#include "engine/request/templates/template_process_errors.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/file_catalog.h"
#include "platform/win/error.h"
#include "shared/files/file_helpers.h"
#include "shared/paths/file_path.h"

namespace {

constexpr win::UINT kSavingTemplateString = 9862;

}  // namespace

SaveTemplateProcess::SaveTemplateProcess(ExecutorThread* executor,
                                         const std::string& path,
                                         const StatusPtr& status)
    : TemplateProcess(executor, path, status) {}

bool SaveTemplateProcess::Execute() {
  Begin(kSavingTemplateString);
  // The result is not looked at: a folder that could not be made shows as a failure of
  // OpenForWriting just below.
  CreateFolderPath(FilePath(GetPath()).GetParent().GetString());
  TemplateFile file(GetPath(), template_objects::kAllObjects);
  if (!file.OpenForWriting()) {
    Fail(file.GetError());
    return End();
  }
  try {
    WriteObjects(file);
    // Closed inside the try block, so that an exception on closing fails the save like one from
    // writing.
    file.Close();
  } catch (...) {
    const win::DWORD error = LogTemplateException(std::current_exception(), win::ERROR_WRITE_FAULT);
    Fail(error);
    // Set last, after logging and updating the status, so that neither call can overwrite the
    // thread's last error.
    win::SetLastError(error);
  }
  return End();
}

void SaveTemplateProcess::WriteObjects(TemplateFile& file) {
  using namespace template_objects;
  ExecutorThread& executor = *GetExecutor();
  StatusPtr status = GetStatus();
  const bool client = executor.GetFlag(ExecutorThread::kDestinationSide);

  SettingsTreeManager& settings = executor.GetSettingsTreeManager();
  // May be null. The lambda dereferences it only when the object is written, and both writes test
  // the pointer first.
  const ApplicationOptionMapPtr& application_options = settings.GetApplicationOptionMap();
  TObject application_object(
      [&application_options](mfc::CArchive& archive) { application_options->Serialize(archive); });
  if (application_options)
    file.WriteObject(kApplicationOptions, application_object);
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
    SettingsTreePtr tree = settings.GetCurrentTree(kind);
    // A tree that was not built holds no choice of the user, so its entry stays 0 instead of
    // naming an empty tree.
    if (!tree || !tree->IsBuilt())
      continue;
    TObject object([&tree](mfc::CArchive& archive) { tree->Serialize(archive); });
    file.WriteObject(kind, object);
  }
  // Written again behind the trees when it holds options; the table keeps this copy.
  if (application_options && application_options->GetCount() > 0)
    file.WriteObject(kApplicationOptions, application_object);

  if (const auto& catalog = executor.GetFileCatalog()) {
    TObject object([&catalog](mfc::CArchive& archive) { catalog->Serialize(archive); });
    file.WriteObject(kFileCatalog, object);
  }

  AccountProfileManager& profiles = executor.GetAccountProfileManager();
  // The profile tree needs a multi-user executor, and the profile map needs the destination side
  // as well.
  if (executor.IsMultiUser()) {
    if (AccountProfileTreePtr tree = profiles.GetAccountProfileTree(status, false)) {
      TObject object([&tree](mfc::CArchive& archive) { tree->Serialize(archive, nullptr); });
      file.WriteObject(kAccountProfileTree, object);
    }
    if (client) {
      if (AccountProfileMapPtr map = profiles.GetAccountProfileMap(status, false)) {
        TObject object(
            [&map](mfc::CArchive& archive) { map->Serialize(archive, nullptr, nullptr); });
        file.WriteObject(kAccountProfileMap, object);
      }
    }
  }

  FileTreeManager& files = executor.GetFileTreeManager();
  // Document types and filters are written on both sides and in both modes, even when the filter
  // list is empty; loading an empty list then clears the current filters.
  const DocumentTypeListPtr& types = files.GetDocumentTypeList();
  TObject type_object([&types](mfc::CArchive& archive) { types->Serialize(archive); });
  file.WriteObject(kDocumentTypes, type_object);
  FileTreeFilterList& filters = files.GetFilterList();
  TObject filter_object([&filters](mfc::CArchive& archive) { filters.Serialize(archive); });
  file.WriteObject(kFilters, filter_object);
  // Depends on the side alone, so a single-user client writes its path map too.
  if (client) {
    if (PathMapPtr map = executor.GetPathMapManager().GetPathMap(status, false)) {
      TObject object([&map](mfc::CArchive& archive) { map->Serialize(archive); });
      file.WriteObject(kPathMap, object);
    }
  }

  if (OptionsManager* options = OptionsManager::GetInstance()) {
    TObject object([options](mfc::CArchive& archive) { options->Serialize(archive); });
    file.WriteObject(kOptions, object);
  }
}
