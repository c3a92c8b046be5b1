// AccountProfileMapping: one source profile in the account profile map: which account it belongs
// to on the source, which account receives it on the destination, the profile's own path and
// shortcut maps, and the source account's groups. Travels as the "APMg" archive record.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MAPPING_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MAPPING_H_

#include <cstdint>
#include <string>

#include "engine/accounts/group_information_list.h"
#include "engine/accounts/path_map.h"
#include "engine/settings/shortcut_map.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/paths/account_path.h"

class Log;

class AccountProfileMapping {
 public:
  enum Id : std::int32_t { kNoId = 0, kAdministratorId = 1, kDefaultUserId = 2, kFirstId = 1024 };
  enum Flag : std::uint32_t {
    kSourceIsLocal = 0x01,
    kSourceResolved = 0x02,
    kSourceIsNT = 0x04,
    kPrepared = 0x08,
  };

  AccountProfileMapping() = default;
  AccountProfileMapping(const AccountProfileMapping&) = default;
  AccountProfileMapping& operator=(const AccountProfileMapping&) = default;
  virtual ~AccountProfileMapping() = default;

  // "APMg" version 4; versions 2 to 4 are read. The maps are written only when a creator is given
  // (and read with the creator given). Reading clears Prepared, so the maps are prepared again
  // on the machine that reads them. The password is never written: the destination sets it from
  // the map's password settings when it creates the account.
  void Serialize(mfc::CArchive& archive,
                 const PathMap* path_map_creator,
                 const ShortcutMap* shortcut_map_creator);
  // Takes the incoming destination side; refused (false) when the incoming id is a special or
  // unassigned one other than this mapping's. A changed destination account clears Prepared.
  bool Merge(const AccountProfileMapping& incoming);
  // "AccountProfileMap::<event> mapping:" with the ids and accounts, then the details; nothing
  // without an active log. The password is never written.
  void Dump(Log* log, const std::string& event) const;

  bool IsSpecial() const { return id_ == kAdministratorId || id_ == kDefaultUserId; }
  bool IsComplete() const { return id_ != kNoId && destination_account_.IsValid(); }
  bool IsMapped() const { return destination_account_.IsValid() || !destination_sid_.empty(); }

  std::int32_t GetId() const { return id_; }
  void SetId(std::int32_t id) { id_ = id; }
  std::uint32_t GetFlags() const { return flags_; }
  bool HasFlag(Flag flag) const { return (flags_ & flag) != 0; }
  void SetFlag(Flag flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  const PathMapPtr& GetPathMap() const { return path_map_; }
  void SetPathMap(const PathMapPtr& map) { path_map_ = map; }
  const ShortcutMapPtr& GetShortcutMap() const { return shortcut_map_; }
  void SetShortcutMap(const ShortcutMapPtr& map) { shortcut_map_ = map; }
  const AccountPath& GetDestinationAccount() const { return destination_account_; }
  void SetDestinationAccount(const AccountPath& account) { destination_account_ = account; }
  const AccountPath& GetSourceAccount() const { return source_account_; }
  void SetSourceAccount(const AccountPath& account) { source_account_ = account; }
  const EncryptedString& GetPassword() const { return password_; }
  void SetPassword(const EncryptedString& password) { password_ = password; }
  const std::string& GetDestinationSID() const { return destination_sid_; }
  void SetDestinationSID(const std::string& sid) { destination_sid_ = sid; }
  const std::string& GetSourceSID() const { return source_sid_; }
  void SetSourceSID(const std::string& sid) { source_sid_ = sid; }
  const std::string& GetDestinationProfileKey() const { return destination_profile_key_; }
  void SetDestinationProfileKey(const std::string& key) { destination_profile_key_ = key; }
  const std::string& GetSourceHiveFile() const { return source_hive_file_; }
  void SetSourceHiveFile(const std::string& file) { source_hive_file_ = file; }
  const std::string& GetSourceProfileKey() const { return source_profile_key_; }
  void SetSourceProfileKey(const std::string& key) { source_profile_key_ = key; }
  GroupInformationList& GetGroups() { return groups_; }
  const GroupInformationList& GetGroups() const { return groups_; }

 private:
  PathMapPtr path_map_;
  ShortcutMapPtr shortcut_map_;
  std::int32_t id_ = kNoId;
  std::uint32_t flags_ = 0;
  AccountPath destination_account_;
  AccountPath source_account_;
  EncryptedString password_;
  std::string destination_sid_;
  std::string source_sid_;
  std::string destination_profile_key_;
  std::string source_hive_file_;
  std::string source_profile_key_;
  GroupInformationList groups_;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_MAPPING_H_
