// ProfilePathMapChain: while the stored files are applied after the profile passes, the path maps
// of every prepared account profile are chained behind the executor's path map, so that a file
// below a source profile's folders lands below the destination profile the account map gives.
#ifndef ENGINE_ACCOUNTS_PROFILE_PATH_MAP_CHAIN_H_
#define ENGINE_ACCOUNTS_PROFILE_PATH_MAP_CHAIN_H_

#include <utility>
#include <vector>

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/path_map.h"

class ProfilePathMapChain {
 public:
  // Nothing is chained without a map or a path map.
  ProfilePathMapChain(const PathMapPtr& path_map, const AccountProfileMapPtr& profiles);
  ProfilePathMapChain(const ProfilePathMapChain&) = delete;
  ProfilePathMapChain& operator=(const ProfilePathMapChain&) = delete;
  // Puts every chain back as it was and rebuilds the quick search list without the profiles.
  ~ProfilePathMapChain();

 private:
  PathMapPtr path_map_;
  // Each map whose chain was changed, with the map it chained before.
  std::vector<std::pair<PathMapPtr, PathMapPtr>> changed_;
};

#endif  // ENGINE_ACCOUNTS_PROFILE_PATH_MAP_CHAIN_H_
