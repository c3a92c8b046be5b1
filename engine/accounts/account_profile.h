// Clients of the account-profile server: one account with its profile (and the further
// interfaces of the server's later builds), and an iterator over the machine's profiles. No call
// throws: each keeps its HRESULT as the last result, and questions answer false, texts empty.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_H_

#include <memory>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "shared/errors/system_error.h"
#include "shared/process/status.h"

struct IAccountProfile;
struct IAccountProfile2;
struct IAccountProfile3;
struct IAccountProfile4;
struct IAccountProfileIterator;

class AccountProfile {
 public:
  // Over `profile`, or over a new account-profile object when none is given (the creation's
  // HRESULT is then the last result, and the client has no object when it failed).
  explicit AccountProfile(IAccountProfile* profile = nullptr);
  AccountProfile(const AccountProfile& other);
  AccountProfile& operator=(const AccountProfile& other);
  virtual ~AccountProfile();

  virtual bool IsValid() const;
  bool HasInterface() const { return static_cast<bool>(profile_); }
  IAccountProfile* GetInterface() const { return profile_.Get(); }
  win::HRESULT GetLastResult() const { return last_result_; }

  std::string GetDomain() const;
  void SetDomain(const std::string& domain);
  std::string GetSID() const;
  void SetSID(const std::string& sid);
  std::string GetUserName() const;
  void SetUserName(const std::string& name);
  SystemError GetLastError() const;
  void SetLastError(const SystemError& error);
  // A status hooked to the object's status object; none when it has none.
  StatusPtr GetStatus() const;
  // Hands the object the status object behind a hooked status (none otherwise).
  void SetStatus(const StatusPtr& status);

  win::HRESULT Assign(const AccountProfile& other);
  bool Equals(const AccountProfile& other) const;

  std::string GetAllUsersName() const;
  std::string GetDefaultUserName() const;
  std::string GetLoadedProfileKeyPath() const;
  std::string GetProfileFolderValueName() const;
  std::string GetProfilesFolderPath() const;
  std::string GetProfileKeyPath() const;
  std::string GetProfileKeyName() const;
  std::string GetProfileListKeyPath() const;
  std::string GetProfileImageFileName() const;
  std::string GetProfileFolderPath() const;

  bool IsAdministratorAccount() const;
  bool IsDefaultUserProfile() const;
  bool IsExistingAccount() const;
  bool IsExistingProfile() const;
  bool IsLoaded() const;
  bool IsLocalAccount() const;
  bool IsLoggedAccount() const;
  bool IsSharedProfile() const;
  bool IsMultiUserSystem() const;
  bool IsSpecialAccountProfile() const;

  // True only when the object answers S_OK.
  bool Create();
  bool CreateWithNewAccount(bool require_password_change,
                            const std::string& password,
                            const std::string& comment);
  bool CreateAccount(bool require_password_change,
                     const std::string& password,
                     const std::string& comment);
  bool Delete(bool delete_account);
  bool DeleteAccount();
  bool Load();
  bool Unload();
  bool Resolve();
  bool Copy(const std::string& profile_folder);
  bool Take(const std::string& profile_folder);
  bool CreateShellFolder(const std::string& value_name, const std::string& folder_name);

  win::HRESULT AssignAdministratorAccount();
  win::HRESULT AssignDefaultUserProfile();
  win::HRESULT SetProfilesFolderPath(const std::string& folder);

 protected:
  // Keeps `result` as the last result and answers whether it is S_OK.
  bool Keep(win::HRESULT result) const;
  // A flag question: false when there is no object or the call fails.
  template <class Interface>
  bool Flag(const win::ComPtr<Interface>& object,
            win::HRESULT (Interface::*method)(win::LONG*)) const;

  mutable win::HRESULT last_result_ = win::S_OK;

 private:
  std::string Text(win::HRESULT (IAccountProfile::*getter)(win::BSTR*)) const;
  void SetText(win::HRESULT (IAccountProfile::*setter)(win::BSTR), const std::string& text);

  win::ComPtr<IAccountProfile> profile_;
};

// With the questions of the server's second interface.
class AccountProfile2 : public AccountProfile {
 public:
  explicit AccountProfile2(IAccountProfile* profile = nullptr);
  explicit AccountProfile2(const AccountProfile& profile);
  AccountProfile2(const AccountProfile2& other);
  AccountProfile2& operator=(const AccountProfile& other);
  AccountProfile2& operator=(const AccountProfile2& other);
  ~AccountProfile2() override;

  bool IsValid() const override;
  bool IsSystemAccount() const;
  win::HRESULT AssignSystemAccount();

 private:
  void QueryExtra();

  win::ComPtr<IAccountProfile2> profile2_;
};

// With the question of the server's third interface.
class AccountProfile3 : public AccountProfile2 {
 public:
  explicit AccountProfile3(IAccountProfile* profile = nullptr);
  explicit AccountProfile3(const AccountProfile& profile);
  AccountProfile3(const AccountProfile3& other);
  AccountProfile3& operator=(const AccountProfile& other);
  AccountProfile3& operator=(const AccountProfile3& other);
  ~AccountProfile3() override;

  bool IsValid() const override;
  bool IsBuiltInAccount() const;

 private:
  void QueryExtra();

  win::ComPtr<IAccountProfile3> profile3_;
};

// With a fourth interface, which chooses the style of the profiles an account is created with.
// No build of the server offers it, so such a client is never valid there.
class AccountProfile4 : public AccountProfile3 {
 public:
  explicit AccountProfile4(IAccountProfile* profile = nullptr);
  explicit AccountProfile4(const AccountProfile& profile);
  AccountProfile4(const AccountProfile4& other);
  AccountProfile4& operator=(const AccountProfile& other);
  AccountProfile4& operator=(const AccountProfile4& other);
  ~AccountProfile4() override;

  bool IsValid() const override;
  bool GetProfileStyle() const;
  win::HRESULT SetProfileStyle(bool style);

 private:
  void QueryExtra();

  win::ComPtr<IAccountProfile4> profile4_;
};

// The profiles of the machine, one at a time: callers loop while GetProfile gives one.
class AccountProfileIterator {
 public:
  // Over `iterator`, or over a new iterator object.
  explicit AccountProfileIterator(IAccountProfileIterator* iterator = nullptr);
  AccountProfileIterator(const AccountProfileIterator& other);
  AccountProfileIterator& operator=(const AccountProfileIterator& other);
  ~AccountProfileIterator();

  // The current profile; null at the end.
  AccountProfile* GetProfile() const { return current_.get(); }
  void Increment();
  win::HRESULT GetLastResult() const { return last_result_; }

 private:
  void FetchCurrent();

  win::ComPtr<IAccountProfileIterator> iterator_;
  win::HRESULT last_result_ = win::S_OK;
  std::unique_ptr<AccountProfile> current_;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_H_
