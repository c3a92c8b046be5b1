// An account profile map for the per-profile tests: every profile is prepared as it is, the
// profile of the mapping's source account is the one loaded, and each switch of context is noted
// (the mapping's id, 0 for the switch back).
#ifndef ENGINE_ACCOUNTS_TESTS_PREPARED_PROFILE_MAP_H_
#define ENGINE_ACCOUNTS_TESTS_PREPARED_PROFILE_MAP_H_

#include <cstdint>
#include <vector>

#include "engine/accounts/account_profile_map.h"

class PreparedProfileMap : public AccountProfileMap {
 public:
  bool PrepareProfile(const StatusPtr&, ExecutorThread*, const Iterator&) override { return true; }
  AccountProfile GetAccountProfile(const AccountProfileMapping& mapping) override {
    AccountProfile profile;
    profile.SetUserName(mapping.GetSourceAccount().GetAccountName());
    profile.Resolve();
    return profile;
  }
  bool SwitchContext(ExecutorThread*, const Iterator* position) override {
    switches.push_back(position ? position->GetMapping().GetId() : 0);
    return true;
  }
  std::vector<std::int32_t> switches;
};

#endif  // ENGINE_ACCOUNTS_TESTS_PREPARED_PROFILE_MAP_H_
