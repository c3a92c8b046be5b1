// SourceAccountProfileMap: the account profile map of the source machine, one mapping per user
// profile there (the administrator's, the default user's, then every other existing profile),
// with the account's name, SID, hive locations and groups. Built only by an administrator or the
// system account on a multi-user system. Prepares a profile's own path and shortcut maps from
// this machine when the destination asks for them.
#ifndef ENGINE_ACCOUNTS_SOURCE_ACCOUNT_PROFILE_MAP_H_
#define ENGINE_ACCOUNTS_SOURCE_ACCOUNT_PROFILE_MAP_H_

#include "engine/accounts/account_profile_map.h"

class SourceAccountProfileMap : public AccountProfileMap {
 public:
  // The current user loses a domain that is only this computer's name.
  explicit SourceAccountProfileMap(Log* log = nullptr);
  ~SourceAccountProfileMap() override;

  bool Build(const StatusPtr& status) override;
  AccountProfile GetAccountProfile(const AccountProfileMapping& mapping) override;
  void FillMapping(const AccountProfile& profile, AccountProfileMapping& mapping) override;
  bool PrepareProfile(const StatusPtr& status,
                      ExecutorThread* executor,
                      const Iterator& position) override;

  // A mapping of `id` filled from the profile, added or merged; true when one results.
  bool AddMappingFor(std::int32_t id, const AccountProfile& profile);

 private:
  // The groups of the profile's account, as the security-identifier server lists them.
  void FillGroups(const AccountProfile& profile, AccountProfileMapping& mapping);
};

#endif  // ENGINE_ACCOUNTS_SOURCE_ACCOUNT_PROFILE_MAP_H_
