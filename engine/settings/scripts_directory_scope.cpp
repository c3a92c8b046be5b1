#include "engine/settings/scripts_directory_scope.h"

#include <utility>

#include "engine/settings/favrik_migration.h"
#include "engine/settings/settings_tree_manager.h"
#include "shared/errors/com_exception.h"

ScriptsDirectoryScope::ScriptsDirectoryScope(std::int32_t tree_kind, std::string folder)
    : folder_(std::move(folder)) {
  if (tree_kind != SettingsTreeManager::kFavrik)
    return;
  FavrikMigration2 server(true);
  if (!server.IsCreated())
    return;
  try {
    folder_ = server.GetScriptsDirectory();
  } catch (const ComException&) {
    // A server that cannot name its folder leaves the walk in the folder it was given.
  }
}
