// One user account and its profile: who the account is, where its profile, ProfileList entry and
// registry hive are, and the operations on them. Built twice from one source, for the Windows NT
// family and for Windows 9x; the identity, Status and result conventions here are common, the
// behaviour behind the profile methods is the build's own.
#ifndef SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_H_
#define SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "servers/accountprofile/account_profile_interfaces.h"
#include "shared/process/status.h"

class AccountProfile;
class RegistryKey;
class SecurityIdentifier;

// Answered only by objects of this server: Assign reaches the other object's state.
struct IAccountProfileObject : win::IUnknown {
  static constexpr win::IID kIid = win::MakeGuid("6B0E3C52-8A41-4F7D-9C2E-1D5A7B3F9E60");
  virtual AccountProfile* Object() = 0;

 protected:
  ~IAccountProfileObject() = default;
};

// Who an object stands for, as set by the caller or filled in by resolving.
struct AccountIdentity {
  std::string domain;
  std::string sid_text;
  std::string user_name;
};

class AccountProfile : public win::ComObjectRoot,
                       public win::DispatchImpl<IAccountProfile3>,
                       public IAccountProfileObject {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  AccountProfile();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT get_Domain(win::BSTR* domain) override;
  win::HRESULT put_Domain(win::BSTR domain) override;
  win::HRESULT get_SID(win::BSTR* sid) override;
  win::HRESULT put_SID(win::BSTR sid) override;
  win::HRESULT get_UserName(win::BSTR* user_name) override;
  win::HRESULT put_UserName(win::BSTR user_name) override;
  win::HRESULT get_LastError(win::LONG* error) override;
  win::HRESULT put_LastError(win::LONG error) override;
  win::HRESULT get_Status(win::IUnknown** status) override;
  win::HRESULT put_Status(win::IUnknown* status) override;
  win::HRESULT Assign(win::IUnknown* other) override;
  win::HRESULT Equals(win::IUnknown* other, win::LONG* equal) override;
  win::HRESULT GetAllUsersName(win::BSTR* name) override;
  win::HRESULT GetDefaultUserName(win::BSTR* name) override;
  win::HRESULT GetLoadedProfileKeyPath(win::BSTR* path) override;
  win::HRESULT GetProfileFolderValueName(win::BSTR* name) override;
  win::HRESULT GetProfilesFolderPath(win::BSTR* path) override;
  win::HRESULT GetProfileKeyPath(win::BSTR* path) override;
  win::HRESULT GetProfileKeyName(win::BSTR* name) override;
  win::HRESULT GetProfileListKeyPath(win::BSTR* path) override;
  win::HRESULT GetProfileImageFileName(win::BSTR* name) override;
  win::HRESULT GetProfileFolderPath(win::BSTR* path) override;
  win::HRESULT IsAdministratorAccount(win::LONG* flag) override;
  win::HRESULT IsDefaultUserProfile(win::LONG* flag) override;
  win::HRESULT IsExistingAccount(win::LONG* flag) override;
  win::HRESULT IsExistingProfile(win::LONG* flag) override;
  win::HRESULT IsLoaded(win::LONG* flag) override;
  win::HRESULT IsLocalAccount(win::LONG* flag) override;
  win::HRESULT IsLoggedAccount(win::LONG* flag) override;
  win::HRESULT IsSharedProfile(win::LONG* flag) override;
  win::HRESULT IsMultiUserSystem(win::LONG* flag) override;
  win::HRESULT IsValid(win::LONG* flag) override;
  win::HRESULT Create() override;
  win::HRESULT CreateWithNewAccount(win::LONG require_password_change,
                                    win::BSTR password,
                                    win::BSTR comment) override;
  win::HRESULT Delete(win::LONG delete_account) override;
  win::HRESULT Load() override;
  win::HRESULT Unload() override;
  win::HRESULT Resolve() override;
  win::HRESULT AssignAdministratorAccount() override;
  win::HRESULT AssignDefaultUserProfile() override;
  win::HRESULT IsSpecialAccountProfile(win::LONG* flag) override;
  win::HRESULT SetProfilesFolderPath(win::BSTR path) override;
  win::HRESULT Copy(win::BSTR profile_folder_path) override;
  win::HRESULT Take(win::BSTR profile_folder_path) override;
  win::HRESULT CreateAccount(win::LONG require_password_change,
                             win::BSTR password,
                             win::BSTR comment) override;
  win::HRESULT DeleteAccount() override;
  win::HRESULT CreateShellFolder(win::BSTR value_name, win::BSTR folder_name) override;
  win::HRESULT IsSystemAccount(win::LONG* flag) override;
  win::HRESULT AssignSystemAccount() override;
  win::HRESULT IsBuiltInAccount(win::LONG* flag) override;

  AccountProfile* Object() override { return this; }

 private:
  // Every error the object sets goes to the Status too.
  void SetError(win::DWORD error);
  // The thread's last error becomes the object's; false.
  bool FailWithThreadError();
  win::HRESULT PutIdentityText(win::BSTR text, std::string& field, bool ignore_case);
  const std::string& ProfilesFolderOverride() const { return profiles_folder_; }

  // The build's own steps (account_profile_nt.cpp, account_profile_9x.cpp).
  bool CreateAccountStep(bool require_password_change,
                         const std::string& password,
                         const std::string& comment);
  bool DeleteAccountStep();
  bool CreateProfileStep();
  bool DeleteProfileStep();

  // Naming and state of the profile, the build's own.
  bool IsDefaultUser() const;
  std::string KeyName();
  std::string ProfileKeyPath();
  std::string LoadedKeyPath();
  std::string ProfileFolder();
  std::string ProfilesFolder() const;
  bool Loaded();
  bool LoggedAccount();
  // The folder name a new profile gets before any uniqueness suffix.
  std::string NewProfileFolderName();

  // Profile folders and ProfileList entries, common to both builds (account_profile_folders.cpp).
  class ScopedHiveLoad;
  // The profile's hive file loaded under its key name (load count 1), or the load count's own
  // hive unloaded (load count 0).
  bool LoadHiveFile();
  bool UnloadOwnHive();
  // The folder of an existing profile, then its ProfileList entry; refused for a loaded hive or a
  // folder that reaches beyond the profile.
  bool DeleteProfileFolder(const std::string& key_name);
  bool DeleteFolderTree(const std::string& folder, const StatusPtr& status);
  // Deletes a new profile's folder tree after a failure, leaving the object's Status and last
  // error as they were.
  void DiscardFolderTree(const std::string& folder);
  bool RemoveProfileListEntry(const std::string& key_name);
  bool RemoveProfileListEntries(const std::vector<std::string>& key_names);
  bool CreateFolderPath(const std::string& path);
  bool CopyFolderTree(const std::string& source,
                      const std::string& target,
                      const std::string& pattern,
                      const StatusPtr& status);
  // A new, empty folder for the profile under the profiles folder; empty on failure.
  std::string MakeUniqueProfileFolder();
  // Whether `folder` holds the profile's hive file; the thread's error becomes the object's.
  bool HoldsHive(const std::string& folder);
  // Shell-folder paths of the loaded hive inside `source` are moved to `target`.
  bool RelocateShellFolders(const std::string& source, const std::string& target);
  // The other ProfileList entries whose profile is `folder`.
  std::vector<std::string> StaleProfileEntries(const std::string& folder);
  bool IsCurrentUserProfileFolder(const std::string& folder);

#if !defined(VRNL_ACCOUNT_PROFILE_9X)
  // The account identifier, found anew; the object's error tells why it is not usable.
  SecurityIdentifier Identifier();
  // Identifier, with the identity completed from it (or, for an orphan SID, from its folder).
  SecurityIdentifier ResolvedIdentifier();
  bool ExistingProfile(const SecurityIdentifier& identifier);
  bool SpecialAccount();
  bool AssignWellKnown(const SecurityIdentifier& identifier);

  // Making NT profiles (account_profile_create_nt.cpp).
  bool CopyProfile(const std::string& source,
                   const std::string& target,
                   const SecurityIdentifier& account);
  bool TakeProfile(const std::string& folder, const SecurityIdentifier& account);
  bool WriteProfileEntry(const std::string& folder, const SecurityIdentifier& account);
  bool SecureProfileFolder(const std::string& folder,
                           const SecurityIdentifier& account,
                           const StatusPtr& status);
  bool SecureProfileHive(const SecurityIdentifier& account, const StatusPtr& status);
  bool FillMissingShellFolders(const std::string& folder);
#else
  // Windows 9x profiles (account_profile_9x.cpp, profile_9x_create.cpp).
  void Resolve9x();
  bool MultiUserSystem();
  bool SharedProfile();
  bool ExistingProfile();
  bool WriteProfileFolder(const std::string& folder);
  bool CreateProfileFromDefaults(const std::string& folder);
  bool ApplyReconciliationEntry(const RegistryKey& entry,
                                const RegistryKey& shell_folders,
                                const RegistryKey& user_shell_folders,
                                const std::string& profile_folder,
                                const StatusPtr& status);
  bool Copy9x(const std::string& source, const std::string& target);
#endif

  StatusPtr status_;
  std::int32_t load_count_ = 0;
  AccountIdentity identity_;
  std::string profiles_folder_;
  win::DWORD last_error_ = 0;
  win::ComPtr<win::IUnknown> marshaler_;
};

// Holds the profile's hive loaded through the object's own counted Load, and unloads it when it
// goes, keeping the object's last error.
class AccountProfile::ScopedHiveLoad {
 public:
  explicit ScopedHiveLoad(AccountProfile& profile) : profile_(profile) { profile_.Load(); }
  ScopedHiveLoad(const ScopedHiveLoad&) = delete;
  ScopedHiveLoad& operator=(const ScopedHiveLoad&) = delete;
  ~ScopedHiveLoad() {
    const win::DWORD error = profile_.last_error_;
    profile_.Unload();
    profile_.SetError(error);
  }

 private:
  AccountProfile& profile_;
};

#endif  // SERVERS_ACCOUNTPROFILE_ACCOUNT_PROFILE_H_
