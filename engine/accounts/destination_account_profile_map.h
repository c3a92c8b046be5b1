// DestinationAccountProfileMap: the account profile map on the destination, received from the
// source. It chooses the destination account of every mapping (trying the domains of its search
// order when the source could not name one), and before a profile is applied makes sure the
// account and profile exist (creating them through an AccountProfileCommand, with undo) and
// builds the profile's path and shortcut maps, from the source when connected to it.
#ifndef ENGINE_ACCOUNTS_DESTINATION_ACCOUNT_PROFILE_MAP_H_
#define ENGINE_ACCOUNTS_DESTINATION_ACCOUNT_PROFILE_MAP_H_

#include <string>

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/domain_search_order_list.h"

// The value name under Explorer's "Shell Folders" of a path-map id (64 + the folder's CSIDL);
// empty for an id that has none.
std::string GetShellFolderValueName(std::int32_t id);

class DestinationAccountProfileMap : public AccountProfileMap {
 public:
  explicit DestinationAccountProfileMap(Log* log = nullptr);
  ~DestinationAccountProfileMap() override;

  // Completes the destination side of every mapping that has none yet.
  bool Build(const StatusPtr& status) override;
  AccountProfile GetAccountProfile(const AccountProfileMapping& mapping) override;
  void FillMapping(const AccountProfile& profile, AccountProfileMapping& mapping) override;
  bool PrepareProfile(const StatusPtr& status,
                      ExecutorThread* executor,
                      const Iterator& position) override;
  bool SwitchContext(ExecutorThread* executor, const Iterator* position) override;

  // Made from the map's computer and current user (the source machine's) on first use.
  DomainSearchOrderListPtr GetDomainSearchOrder();
  // Runs an AccountProfileCommand for the mapping, with a password from the map's settings, and
  // takes the account it found or made into the mapping.
  bool EnsureDestinationAccount(ExecutorThread* executor,
                                const StatusPtr& status,
                                const Iterator& position);
  // On Windows 9x, for a profile other than the logged-on one: the Shell Folders values of the
  // profile's folders that lie in its profile folder below the Windows folder.
  bool CreateShellFolders(const StatusPtr& status,
                          const PathMapPtr& client_path_map,
                          const PathMapPtr& profile_path_map,
                          AccountProfile& profile);

 private:
  // The password the mapping's account is created with, by the map's password mode.
  EncryptedString PasswordForNewAccount() const;

  DomainSearchOrderListPtr domain_search_order_;
};

#endif  // ENGINE_ACCOUNTS_DESTINATION_ACCOUNT_PROFILE_MAP_H_
