#include "engine/accounts/account_profile_context.h"

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "shared/ui/resource_helpers.h"

LoadedAccountProfile::LoadedAccountProfile(const AccountProfileMapPtr& map,
                                           const AccountProfileMap::Iterator& position)
    : profile_(map->GetAccountProfile(position.GetMapping())) {
  if (profile_.IsValid())
    loaded_ = profile_.Load();
}

LoadedAccountProfile::~LoadedAccountProfile() {
  // A hive that will not unload leaves nothing more to do than to take the error off the object.
  if (loaded_ && !profile_.Unload())
    profile_.GetLastError();
}

AccountProfileContext::AccountProfileContext(const StatusPtr& status,
                                             ExecutorThread& executor,
                                             const PathMapPtr& client_path_map,
                                             const AccountProfileMapPtr& map,
                                             const AccountProfileMap::Iterator& position)
    : executor_(executor), map_(map) {
  const AccountProfileMapping& mapping = position.GetMapping();
  ExecutorLogs::WriteDebug(FormatString("Selecting account profile: \"%s\"",
                                        mapping.GetSourceAccount().GetString().c_str()),
                           0);
  if (map_->PrepareProfile(status, &executor_, position)) {
    loaded_ = std::make_unique<LoadedAccountProfile>(map_, position);
    if (loaded_->IsLoaded()) {
      if (client_path_map)
        path_map_scope_ =
            std::make_unique<PathMap::ChainGuard>(client_path_map, mapping.GetPathMap());
      const ShortcutMapPtr scripts_map =
          executor_.GetScriptState().GetShortcutMap(StatusPtr(), true);
      if (scripts_map && scripts_map->HasInterface())
        shortcut_map_scope_ =
            std::make_unique<ShortcutMapChildScope>(scripts_map, mapping.GetShortcutMap());
      selected_ = map_->SwitchContext(&executor_, &position);
    }
  }
  if (!selected_)
    ExecutorLogs::WriteDebug("failed to select", 1);
}

AccountProfileContext::~AccountProfileContext() {
  map_->SwitchContext(&executor_, nullptr);
  shortcut_map_scope_.reset();
  path_map_scope_.reset();
  loaded_.reset();
}
