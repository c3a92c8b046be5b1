/*
 * Hooks the path maps of prepared profiles onto the end of a path map chain for as long as the
 * object lives, noting each link it changes so that the destructor can undo them.
 */
#include "engine/accounts/profile_path_map_chain.h"

#include "shared/paths/file_path.h"

ProfilePathMapChain::ProfilePathMapChain(const PathMapPtr& path_map,
                                         const AccountProfileMapPtr& profiles)
    : path_map_(path_map) {
  if (!path_map_ || !profiles)
    return;
  PathMapPtr last = path_map_;
  while (last->GetChained())
    last = last->GetChained();
  for (AccountProfileMap::Iterator it = profiles->Begin(); it.IsValid(); ++it) {
    const AccountProfileMapping& mapping = it.GetMapping();
    const PathMapPtr& profile_map = mapping.GetPathMap();
    // A map already in the chain is skipped, since linking it again would close the chain into a
    // loop.
    if (!mapping.HasFlag(AccountProfileMapping::kPrepared) || !profile_map ||
        path_map_->ContainsInChain(profile_map.get()))
      continue;
    changed_.emplace_back(last, last->GetChained());
    changed_.emplace_back(profile_map, profile_map->GetChained());
    last->SetChained(profile_map);
    profile_map->SetChained(PathMapPtr());
    last = profile_map;
  }
  if (!changed_.empty())
    path_map_->SetScriptContext(FilePath());
}

ProfilePathMapChain::~ProfilePathMapChain() {
  if (changed_.empty())
    return;
  // Undone newest first, because a profile map can be noted twice, first with its own old link and
  // later as the tail; the oldest note must be written last.
  for (auto it = changed_.rbegin(); it != changed_.rend(); ++it)
    it->first->SetChained(it->second);
  path_map_->SetScriptContext(FilePath());
}
