// AccountProfileCommand: makes sure the destination account of a profile mapping and its profile
// exist before the source profile is applied to it: creates the account (with the password the
// map's settings gave the mapping) or only the profile when needed, puts the account into the
// groups it had on the source and completes the mapping's destination side. Kept in the undo
// file, so that an undo takes the account out of the groups again and deletes what it created.
// Load and Unload bracket the undoing of the profile's settings with its hive.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_COMMAND_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_COMMAND_H_

#include <memory>
#include <string>

#include "engine/accounts/account_profile_mapping.h"
#include "engine/accounts/domain_search_order_list.h"
#include "engine/settings/option_command.h"

class AccountProfile;
class SecurityIdentifierClient;

class AccountProfileCommand : public OptionCommand {
  DECLARE_SERIAL(AccountProfileCommand)

 public:
  // For reading the undo file.
  AccountProfileCommand();
  AccountProfileCommand(ExecutorThread* executor,
                        const std::string& option_path,
                        const AccountProfileMapping& mapping,
                        const DomainSearchOrderListPtr& domain_search_order,
                        bool user_must_change_password);
  AccountProfileCommand(const AccountProfileCommand& other);
  AccountProfileCommand& operator=(const AccountProfileCommand&) = delete;
  ~AccountProfileCommand() override;

  // Finds, or creates as the "Orphan account profile interpretation" option says, the account
  // and its profile, then adds the account to its groups. Creation failures are logged and leave
  // no error on the status, so the migration goes on with the next profile.
  bool Execute() override;
  // Takes the account out of the groups it was put into, and deletes the profile (and the
  // account) when this command created them.
  void Undo() override;
  // Loads the destination profile's hive and points the undo storage's registry writes at it,
  // around the undoing of the profile's own options.
  bool Load() override;
  bool Unload() override;
  std::unique_ptr<OptionCommand> Clone() const override;
  // The option's record, the mapping as an "APMg" record without its maps and without any
  // password, then whether the profile and the account were created.
  void Serialize(mfc::CArchive& archive) override;

  const AccountProfileMapping& GetMapping() const { return mapping_; }
  // The component object the command worked with; null before it was needed.
  const AccountProfile* GetAccountProfile() const { return account_profile_.get(); }
  bool IsAccountCreated() const { return account_created_; }
  bool IsProfileCreated() const { return profile_created_; }

 private:
  // Makes the component object when there is none; throws ComException when it is not valid.
  void EnsureAccountProfile();
  void SetUpAccountProfile();
  bool CreateProfile();
  bool CreateAccount(const std::string& domain);
  bool CreateAccountInSearchOrder();
  // Logs a failed creation and takes the error off the status.
  void ReportCreationFailure(const std::string& account);
  // The security-identifier object of the destination account; null when it does not resolve.
  std::unique_ptr<SecurityIdentifierClient> ResolveDestinationAccount() const;
  bool AddToGroups();
  void RemoveFromGroups();
  // Points the undo storage's registry storer at the profile (or back at the logged-on user).
  void SetUndoProfileContext(bool enter);

  std::unique_ptr<AccountProfile> account_profile_;
  DomainSearchOrderListPtr domain_search_order_;
  bool account_created_ = false;
  bool profile_created_ = false;
  bool user_must_change_password_ = false;
  AccountProfileMapping mapping_;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_COMMAND_H_
