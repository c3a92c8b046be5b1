#include "engine/settings/scripts_directory_scope.h"

#include <utility>

#include "engine/settings/favrik_migration_interfaces.h"
#include "engine/settings/settings_tree_manager.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"

ScriptsDirectoryScope::ScriptsDirectoryScope(std::int32_t tree_kind, std::string folder)
    : folder_(std::move(folder)) {
  if (tree_kind != SettingsTreeManager::kFavrik)
    return;
  win::ComPtr<IFavrikMigration> server;
  if (win::CoCreateInstance(kFavrikMigrationClsid, nullptr, win::CLSCTX_INPROC_SERVER,
                            IFavrikMigration::kIid,
                            server.ReleaseAndGetVoidAddressOf()) != win::S_OK) {
    return;
  }
  win::UniqueBstr server_folder;
  if (server->GetScriptsDirectory(server_folder.ReleaseAndGetAddressOf()) == win::S_OK)
    folder_ = win::BstrToAnsi(server_folder.Get()).value_or(folder_);
}
