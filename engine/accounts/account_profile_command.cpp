/*
 * Prepares one destination account in Execute and reverses that in Undo, with mapping_ as the
 * state shared between the steps. Execute fills the AccountProfile object from the mapping, looks
 * for a profile, then for an account, and creates what is lacking as the option directs. The
 * outcome goes back into mapping_ before the groups are handled, because the group code resolves
 * the account from there. The two created flags and the added marks on the group entries tell Undo
 * what to take back. Serialize carries the mapping and both flags, and rebuilds the AccountProfile
 * object after reading.
 */
#include "engine/accounts/account_profile_command.h"

#include <algorithm>

#include "engine/accounts/account_profile.h"
#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/registry_storer.h"
#include "engine/executor/security_identifier_client.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/undo_recorder.h"
#include "engine/storage/undo_storage.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "servers/securityaccess/security_access_interfaces.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/registry_path.h"
#include "shared/time/operating_system_info.h"
#include "shared/ui/resource_helpers.h"

// Reading an archive makes the object with the default constructor and then calls Serialize, so
// that constructor has to stay. The 1 is the schema number stored with the class.
IMPLEMENT_SERIAL(AccountProfileCommand, OptionCommand, 1)

namespace {

constexpr char kComment[] = "Automatically created by migration.";
constexpr char kCurrentUser[] = "HKEY_CURRENT_USER";

// Values of the option read in Execute. OptionInt gives 0 when there is no options manager, so the
// first value is also the fallback.
enum OrphanInterpretation : std::int32_t {
  kCreateProfileForDomainAccount = 0,
  kCreateAccount = 1,
};

// Gives the security component's account types names of their own, so that the type of a group
// entry can be switched on directly when adding and removing.
enum GroupType : std::int32_t {
  kLocalGroup = kSecurityAccountLocalGroup,
  kDomainGroup = kSecurityAccountDomainGroup,
  kBuiltInGroup = kSecurityAccountBuiltIn,
};

std::int32_t OptionInt(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetIntOption(name) : 0;
}

bool OptionBool(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

void WriteBothLogs(const std::string& text) {
  ExecutorLogs::WriteEvent(text, 0);
  ExecutorLogs::WriteDebug(text, 0);
}

}  // namespace

// Defined here, like the destructor, because the header only forward-declares AccountProfile and
// unique_ptr needs the complete type to delete it.
AccountProfileCommand::AccountProfileCommand() = default;

AccountProfileCommand::AccountProfileCommand(ExecutorThread* executor,
                                             const std::string& option_path,
                                             const AccountProfileMapping& mapping,
                                             const DomainSearchOrderListPtr& domain_search_order,
                                             bool user_must_change_password)
    : OptionCommand(executor, option_path),
      domain_search_order_(domain_search_order),
      user_must_change_password_(user_must_change_password),
      mapping_(mapping) {}

// Written out because the unique_ptr member rules out a default copy. The new command gets an
// AccountProfile object of its own, or none if the other had none, and takes over the created
// flags, so a clone undoes the same things.
AccountProfileCommand::AccountProfileCommand(const AccountProfileCommand& other)
    : OptionCommand(other),
      account_profile_(other.account_profile_
                           ? std::make_unique<AccountProfile>(*other.account_profile_)
                           : nullptr),
      domain_search_order_(other.domain_search_order_),
      account_created_(other.account_created_),
      profile_created_(other.profile_created_),
      user_must_change_password_(other.user_must_change_password_),
      mapping_(other.mapping_) {}

AccountProfileCommand::~AccountProfileCommand() = default;

std::unique_ptr<OptionCommand> AccountProfileCommand::Clone() const {
  return std::make_unique<AccountProfileCommand>(*this);
}

// Creates the object once but checks it on every call, so a command that kept an invalid object
// throws again. Execute and Undo turn the exception into a failed result, Serialize into an
// archive exception.
void AccountProfileCommand::EnsureAccountProfile() {
  if (!account_profile_)
    account_profile_ = std::make_unique<AccountProfile>();
  if (!account_profile_->IsValid())
    throw ComException(1, std::string(), win::E_FAIL);
  // A status that is missing or not hooked is not passed on; the profile object then keeps the
  // status it has.
  const StatusPtr status = GetStatus();
  if (status && status->IsHooked())
    account_profile_->SetStatus(status);
}

// Copies the destination's name, domain and SID from mapping_, so it has to run after mapping_ is
// filled and before the profile object is asked what exists.
void AccountProfileCommand::SetUpAccountProfile() {
  EnsureAccountProfile();
  const AccountPath& account = mapping_.GetDestinationAccount();
  account_profile_->SetUserName(account.GetAccountName());
  account_profile_->SetDomain(account.GetDomainName());
  account_profile_->SetSID(mapping_.GetDestinationSID());
}

bool AccountProfileCommand::Execute() {
  // A disabled command counts as success and reports nothing.
  if (!IsEnabled())
    return true;
  bool result = true;
  // Taken before mapping_ is rewritten below, so the final message names the account as it was
  // asked for, not as it was resolved.
  const std::string account_text = mapping_.GetDestinationAccount().GetString();
  try {
    SetUpAccountProfile();
    // The style has to be chosen before a profile is created. If this interface is not valid, the
    // step is skipped and the work goes on.
    AccountProfile4 styled(*account_profile_);
    if (styled.IsValid())
      styled.SetProfileStyle(OptionBool(option_names::kUseMicrosoftStyleProfiles));
    // With a profile already there, only its registry key is taken over; the mapping's destination
    // account and SID stay as they were, and no created flag is set.
    if (account_profile_->IsExistingProfile()) {
      mapping_.SetDestinationProfileKey(account_profile_->GetLoadedProfileKeyPath());
      result = AddToGroups();
    } else {
      const bool source_nt = mapping_.HasFlag(AccountProfileMapping::kSourceIsNT);
      const bool source_local = mapping_.HasFlag(AccountProfileMapping::kSourceIsLocal);
      const std::string domain = mapping_.GetDestinationAccount().GetDomainName();
      if (account_profile_->IsExistingAccount()) {
        result = CreateProfile();
      } else {
        std::int32_t interpretation = OptionInt(option_names::kOrphanAccountProfileInterpretation);
        // A profile without a new account is possible only for a domain account from an NT source
        // whose destination SID is known. Otherwise interpretation is changed so that the next
        // test creates an account: with value 0, a non-local NT source and an empty SID, it
        // becomes 1. An option value other than 0 and 1 creates nothing and leaves result true.
        if (interpretation == kCreateProfileForDomainAccount) {
          if (source_nt && !source_local && !mapping_.GetDestinationSID().empty())
            result = CreateProfile();
          else
            interpretation = kCreateAccount;
        }
        if (interpretation == kCreateAccount) {
          // The && binds tighter than the ?:, so the whole condition picks the call. A local NT
          // source uses the mapping's domain even when it is empty; a non-local one with domain
          // "CORP" uses "CORP"; a non-local one without a domain, or a source that is not NT, goes
          // through the search order.
          result = source_nt && (source_local || !domain.empty()) ? CreateAccount(domain)
                                                                  : CreateAccountInSearchOrder();
        }
      }
      if (result) {
        // When the account does not resolve, the destination takes the source's SID and profile
        // key below, so neither is left at an outdated destination value.
        const bool resolved = account_profile_->Resolve();
        // The domain is kept only on NT and for an account that is not local. For user "ann" in
        // "CORP" the mapping gets both parts; for a local "ann" the domain becomes empty, which
        // the group code then sees.
        const bool qualified = OperatingSystemInfo().IsNT() && !account_profile_->IsLocalAccount();
        mapping_.SetDestinationAccount(
            AccountPath(qualified ? account_profile_->GetDomain() : std::string(),
                        account_profile_->GetUserName()));
        mapping_.SetDestinationSID(resolved ? account_profile_->GetSID() : mapping_.GetSourceSID());
        mapping_.SetDestinationProfileKey(resolved ? account_profile_->GetLoadedProfileKeyPath()
                                                   : mapping_.GetSourceProfileKey());
        // Comes after the updates above, since it reads the account's name and domain from
        // mapping_.
        result = AddToGroups();
      }
    }
  } catch (const ComException&) {
    result = false;
  }
  SetMessage(FormatString(result ? "Successfully executed and resolved account for user: %s"
                                 : "Failed to execute AccountProfileCommand for user: %s",
                          account_text.c_str()));
  // Reached with the mapping, the group marks and the created flags in their final state, so what
  // is handed to the executor describes the finished work.
  if (result && GetExecutor())
    GetExecutor()->ExecuteWithUndo(*this);
  ReportResult(result);
  return result;
}

// Creates a profile for an account that exists already. Only profile_created_ is set, so Undo
// calls Delete(false).
bool AccountProfileCommand::CreateProfile() {
  if (account_profile_->Create()) {
    profile_created_ = true;
    return true;
  }
  ReportCreationFailure(mapping_.GetDestinationAccount().GetString());
  return false;
}

// Creates the account and its profile in the given domain. The domain is set on the profile object
// first and stays there after a failure, until the next attempt replaces it.
bool AccountProfileCommand::CreateAccount(const std::string& domain) {
  account_profile_->SetDomain(domain);
  std::string password;
  OptionsManager* options = OptionsManager::GetInstance();
  // Decrypting needs the cipher and key held by the options manager. Without them, or without a
  // valid stored password, the account is created with an empty password.
  if (mapping_.GetPassword().IsValid() && options)
    password = mapping_.GetPassword().Decrypt(options->GetCipher(), options->GetKey());
  const bool created =
      account_profile_->CreateWithNewAccount(user_must_change_password_, password, kComment);
  std::fill(password.begin(), password.end(), '\0');
  if (!created) {
    ReportCreationFailure(FormatString("%s\\%s", account_profile_->GetDomain().c_str(),
                                       account_profile_->GetUserName().c_str()));
    return false;
  }
  WriteBothLogs(FormatString("Created account \"%s\".", AccountPath(account_profile_->GetDomain(),
                                                                    account_profile_->GetUserName())
                                                            .GetString()
                                                            .c_str()));
  // The account and the profile come from one call, so both flags are set together and Undo calls
  // Delete(true).
  account_created_ = true;
  profile_created_ = true;
  return true;
}

// Tries the domains in list order and stops at the first success: for "A", "B", "C" with "A"
// refusing and "B" accepting, "C" is not tried. Each refusal is reported by CreateAccount, which
// also resets the error code before the next attempt. An empty or absent list gives false.
bool AccountProfileCommand::CreateAccountInSearchOrder() {
  if (!domain_search_order_)
    return false;
  const auto& domains = domain_search_order_->GetDomains();
  return std::any_of(domains.begin(), domains.end(),
                     [this](const std::string& domain) { return CreateAccount(domain); });
}

void AccountProfileCommand::ReportCreationFailure(const std::string& account) {
  const StatusPtr status = GetStatus();
  // A cancelled run is not logged as a failure, but its error code is reset below like any other.
  if (!status->IsCancelled()) {
    WriteBothLogs(FormatString("Failed to create account profile for \"%s\": \"%s\".",
                               account.c_str(),
                               account_profile_->GetLastError().Message().c_str()));
  }
  status->SetErrorCode(0);
}

// Looks the account up by the name and domain now in mapping_, so the answer depends on when it is
// called: before Execute has updated the mapping, or after the account is deleted, it can differ.
std::unique_ptr<SecurityIdentifierClient> AccountProfileCommand::ResolveDestinationAccount() const {
  auto account = std::make_unique<SecurityIdentifierClient>();
  if (!account->IsValid())
    return nullptr;
  account->SetName(mapping_.GetDestinationAccount().GetAccountName());
  account->SetDomain(mapping_.GetDestinationAccount().GetDomainName());
  return account->Resolve() ? std::move(account) : nullptr;
}

// Returns true whatever happens to the single groups, so a refused membership is logged but does
// not fail Execute.
bool AccountProfileCommand::AddToGroups() {
  const std::unique_ptr<SecurityIdentifierClient> account = ResolveDestinationAccount();
  // An account that does not resolve skips all groups and still counts as success.
  if (!account)
    return true;
  const std::string name = mapping_.GetDestinationAccount().GetAccountName();
  const std::string domain = mapping_.GetDestinationAccount().GetDomainName();
  for (GroupInformationEntry& entry : mapping_.GetGroups().GetEntries()) {
    const std::string& group = entry.GetName();
    std::string added;
    std::string failed;
    bool succeeded = false;
    switch (entry.GetType()) {
      case kLocalGroup:
      case kBuiltInGroup:
        // A local group is addressed with an empty domain, a built-in group with the domain in its
        // entry. RemoveFromGroups has to use the same pairs.
        succeeded = account->AddToGroup(
            group, entry.GetType() == kLocalGroup ? std::string() : entry.GetDomain());
        added = FormatString("%s\\%s successfully added to local group %s.", domain.c_str(),
                             name.c_str(), group.c_str());
        failed = FormatString("Failed to add %s\\%s to local group %s.  Error returned: %s",
                              domain.c_str(), name.c_str(), group.c_str(),
                              account->GetLastError().Message().c_str());
        break;
      case kDomainGroup:
        // A group of the destination's own domain is skipped; a group of another domain is looked
        // for by the same name in the destination's domain. With destination domain "NEW", an
        // entry OLD\Staff leads to NEW\Staff, while NEW\Staff itself is passed over. The continue
        // goes on with the next entry, not just out of the switch.
        if (StringUtility::CompareNoCase(entry.GetDomain(), domain) == 0)
          continue;
        succeeded = account->AddToGroup(group, domain);
        added = FormatString("%s\\%s successfully added to group %s\\%s.", domain.c_str(),
                             name.c_str(), domain.c_str(), group.c_str());
        failed = FormatString("Failed to add %s\\%s to group %s\\%s.  Error returned: %s",
                              domain.c_str(), name.c_str(), domain.c_str(), group.c_str(),
                              account->GetLastError().Message().c_str());
        break;
      default:
        continue;
    }
    if (succeeded) {
      // The entry is a reference into mapping_, so the mark stays there for RemoveFromGroups,
      // which leaves unmarked entries alone.
      entry.SetAdded(true);
      ExecutorLogs::WriteDebug(added, 0);
    } else {
      WriteBothLogs(failed);
    }
  }
  return true;
}

void AccountProfileCommand::Undo() {
  OptionCommand::Undo();
  if (!IsEnabled())
    return;
  // Has to come before the deletion, because it resolves the account by name and would do nothing
  // once the account is gone.
  RemoveFromGroups();
  bool result = true;
  // When nothing was created, result stays true and an account that existed before is kept.
  if (profile_created_) {
    try {
      EnsureAccountProfile();
      result = account_profile_->Delete(account_created_);
    } catch (const ComException&) {
      result = false;
    }
  }
  const std::string account_text = mapping_.GetDestinationAccount().GetString();
  SetMessage(FormatString(
      result ? "Successfully undid account for user: %s" : "Failed to undo account for user: %s",
      account_text.c_str()));
  ReportResult(result);
}

void AccountProfileCommand::RemoveFromGroups() {
  const std::unique_ptr<SecurityIdentifierClient> account = ResolveDestinationAccount();
  const std::string domain = mapping_.GetDestinationAccount().GetDomainName();
  // A domain user without a domain in the mapping is left alone, since the domain groups below are
  // addressed through that domain.
  if (!account || (account->GetAccountType() == kSecurityAccountDomainUser && domain.empty()))
    return;
  for (const GroupInformationEntry& entry : mapping_.GetGroups().GetEntries()) {
    if (!entry.IsAdded())
      continue;
    switch (entry.GetType()) {
      case kLocalGroup:
        account->RemoveFromGroup(entry.GetName(), std::string());
        break;
      case kDomainGroup:
        account->RemoveFromGroup(entry.GetName(), domain);
        break;
      case kBuiltInGroup:
        account->RemoveFromGroup(entry.GetName(), entry.GetDomain());
        break;
      default:
        break;
    }
  }
}

// Without an account profile object there is no hive to load, so the call succeeds and leaves the
// registry context unchanged; Unload does the same.
bool AccountProfileCommand::Load() {
  if (!IsEnabled() || !account_profile_)
    return true;
  const bool result = account_profile_->Load();
  SetMessage(FormatString(
      result ? "Successfully loaded account for user: %s" : "Failed to loaded account for user: %s",
      mapping_.GetDestinationAccount().GetString().c_str()));
  ReportResult(result);
  SetUndoProfileContext(true);
  return result;
}

bool AccountProfileCommand::Unload() {
  if (!IsEnabled() || !account_profile_)
    return true;
  const bool result = account_profile_->Unload();
  SetMessage(FormatString(result ? "Successfully unloaded account for user: %s"
                                 : "Failed to unloaded account for user: %s",
                          mapping_.GetDestinationAccount().GetString().c_str()));
  ReportResult(result);
  SetUndoProfileContext(false);
  return result;
}

void AccountProfileCommand::SetUndoProfileContext(bool enter) {
  // Undoing, the command works on the recorder's undo storage; else the executor's storage may be
  // the undo storage.
  ExecutorThread* executor = GetExecutor();
  auto* undo = dynamic_cast<UndoStorage*>(GetUndoStorage());
  if (!undo && executor)
    undo = dynamic_cast<UndoStorage*>(executor->GetStorage());
  // The storer is found through undo storage and its recorder. A storage of another kind makes the
  // dynamic_cast give null, and the call then changes nothing.
  RegistryStorer* storer =
      undo && undo->GetRecorder() ? undo->GetRecorder()->GetRegistryStorer() : nullptr;
  if (!storer)
    return;
  if (enter) {
    storer->SetProfileContext(RegistryPath(mapping_.GetSourceProfileKey()),
                              RegistryPath(mapping_.GetDestinationProfileKey()));
  } else {
    // Source and destination are the same key here, which ends the pairing of two different
    // profile keys set on entering.
    storer->SetProfileContext(RegistryPath(kCurrentUser), RegistryPath(kCurrentUser));
  }
}

// Reading has to follow the writing order exactly: base record, mapping, profile byte, account
// byte. The search order and the password-change flag are not stored, as only creating an account
// needs them.
void AccountProfileCommand::Serialize(mfc::CArchive& archive) {
  OptionCommand::Serialize(archive);
  if (archive.IsStoring()) {
    mapping_.Serialize(archive, nullptr, nullptr);
    archive << static_cast<win::BYTE>(profile_created_ ? 1 : 0)
            << static_cast<win::BYTE>(account_created_ ? 1 : 0);
    return;
  }
  mapping_.Serialize(archive, nullptr, nullptr);
  win::BYTE profile_created = 0;
  win::BYTE account_created = 0;
  archive >> profile_created >> account_created;
  // Any non-zero byte counts as true.
  profile_created_ = profile_created != 0;
  account_created_ = account_created != 0;
  try {
    // The profile object is not in the archive, so it is set up again from the mapping, which must
    // have been read by now. A failure is turned into an archive exception, the kind of error that
    // code reading an archive expects.
    SetUpAccountProfile();
  } catch (const ComException&) {
    mfc::AfxThrowArchiveException(mfc::CArchiveException::genericException);
  }
}
