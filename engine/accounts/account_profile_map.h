// AccountProfileMap: for every user profile taken from the source machine, the mapping to the
// account that receives it on the destination (by id: 1 the administrator, 2 the default user,
// 1024 and up every other profile), with the settings for the passwords of accounts the migration
// creates. Travels as the "APMp" archive record. The source and destination maps fill in the
// machine-specific steps.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MAP_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MAP_H_

#include <cstdint>
#include <map>
#include <string>

#include "engine/accounts/account_profile.h"
#include "engine/accounts/account_profile_mapping.h"
#include "shared/memory/reference_counter.h"

class AccountProfileMap;
class ExecutorThread;
class Log;

using AccountProfileMapPtr = ShareableReferenceCounterPtr<AccountProfileMap>;

class AccountProfileMap : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  using Mappings = std::map<std::int32_t, AccountProfileMapping>;

  enum PasswordMode : std::uint8_t { kEmptyPassword = 0, kFixedPassword = 1, kRandomPassword = 2 };
  enum CharacterClass : std::uint32_t {
    kUpperCase = 0x01,
    kLowerCase = 0x02,
    kDigits = 0x04,
    kPunctuation = 0x08,
    kExtraCharacters = 0x10,
  };

  // The longest password made, whatever the settings ask; and the most mappings a record holds.
  static constexpr std::int32_t kMostPasswordLength = 127;
  static constexpr std::int32_t kMostMappings = 65536;

  // A position among the mappings, in id order.
  class Iterator {
   public:
    Iterator() = default;
    Iterator(const AccountProfileMapPtr& map, Mappings::iterator position)
        : map_(map), position_(position) {}

    bool IsValid() const { return map_ && position_ != map_->mappings_.end(); }
    AccountProfileMapping& GetMapping() const { return position_->second; }
    Mappings::iterator GetPosition() const { return position_; }
    Iterator& operator++() {
      ++position_;
      return *this;
    }

   private:
    AccountProfileMapPtr map_;
    Mappings::iterator position_;
  };

  explicit AccountProfileMap(Log* log = nullptr);
  AccountProfileMap(const AccountProfileMap&) = delete;
  AccountProfileMap& operator=(const AccountProfileMap&) = delete;
  ~AccountProfileMap() override;

  // The base resets the password settings; true.
  virtual bool Build(const StatusPtr& status);
  // The base gives a new account-profile object with nothing set.
  virtual AccountProfile GetAccountProfile(const AccountProfileMapping& mapping);
  // The base empties the mapping.
  virtual void FillMapping(const AccountProfile& profile, AccountProfileMapping& mapping);
  // Makes the profile ready to be applied; the base cannot and answers false.
  virtual bool PrepareProfile(const StatusPtr& status,
                              ExecutorThread* executor,
                              const Iterator& position);
  // "APMp" version 6 with the password settings and the mappings. Reading into an empty map keeps
  // the stored ids; into a filled one each mapping is merged into its match or added.
  virtual void Serialize(mfc::CArchive& archive,
                         const PathMap* path_map_creator,
                         const ShortcutMap* shortcut_map_creator);
  // Points the storage at the profile (none: back to the logged-on user); the base has nothing
  // to switch.
  virtual bool SwitchContext(ExecutorThread* executor, const Iterator* position);

  // A mapping without an id, or with one already taken, gets the next id.
  Iterator Add(const AccountProfileMapping& mapping);
  Iterator AddOrMerge(const AccountProfileMapping& mapping);
  // The mapping the incoming one merges into (by source SID, else by source account); the
  // merge is made. Invalid when there is none.
  Iterator FindMatch(const AccountProfileMapping& mapping);
  Iterator FindById(std::int32_t id);
  Iterator FindBySid(const std::string& sid, bool source_side);
  // The next non-special mapping from `start` whose source account is `account`.
  Iterator FindByAccount(const AccountPath& account, const Iterator& start);
  Iterator Begin();
  void Clear();
  void Erase(const Iterator& position);
  std::size_t GetCount() const { return mappings_.size(); }

  // A new password from the character classes and length, drawn from the system's random
  // source without bias, encrypted with the options' cipher and key. Empty for an empty set.
  EncryptedString GeneratePassword() const;
  void CopyPasswordSettings(const AccountProfileMap& other);

  AccountProfile& GetAccountProfileObject() { return account_profile_; }
  Log* GetLog() const { return log_; }
  std::int32_t GetPasswordLength() const { return password_length_; }
  void SetPasswordLength(std::int32_t length) { password_length_ = length; }
  std::uint32_t GetPasswordClasses() const { return password_classes_; }
  void SetPasswordClasses(std::uint32_t classes) { password_classes_ = classes; }
  PasswordMode GetPasswordMode() const { return password_mode_; }
  void SetPasswordMode(PasswordMode mode) { password_mode_ = mode; }
  bool GetUserMustChangePassword() const { return must_change_password_; }
  void SetUserMustChangePassword(bool must) { must_change_password_ = must; }
  const std::string& GetExtraPasswordCharacters() const { return extra_characters_; }
  void SetExtraPasswordCharacters(const std::string& extra) { extra_characters_ = extra; }
  const EncryptedString& GetFixedPassword() const { return fixed_password_; }
  void SetFixedPassword(const EncryptedString& password) { fixed_password_ = password; }
  const AccountPath& GetCurrentUser() const { return current_user_; }
  void SetCurrentUser(const AccountPath& user) { current_user_ = user; }
  const AccountPath& GetComputer() const { return computer_; }
  void SetComputer(const AccountPath& computer) { computer_ = computer; }

 protected:
  AccountProfileMapPtr Self() { return AccountProfileMapPtr(this); }
  void ResetPasswordSettings();

 private:
  AccountProfile account_profile_;
  Log* log_;
  std::int32_t next_id_ = AccountProfileMapping::kFirstId;
  std::int32_t password_length_ = 8;
  std::uint32_t password_classes_ = kUpperCase | kLowerCase | kDigits;
  PasswordMode password_mode_ = kEmptyPassword;
  bool must_change_password_ = false;
  std::string extra_characters_;
  Mappings mappings_;
  AccountPath current_user_;
  AccountPath computer_;
  EncryptedString fixed_password_;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MAP_H_
