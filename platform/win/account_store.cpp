/*
 * Keeps local users and groups, and those of one joined domain, as registry keys under HKLM, and
 * turns account names into SIDs and back. Lookups by name or SID try a fixed table of well-known
 * accounts first, then this machine's accounts, then the domain's. Nothing resolves and nothing
 * can be added until the store holds a valid machine SID. Groups keep their members as names, so
 * each membership question resolves those names again and compares SIDs. No state is held in
 * memory: each call reopens the keys it needs, and the registry is the only thing the functions
 * share.
 */
#include "platform/win/account_store.h"

#include <algorithm>
#include <cstring>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/net_accounts.h"
#include "platform/win/registry.h"
#include "platform/win/sid.h"
#include "platform/win/system_info.h"

namespace win {
namespace {

// The SAM key itself holds MachineSid and the local NextRid; SAM\Domain holds the joined domain's
// Name, Controller, Sid and its own NextRid. Below each, Users and Groups have one subkey per
// account, named after it.
constexpr char kSam[] = "SAM";
constexpr char kUsers[] = "SAM\\Users";
constexpr char kGroups[] = "SAM\\Groups";
constexpr char kDomain[] = "SAM\\Domain";
constexpr char kDomainUsers[] = "SAM\\Domain\\Users";
constexpr char kDomainGroups[] = "SAM\\Domain\\Groups";
// Lower RIDs are left to fixed accounts, such as the administrator and guest that DeleteUser
// refuses to delete.
constexpr DWORD kFirstUserRid = 1000;
// Applies to group names too, since AddGroup uses the same check as AddUser.
constexpr std::size_t kMaxAccountName = 20;
constexpr std::size_t kMaxDomainName = 64;

// The SID is kept as text: Record parses it when an entry is found, and FindAccountBySid compares
// it as text.
struct FixedAccount {
  const char* name;
  const char* domain;
  const char* sid;
  SID_NAME_USE use;
};

// The SidTypeAlias rows also serve as the list of built-in local groups: a row added with that
// type appears in GroupNames, can be given members and cannot be deleted. The SidTypeDomain rows
// stand for the authorities themselves, so "BUILTIN" alone resolves to S-1-5-32.
constexpr FixedAccount kWellKnown[] = {
    {"Everyone", "", "S-1-1-0", SidTypeWellKnownGroup},
    {"CREATOR OWNER", "", "S-1-3-0", SidTypeWellKnownGroup},
    {"CREATOR GROUP", "", "S-1-3-1", SidTypeWellKnownGroup},
    {"NT AUTHORITY", "NT AUTHORITY", "S-1-5", SidTypeDomain},
    {"NETWORK", "NT AUTHORITY", "S-1-5-2", SidTypeWellKnownGroup},
    {"INTERACTIVE", "NT AUTHORITY", "S-1-5-4", SidTypeWellKnownGroup},
    {"ANONYMOUS LOGON", "NT AUTHORITY", "S-1-5-7", SidTypeWellKnownGroup},
    {"Authenticated Users", "NT AUTHORITY", "S-1-5-11", SidTypeWellKnownGroup},
    {"SYSTEM", "NT AUTHORITY", "S-1-5-18", SidTypeWellKnownGroup},
    {"LOCAL SERVICE", "NT AUTHORITY", "S-1-5-19", SidTypeWellKnownGroup},
    {"NETWORK SERVICE", "NT AUTHORITY", "S-1-5-20", SidTypeWellKnownGroup},
    {"BUILTIN", "BUILTIN", "S-1-5-32", SidTypeDomain},
    {"Administrators", "BUILTIN", "S-1-5-32-544", SidTypeAlias},
    {"Users", "BUILTIN", "S-1-5-32-545", SidTypeAlias},
    {"Guests", "BUILTIN", "S-1-5-32-546", SidTypeAlias},
    {"Power Users", "BUILTIN", "S-1-5-32-547", SidTypeAlias},
    {"Backup Operators", "BUILTIN", "S-1-5-32-551", SidTypeAlias},
    {"Replicator", "BUILTIN", "S-1-5-32-552", SidTypeAlias},
};

// The global groups every domain has.
struct DomainGroup {
  const char* name;
  DWORD rid;
};
constexpr DomainGroup kDomainBuiltIns[] = {{"Domain Admins", DOMAIN_GROUP_RID_ADMINS},
                                           {"Domain Users", DOMAIN_GROUP_RID_USERS}};

bool DomainBuiltIn(std::string_view name) {
  return std::any_of(std::begin(kDomainBuiltIns), std::end(kDomainBuiltIns),
                     [&](const DomainGroup& group) { return NamesEqual(group.name, name); });
}

// Matches alias rows only; a name such as "SYSTEM" gives null here although it is in the table.
const FixedAccount* BuiltInAlias(std::string_view name) {
  for (const auto& account : kWellKnown) {
    if (account.use == SidTypeAlias && NamesEqual(account.name, name))
      return &account;
  }
  return nullptr;
}

// An open key of HKLM, closed when it goes.
class SamKey {
 public:
  // A failed open or create leaves the key null and drops the status. The readers then answer as
  // if the value were absent, so code about to write tests the object first when it must tell the
  // difference.
  SamKey(const std::string& path, bool create) {
    LONG status = create ? RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                         : RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key_);
    if (status != ERROR_SUCCESS)
      key_ = nullptr;
  }
  SamKey(const SamKey&) = delete;
  SamKey& operator=(const SamKey&) = delete;
  ~SamKey() {
    if (key_)
      RegCloseKey(key_);
  }
  explicit operator bool() const { return key_ != nullptr; }

  // Asks for the size first and then for the data. Nothing is returned when the key is not open or
  // the value is missing; the value's type is not checked.
  std::optional<std::vector<BYTE>> Raw(const char* name) const {
    DWORD size = 0;
    if (!key_ || RegQueryValueEx(key_, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(key_, name, nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS)
      return std::nullopt;
    // The second query reports how much it really wrote, which may be less than the size asked
    // for.
    data.resize(size);
    return data;
  }
  // Cuts at the first NUL, so the terminator SetText stores is not part of the result. A missing
  // value and an empty one both read as an empty string.
  std::string Text(const char* name) const {
    auto data = Raw(name);
    if (!data)
      return {};
    std::string text(data->begin(), data->end());
    return text.substr(0, text.find('\0'));
  }
  // Splits a REG_MULTI_SZ value at its NULs and drops empty pieces: the bytes "a", NUL, "bc", NUL,
  // NUL give "a" and "bc". A last string without a terminator is still kept.
  std::vector<std::string> Texts(const char* name) const {
    std::vector<std::string> texts;
    auto data = Raw(name);
    std::string text;
    for (BYTE byte : data ? *data : std::vector<BYTE>()) {
      if (byte) {
        text += static_cast<char>(byte);
      } else if (!text.empty()) {
        texts.push_back(std::move(text));
        // A moved-from string has no guaranteed content, so it is emptied before the next name is
        // gathered.
        text.clear();
      }
    }
    if (!text.empty())
      texts.push_back(std::move(text));
    return texts;
  }
  // A value that is not exactly four bytes long counts as missing rather than being read in part.
  std::optional<DWORD> Number(const char* name) const {
    auto data = Raw(name);
    if (!data || data->size() != sizeof(DWORD))
      return std::nullopt;
    DWORD value = 0;
    std::memcpy(&value, data->data(), sizeof(value));
    return value;
  }
  // Enumerates by index until the first failure, which is also how the end of the list shows. With
  // no open key the loop never starts, so a missing parent gives an empty list.
  std::vector<std::string> Subkeys() const {
    std::vector<std::string> names;
    for (DWORD index = 0; key_; ++index) {
      char name[256];
      if (RegEnumKey(key_, index, name, sizeof(name)) != ERROR_SUCCESS)
        break;
      names.emplace_back(name);
    }
    return names;
  }

  DWORD SetText(const char* name, const std::string& text) {
    // The stored size includes the terminating NUL, as REG_SZ expects.
    return Set(name, REG_SZ, text.c_str(), text.size() + 1);
  }
  DWORD SetTexts(const char* name, const std::vector<std::string>& texts) {
    std::string data;
    for (const auto& text : texts)
      data.append(text).push_back('\0');
    // The extra NUL closes the list. An empty list is written as this single NUL, which Texts
    // reads back as no names.
    data.push_back('\0');
    return Set(name, REG_MULTI_SZ, data.data(), data.size());
  }
  DWORD SetNumber(const char* name, DWORD value) {
    return Set(name, REG_DWORD, &value, sizeof(value));
  }
  DWORD DeleteSubkey(const std::string& name) {
    return static_cast<DWORD>(RegDeleteKey(key_, name.c_str()));
  }

 private:
  DWORD Set(const char* name, DWORD type, const void* data, std::size_t size) {
    return static_cast<DWORD>(RegSetValueEx(key_, name, 0, type, static_cast<const BYTE*>(data),
                                            static_cast<DWORD>(size)));
  }

  HKEY key_ = nullptr;
};

std::string Child(const char* parent, const std::string& name) {
  return std::string(parent) + "\\" + name;
}

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof(name);
  return GetComputerName(name, &size) ? std::string(name) : std::string();
}

// Empty when the store has not been set up; callers take that as there being no account store at
// all.
std::string MachineSidText() {
  return SamKey(kSam, false).Text("MachineSid");
}

// FNV-1a over the case-folded text, with the seed mixed into the starting value so that one name
// can give several different numbers. Folding makes names that differ only in case hash alike.
// JoinDomain builds SIDs from it, so changing it changes the SID a domain name gets.
std::uint32_t Hash(std::string_view text, std::uint32_t seed) {
  std::uint32_t hash = 2166136261u ^ seed;
  for (char c : FoldName(text)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// Returns the stored spelling, not the caller's; callers use it for key paths and in the records
// they hand out.
std::optional<std::string> Found(const std::vector<std::string>& names, std::string_view name) {
  for (const auto& candidate : names) {
    if (NamesEqual(candidate, name))
      return candidate;
  }
  return std::nullopt;
}

AccountRecord Record(std::string name,
                     std::string domain,
                     const std::string& sid,
                     SID_NAME_USE use) {
  AccountRecord record{std::move(name), std::move(domain), {}, use};
  // Text that does not parse leaves the SID empty, and SameSid never matches an empty SID.
  if (auto bytes = SidFromText(sid))
    record.sid = std::move(*bytes);
  return record;
}

// A user or group of this machine (`domain` false) or of the joined domain.
std::optional<AccountRecord> StoredAccount(std::string_view name, bool domain) {
  // The prefix is the SID of the machine or domain, to which the account's RID is added: prefix
  // S-1-5-21-1-2-3 and Rid 1001 give S-1-5-21-1-2-3-1001.
  std::string prefix = domain ? "" : MachineSidText();
  std::string domain_name = ComputerName();
  if (domain) {
    auto joined = JoinedDomain();
    if (!joined)
      return std::nullopt;
    prefix = SidToText(joined->sid.data());
    domain_name = joined->name;
  }
  if (prefix.empty())
    return std::nullopt;
  if (auto user = Found(UserNames(domain), name)) {
    SamKey key(Child(domain ? kDomainUsers : kUsers, *user), false);
    // A local user may carry a whole SID of its own, which wins over the one built from prefix and
    // RID. Domain users always get the built one.
    std::string sid = domain ? std::string() : key.Text("Sid");
    if (sid.empty())
      sid = prefix + "-" + std::to_string(key.Number("Rid").value_or(0));
    return Record(*user, domain_name, sid, SidTypeUser);
  }
  // The fixed groups are checked by hand because GroupNames(true) leaves them out.
  if (domain) {
    for (const auto& group : kDomainBuiltIns) {
      if (NamesEqual(group.name, name))
        return Record(group.name, domain_name, prefix + "-" + std::to_string(group.rid),
                      SidTypeGroup);
    }
  }
  if (auto group = Found(GroupNames(domain), name)) {
    // GroupNames(false) lists the built-in aliases too, but their SIDs lie under S-1-5-32, not
    // under the machine's SID. FindAccountByName has found them in kWellKnown before it gets here.
    if (!domain && BuiltInAlias(*group))
      return std::nullopt;
    SamKey key(Child(domain ? kDomainGroups : kGroups, *group), false);
    return Record(*group, domain_name, prefix + "-" + std::to_string(key.Number("Rid").value_or(0)),
                  domain ? SidTypeGroup : SidTypeAlias);
  }
  return std::nullopt;
}

// Takes the next RID of this machine's or the domain's accounts. A RID is never given twice, as
// Windows gives it: the next one is kept beside the accounts, so a deleted account's RID is not
// handed to a new account, which would inherit everything still kept under the old SID (its
// profile entry, its place in ACLs). Stores made before the kept value count from the accounts.
DWORD TakeNextRid(bool domain) {
  SamKey holder(domain ? kDomain : kSam, true);
  // On a store with no NextRid and a highest RID of 1004, the loop raises next to 1005, which is
  // returned, and 1006 is kept. An empty store gives 1000 and keeps 1001.
  DWORD next = std::max(kFirstUserRid, holder.Number("NextRid").value_or(0));
  // Users and groups draw on one sequence because their SIDs share one prefix; a user and a group
  // with the same RID would be the same account.
  for (const char* parent : {domain ? kDomainUsers : kUsers, domain ? kDomainGroups : kGroups}) {
    SamKey key(parent, false);
    for (const auto& name : key.Subkeys()) {
      if (auto rid = SamKey(Child(parent, name), false).Number("Rid"); rid && *rid >= next)
        next = *rid + 1;
    }
  }
  holder.SetNumber("NextRid", next + 1);
  return next;
}

// The backslash must stay forbidden: it separates domain from name in FindAccountByName and
// GroupMembers, and keys from one another in registry paths. The cast to unsigned keeps bytes from
// 0x80 up from being taken for control characters where char is signed.
bool ValidAccountName(const std::string& name) {
  if (name.empty() || name.size() > kMaxAccountName || name.back() == '.' || name.back() == ' ')
    return false;
  return name.find_first_of("\"/\\[]:;|=,+*?<>") == std::string::npos &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Two empty SIDs are not equal, so accounts whose SID did not parse are not mistaken for one
// another.
bool SameSid(const AccountRecord& a, const AccountRecord& b) {
  return !a.sid.empty() && a.sid == b.sid;
}

// How a member is written in a group's Members: its name alone when it is this machine's (or,
// in a domain group, the domain's), else DOMAIN\name.
std::string MemberName(const AccountRecord& account, bool domain) {
  std::string home = domain ? JoinedDomain().value_or(DomainRecord{}).name : ComputerName();
  if (account.domain.empty() || NamesEqual(account.domain, home))
    return account.name;
  return account.domain + "\\" + account.name;
}

std::string GroupPath(const std::string& group, bool domain) {
  return Child(domain ? kDomainGroups : kGroups, group);
}

// The group's name as stored or built in, or nothing.
std::optional<std::string> GroupName(const std::string& group, bool domain) {
  if (domain) {
    for (const auto& fixed : kDomainBuiltIns) {
      if (NamesEqual(fixed.name, group))
        return std::string(fixed.name);
    }
  }
  return Found(GroupNames(domain), group);
}

}  // namespace

std::optional<std::vector<BYTE>> MachineAccountSid() {
  return SidFromText(MachineSidText());
}

// Joined means that a name and a valid SID are both stored; the controller may be empty.
std::optional<DomainRecord> JoinedDomain() {
  SamKey key(kDomain, false);
  std::string name = key.Text("Name");
  auto sid = SidFromText(key.Text("Sid"));
  if (name.empty() || !sid)
    return std::nullopt;
  return DomainRecord{name, key.Text("Controller"), *sid};
}

DWORD JoinDomain(const std::string& name, const std::string& controller) {
  if (!MachineAccountSid() || name.empty() || name.size() > kMaxDomainName ||
      name.find_first_of("\\/:*?\"<>|,") != std::string::npos || NamesEqual(name, ComputerName()) ||
      controller.empty())
    return ERROR_INVALID_PARAMETER;
  SamKey key(kDomain, true);
  if (!key)
    return ERROR_ACCESS_DENIED;
  // Three seeds give three sub-authorities, each below 1000000000. The SID depends on the name
  // alone, so joining the same domain again gives the same SID, and domain accounts, whose SIDs
  // are built on it, keep theirs.
  std::string sid = "S-1-5-21-" + std::to_string(Hash(name, 11) % 1000000000u) + "-" +
                    std::to_string(Hash(name, 12) % 1000000000u) + "-" +
                    std::to_string(Hash(name, 13) % 1000000000u);
  // The controller is stored with leading backslashes: "DC1" becomes "\\DC1", and a name that
  // already has them is kept as it is.
  std::string dc = controller.rfind("\\\\", 0) == 0 ? controller : "\\\\" + controller;
  DWORD status = key.SetText("Name", name);
  if (!status)
    status = key.SetText("Controller", dc);
  // The SID is written last, so a first join that fails earlier still reads as not joined.
  return status ? status : key.SetText("Sid", sid);
}

// The order of the steps decides which account an unqualified name means: well-known, the
// computer, local users and groups, the domain itself, then its accounts. If bob exists both
// locally and in CORP, "bob" gives the local one and only "CORP\bob" the other.
std::optional<AccountRecord> FindAccountByName(std::string_view account) {
  if (!MachineAccountSid())
    return std::nullopt;
  auto slash = account.find('\\');
  std::string_view domain = slash == std::string_view::npos ? "" : account.substr(0, slash);
  std::string_view name = slash == std::string_view::npos ? account : account.substr(slash + 1);
  bool any = slash == std::string_view::npos;
  for (const auto& fixed : kWellKnown) {
    if (NamesEqual(fixed.name, name) && (any || NamesEqual(fixed.domain, domain)))
      return Record(fixed.name, fixed.domain, fixed.sid, fixed.use);
  }
  std::string computer = ComputerName();
  auto joined = JoinedDomain();
  if (any && NamesEqual(name, computer))
    return Record(computer, computer, MachineSidText(), SidTypeDomain);
  if (any || NamesEqual(domain, computer)) {
    if (auto found = StoredAccount(name, false))
      return found;
  }
  if (!joined)
    return std::nullopt;
  if (any && NamesEqual(name, joined->name))
    return Record(joined->name, joined->name, SidToText(joined->sid.data()), SidTypeDomain);
  if (any || NamesEqual(domain, joined->name))
    return StoredAccount(name, true);
  return std::nullopt;
}

// SIDs are compared in text form. Stored accounts have no index by SID, so each name is resolved
// in turn until one matches, and each of those steps reads the registry again.
std::optional<AccountRecord> FindAccountBySid(const void* sid) {
  std::string text = SidToText(sid);
  std::string machine = MachineSidText();
  if (text.empty() || machine.empty())
    return std::nullopt;
  for (const auto& fixed : kWellKnown) {
    if (text == fixed.sid)
      return Record(fixed.name, fixed.domain, fixed.sid, fixed.use);
  }
  std::string computer = ComputerName();
  if (text == machine)
    return Record(computer, computer, machine, SidTypeDomain);
  auto joined = JoinedDomain();
  if (joined && text == SidToText(joined->sid.data()))
    return Record(joined->name, joined->name, text, SidTypeDomain);
  for (bool domain : {false, true}) {
    if (domain && !joined)
      break;
    // Built-in aliases among these names resolve to nothing in StoredAccount and are passed over;
    // the table search above has covered them.
    std::vector<std::string> names = UserNames(domain);
    for (const auto& group : GroupNames(domain))
      names.push_back(group);
    if (domain) {
      for (const auto& fixed : kDomainBuiltIns)
        names.emplace_back(fixed.name);
    }
    for (const auto& name : names) {
      auto found = StoredAccount(name, domain);
      if (found && SidToText(found->sid.data()) == text)
        return found;
    }
  }
  return std::nullopt;
}

// Domain keys are ignored unless the join is complete, so remnants under SAM\Domain do not show up
// as accounts.
std::vector<std::string> UserNames(bool domain) {
  if (domain && !JoinedDomain())
    return {};
  return SamKey(domain ? kDomainUsers : kUsers, false).Subkeys();
}

std::vector<std::string> GroupNames(bool domain) {
  if (domain) {
    std::vector<std::string> names;
    if (!JoinedDomain())
      return names;
    // A fixed group gets a key of its own once AddGroupMember stores members for it. It is
    // filtered out here, and callers that want the fixed groups add them from kDomainBuiltIns.
    for (auto& name : SamKey(kDomainGroups, false).Subkeys()) {
      if (!DomainBuiltIn(name))
        names.push_back(std::move(name));
    }
    return names;
  }
  if (!MachineAccountSid())
    return {};
  std::vector<std::string> names;
  for (const auto& fixed : kWellKnown) {
    if (fixed.use == SidTypeAlias)
      names.emplace_back(fixed.name);
  }
  // Built-in aliases come from the table whether or not they have a key, so those found among the
  // keys are skipped to avoid listing them twice.
  for (auto& name : SamKey(kGroups, false).Subkeys()) {
    if (!BuiltInAlias(name))
      names.push_back(std::move(name));
  }
  return names;
}

DWORD AddUser(const UserRecord& user, bool domain) {
  if (!MachineAccountSid() || (domain && !JoinedDomain()))
    return domain ? NERR_InvalidComputer : ERROR_NOT_SUPPORTED;
  if (!ValidAccountName(user.name))
    return ERROR_INVALID_ACCOUNT_NAME;
  // Users and groups share one set of names, since a lookup by name could not tell them apart;
  // AddGroup makes the same two checks.
  if (Found(UserNames(domain), user.name))
    return NERR_UserExists;
  if (GroupName(user.name, domain))
    return NERR_GroupExists;
  // Taken only after every check on the request, so a refused name does not use up a RID.
  DWORD rid = TakeNextRid(domain);
  SamKey key(Child(domain ? kDomainUsers : kUsers, user.name), true);
  if (!key)
    return ERROR_ACCESS_DENIED;
  DWORD status = key.SetNumber("Rid", rid);
  // A domain user keeps only its RID; comment, full name and flags are stored for local users
  // alone. Joining Users comes last because AddGroupMember looks the new user up by name and needs
  // the Rid already written to form its SID.
  if (!domain) {
    if (!status && !user.comment.empty())
      status = key.SetText("Comment", user.comment);
    if (!status && !user.full_name.empty())
      status = key.SetText("FullName", user.full_name);
    if (!status)
      status = key.SetNumber("Flags", user.flags);
    if (!status)
      status = key.SetNumber("PasswordExpired", user.password_expired ? 1 : 0);
    // Every new local user is one of the machine's Users, as Windows makes it.
    if (!status)
      status = AddGroupMember("Users", user.name, false);
  }
  return status;
}

DWORD DeleteUser(const std::string& name, bool domain) {
  auto user = Found(UserNames(domain), name);
  if (!user)
    return NERR_UserNotFound;
  // Resolved while the key still exists, because the SID to look for in the groups is read from
  // it.
  auto account = StoredAccount(*user, domain);
  if (!domain) {
    auto rid = SamKey(Child(kUsers, *user), false).Number("Rid");
    if (rid == DOMAIN_USER_RID_ADMIN || rid == DOMAIN_USER_RID_GUEST)
      return ERROR_SPECIAL_ACCOUNT;
  }
  // A deleted account leaves every group it was in.
  for (bool in_domain : {false, true}) {
    for (const auto& group : GroupNames(in_domain)) {
      // Both local and domain groups are searched, as a domain user can be in either. Membership
      // of Domain Users is implied rather than stored, so the removal finds nothing there, and its
      // status is not used.
      auto members = GroupMembers(group, in_domain);
      if (!members || !account)
        continue;
      for (const auto& member : *members) {
        if (SameSid(member, *account))
          DeleteGroupMember(group, MemberName(member, in_domain), in_domain);
      }
    }
  }
  // The key goes last: once it is gone the name no longer resolves, and GroupMembers would pass
  // over the entries that had to be removed.
  return SamKey(domain ? kDomainUsers : kUsers, false).DeleteSubkey(*user);
}

DWORD AddGroup(const std::string& name, const std::string& comment, bool domain) {
  if (!MachineAccountSid() || (domain && !JoinedDomain()))
    return domain ? NERR_InvalidComputer : ERROR_NOT_SUPPORTED;
  if (!ValidAccountName(name))
    return ERROR_INVALID_ACCOUNT_NAME;
  if (GroupName(name, domain))
    return domain ? NERR_GroupExists : ERROR_ALIAS_EXISTS;
  if (Found(UserNames(domain), name))
    return NERR_UserExists;
  // Groups take their RID from the same sequence as users.
  DWORD rid = TakeNextRid(domain);
  SamKey key(GroupPath(name, domain), true);
  if (!key)
    return ERROR_ACCESS_DENIED;
  DWORD status = key.SetNumber("Rid", rid);
  if (!status && !comment.empty())
    status = key.SetText("Comment", comment);
  return status;
}

DWORD DeleteGroup(const std::string& name, bool domain) {
  auto group = GroupName(name, domain);
  if (!group)
    return domain ? NERR_GroupNotFound : ERROR_NO_SUCH_ALIAS;
  // The fixed groups exist without a key, so deleting one could only drop its stored members; it
  // is refused instead.
  if (domain ? DomainBuiltIn(*group) : BuiltInAlias(*group) != nullptr)
    return ERROR_SPECIAL_ACCOUNT;
  return SamKey(domain ? kDomainGroups : kGroups, false).DeleteSubkey(*group);
}

DWORD AddGroupMember(const std::string& group, const std::string& member, bool domain) {
  auto name = GroupName(group, domain);
  if (!name)
    return domain ? NERR_GroupNotFound : ERROR_NO_SUCH_ALIAS;
  auto account = FindAccountByName(member);
  // A domain group takes only users of that domain. A local group takes users, global groups and
  // well-known groups, but no other alias, so local groups never nest.
  if (domain) {
    auto joined = JoinedDomain();
    if (!account || account->use != SidTypeUser || !NamesEqual(account->domain, joined->name))
      return NERR_UserNotFound;
  } else if (!account || account->use == SidTypeDomain || account->use == SidTypeAlias) {
    return ERROR_NO_SUCH_MEMBER;
  }
  // Compared by SID, so another spelling of a present member is refused as well. Domain Users
  // lists every domain user, so adding one to it answers NERR_UserInGroup.
  auto members = GroupMembers(*name, domain).value_or(std::vector<AccountRecord>());
  for (const auto& present : members) {
    if (SameSid(present, *account))
      return domain ? NERR_UserInGroup : ERROR_MEMBER_IN_ALIAS;
  }
  // Created if missing, since a built-in group may have no key before its first member.
  SamKey key(GroupPath(*name, domain), true);
  // The stored names are extended, not the resolved list, so entries that do not resolve at the
  // moment are kept.
  auto stored = key.Texts("Members");
  stored.push_back(MemberName(*account, domain));
  return key.SetTexts("Members", stored);
}

DWORD DeleteGroupMember(const std::string& group, const std::string& member, bool domain) {
  auto name = GroupName(group, domain);
  if (!name)
    return domain ? NERR_GroupNotFound : ERROR_NO_SUCH_ALIAS;
  auto account = FindAccountByName(member);
  // Not created here: a group without a key reads as having no members, and the answer is that the
  // member is not in the group.
  SamKey key(GroupPath(*name, domain), false);
  auto stored = key.Texts("Members");
  // Compares by SID when both names resolve, so "CORP\bob" and another spelling of it match.
  // Otherwise the text decides, which lets an entry be removed after its account is gone.
  auto it = std::find_if(stored.begin(), stored.end(), [&](const std::string& present) {
    auto found = FindAccountByName(present);
    return account && found ? SameSid(*found, *account) : NamesEqual(present, member);
  });
  if (it == stored.end())
    return domain ? NERR_UserNotInGroup : ERROR_MEMBER_NOT_IN_ALIAS;
  stored.erase(it);
  return key.SetTexts("Members", stored);
}

// Nothing means the group does not exist; an existing group without members gives an empty list.
// Stored names that no longer resolve are left out.
std::optional<std::vector<AccountRecord>> GroupMembers(const std::string& group, bool domain) {
  auto name = GroupName(group, domain);
  if (!name)
    return std::nullopt;
  std::vector<AccountRecord> members;
  if (domain) {
    // Every user of the domain has Domain Users as primary group.
    if (NamesEqual(*name, "Domain Users")) {
      for (const auto& user : UserNames(true)) {
        if (auto found = StoredAccount(user, true))
          members.push_back(std::move(*found));
      }
    }
  }
  // A bare name in a domain group means a domain account: with CORP joined, "bob" is looked up as
  // "CORP\bob". Without the prefix a local bob would be found first.
  std::string prefix = domain ? JoinedDomain()->name + "\\" : std::string();
  for (const auto& member : SamKey(GroupPath(*name, domain), false).Texts("Members")) {
    auto found =
        FindAccountByName(member.find('\\') == std::string::npos ? prefix + member : member);
    if (found && std::none_of(members.begin(), members.end(),
                              [&](const AccountRecord& m) { return SameSid(m, *found); }))
      members.push_back(std::move(*found));
  }
  return members;
}

// With `indirect`, groups reached through the account's global groups count too: if CORP\bob is in
// Domain Admins and that group is in Administrators, bob gets Administrators. One step is enough,
// because global groups hold only users and aliases cannot hold aliases.
std::vector<std::string> LocalGroupsOf(const AccountRecord& account, bool indirect) {
  std::vector<AccountRecord> identities = {account};
  if (indirect) {
    for (const auto& group : GlobalGroupsOf(account)) {
      if (auto found = StoredAccount(group, true))
        identities.push_back(std::move(*found));
    }
  }
  std::vector<std::string> groups;
  for (const auto& group : GroupNames(false)) {
    auto members = GroupMembers(group, false).value_or(std::vector<AccountRecord>());
    bool member = std::any_of(members.begin(), members.end(), [&](const AccountRecord& m) {
      return std::any_of(identities.begin(), identities.end(),
                         [&](const AccountRecord& identity) { return SameSid(m, identity); });
    });
    if (member)
      groups.push_back(group);
  }
  return groups;
}

// Only a user of the joined domain can have global groups; any other account gets an empty list. A
// domain user has at least Domain Users, through the membership GroupMembers implies.
std::vector<std::string> GlobalGroupsOf(const AccountRecord& account) {
  auto joined = JoinedDomain();
  std::vector<std::string> groups;
  if (!joined || account.use != SidTypeUser || !NamesEqual(account.domain, joined->name))
    return groups;
  std::vector<std::string> names;
  for (const auto& fixed : kDomainBuiltIns)
    names.emplace_back(fixed.name);
  for (const auto& group : GroupNames(true))
    names.push_back(group);
  for (const auto& group : names) {
    auto members = GroupMembers(group, true).value_or(std::vector<AccountRecord>());
    if (std::any_of(members.begin(), members.end(),
                    [&](const AccountRecord& m) { return SameSid(m, account); }))
      groups.push_back(group);
  }
  return groups;
}

}  // namespace win
